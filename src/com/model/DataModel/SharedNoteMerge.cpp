/*
 * Keeps the installed merge function and the fetch flag in process-wide state, so the code that
 * calls start() and the code that installs the merge need not know each other.
 */
#include "com/model/DataModel/SharedNoteMerge.h"

#include <utility>

namespace {

// A local static is built on first use, so setStart() works even during static initialisation
// elsewhere.
SharedNoteMerge::Start &installed()
{
    static SharedNoteMerge::Start start;
    return start;
}

bool g_packageFetchRunning = false;

} // namespace

SharedNoteMerge::Start SharedNoteMerge::setStart(Start start)
{
    return std::exchange(installed(), std::move(start));
}

bool SharedNoteMerge::isInstalled()
{
    return bool(installed());
}

bool SharedNoteMerge::start(const QString &packageName, const QString &senderEmail)
{
    // A copy: the merge may install another one while it starts.
    const Start start = installed();
    if (!start)
        return false;
    start(packageName, senderEmail);
    return true;
}

void SharedNoteMerge::setPackageFetchRunning(bool running)
{
    g_packageFetchRunning = running;
}

bool SharedNoteMerge::isPackageFetchRunning()
{
    return g_packageFetchRunning;
}
