// The home screen with its section cards and badges, and with the drawer
// open, upright and turned.

#include "Shots.h"
#include "com/components/renderers/home/RecentItemsRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/views/HomeDrawer.h"
#include "com/views/Homescreen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

namespace {

// Brings up the home screen and fills it with made-up answers in place of database results. homeOf
// finds or pushes the screen, answer broadcasts one result, and withCards sends a result for each
// section and badge. The scrolled and drawer shots build on withCards, then call homeOf again to
// get the same screen and move it into its final state.
Homescreen *homeOf(Stage &s)
{
    RecentItemsRenderer::registerWithUi();
    // A shot calls this twice, so a home screen that is already active is reused. Pushing a second
    // one would cover the screen that received the cards.
    if (auto *home = dynamic_cast<Homescreen *>(s.screens()->activeScreen()))
        return home;
    // Set before the screen is created, so its constructor already finds the value.
    AppModel::getInstance().coachHome = true;
    s.screens()->pushScreen([] { return new Homescreen; });
    QCoreApplication::processEvents();
    // Null if the pushed screen did not become the active one; callers stop in that case.
    return dynamic_cast<Homescreen *>(s.screens()->activeScreen());
}

// Mode names the query whose result the rows stand for. The home screen has to exist before the
// broadcast, since an event sent earlier is not kept here for it.
void answer(const QString &mode, const QVariantList &rows)
{
    OptionDataClass data;
    data.Mode = mode;
    data.resultArr = rows;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

void withCards(Stage &s)
{
    if (!homeOf(s))
        return;
    // One base time, an hour ago, serves the notes and the event. The event starts two days after
    // it, 47 hours from now, and ends an hour later, so its dates stay in the near future whenever
    // the shots are run.
    const QDateTime changed = QDateTime::currentDateTime().addSecs(-3600);
    auto note = [&](const char *id, const char *title, qint64 color, int quickTexts) {
        return QVariantMap { { QStringLiteral("UNoteID"), QString::fromLatin1(id) },
            { QStringLiteral("NoteTitle"), QString::fromLatin1(title) },
            { QStringLiteral("ColorCode"), color }, { QStringLiteral("QNoteCount"), quickTexts },
            { QStringLiteral("LastModifiedDateTime"), changed } };
    };
    answer(QStringLiteral("GET_RECENT_NOTES"),
        { note("n1", "Groceries", 14079702, 2), note("n2", "Trip to the coast", 0xF5A3A3, 1) });
    answer(QStringLiteral("GET_NEXT_WEEK_EVENTS_REMINDERS"),
        { QVariantMap { { QStringLiteral("UEventReminderID"), QStringLiteral("e1") },
            { QStringLiteral("EventReminderType"), QStringLiteral("Event") },
            { QStringLiteral("EventReminderTitle"), QStringLiteral("Dentist") },
            { QStringLiteral("StartDate"), changed.addDays(2) },
            { QStringLiteral("EndDate"), changed.addDays(2).addSecs(3600) },
            { QStringLiteral("FrequencyID"), 1 } } });
    // One item is ticked and the other isn't, so the list holds both states.
    answer(QStringLiteral("GET_RECENT_TODO"),
        { QVariantMap { { QStringLiteral("UTodoID"), QStringLiteral("t1") },
            { QStringLiteral("TodoTitle"), QStringLiteral("Packing") },
            { QStringLiteral("TodoItems"),
                QVariantList {
                    QVariantMap { { QStringLiteral("ItemTitle"), QStringLiteral("Tent") },
                        { QStringLiteral("Status"), true } },
                    QVariantMap { { QStringLiteral("ItemTitle"), QStringLiteral("Map") },
                        { QStringLiteral("Status"), false } } } } } });
    // An empty result is still broadcast, so this section gets an answer too, with no rows in it.
    answer(QStringLiteral("GET_RECENT_RECOMMENDATIONS"), {});
    // A three-digit count here and a one-digit count below give a wide and a narrow number to look
    // at.
    answer(QStringLiteral("CHAT_MSG_COUNT"),
        { QVariantMap { { QStringLiteral("ChatMsgCount"), 150 } } });
    answer(QStringLiteral("SHARED_NOTE_COUNT"),
        { QVariantMap { { QStringLiteral("SharedNotesCount"), 3 } } });
}

// Scrolled to the end: the last card's rows clear of the add button.
void cardsAtTheEnd(Stage &s)
{
    withCards(s);
    Homescreen *home = homeOf(s);
    if (!home)
        return;
    // Events still waiting from the new cards are handled first; the scroll bar's maximum could
    // otherwise be that of a shorter column, and the shot would stop above the end.
    QCoreApplication::processEvents();
    QScrollBar *bar = home->leftScroller()->verticalScrollBar();
    bar->setValue(bar->maximum());
}

// An empty address stands for nobody signed in. Address and name are both written on each call, so
// a signed-out shot also clears what a signed-in one left behind.
void openDrawer(Stage &s, const QString &email)
{
    withCards(s);
    Homescreen *home = homeOf(s);
    if (!home)
        return;
    AppModel &model = AppModel::getInstance();
    model.gcmRegisteredEmailID = email;
    model.gcmRegisteredUsername = email.isEmpty() ? QString() : QStringLiteral("Mira Holt");
    // Offline, so a user with no picture on the phone fetches none.
    model.bWIFIConnected = model.bNetConnected = false;
    home->drawer()->open();
    QElapsedTimer waited;
    waited.start();
    // The slide needs the event loop to advance, so events are handled until it ends, with a 10 ms
    // pause to keep the loop from spinning. After two seconds the wait is given up and the drawer
    // is taken as it stands.
    while (home->drawer()->isSliding() && waited.elapsed() < 2000) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

void drawerOpen(Stage &s)
{
    openDrawer(s, {});
}

// A signed-in user who never set a picture: the default one by the name.
void drawerSignedIn(Stage &s)
{
    openDrawer(s, QStringLiteral("mira.holt@example.org"));
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "home-cards", Qt::Vertical, withCards },
        { "home-cards-landscape", Qt::Horizontal, withCards },
        { "home-cards-end", Qt::Vertical, cardsAtTheEnd },
        { "home-cards-end-landscape", Qt::Horizontal, cardsAtTheEnd },
        { "home-drawer", Qt::Vertical, drawerOpen },
        { "home-drawer-landscape", Qt::Horizontal, drawerOpen },
        { "home-drawer-signed-in", Qt::Vertical, drawerSignedIn },
    };
} };

} // namespace
