/*
 * Holds the running sync's number in one variable and compares a caller's number with it before
 * acting. fail() clears the number before it raises the error events, while report() raises the
 * same events and leaves it set.
 */
#include "com/utils/sync/SyncRun.h"

#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/DBStatusClass.h"
#include "com/model/Class/ErrorDataClass.h"

namespace {

int g_running = 0;
int g_last = 0;

void raise(const SyncRun::Text &text)
{
    AppModel &model = AppModel::getInstance();
    model.dispatchEvent(QString(AppModelEvent::SYNC_ERROR));
    TovraEvent::getInstance().broadcast(
        TovraEvent::ON_ERROR, ErrorDataClass { text ? text(model.SyncStatus) : QString() });
}

} // namespace

int SyncRun::begin()
{
    if (g_running != 0)
        return 0;
    // g_last only grows: after run 1 ends the next is 2, so a step still holding 1 fails active().
    g_running = ++g_last;
    return g_running;
}

int SyncRun::current()
{
    return g_running;
}

bool SyncRun::active(int run)
{
    return run != 0 && run == g_running;
}

void SyncRun::end(int run)
{
    if (active(run))
        g_running = 0;
}

DropboxClient *SyncRun::client(int run)
{
    return active(run) ? AppModel::getInstance().dropAPI : nullptr;
}

void SyncRun::announce(int run, const QString &word)
{
    if (active(run))
        TovraEvent::getInstance().broadcast(TovraEvent::DB_SYNC_STATUS, DBStatusClass { word });
}

void SyncRun::fail(int run, const Text &text)
{
    if (!active(run))
        return;
    // Cleared before the events, so their handlers can already begin a new run.
    g_running = 0;
    raise(text);
}

void SyncRun::report(int run, const Text &text)
{
    if (active(run))
        raise(text);
}
