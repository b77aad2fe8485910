// The home screen with its section cards and badges, and with the drawer
// open, upright and turned.

#include "Shots.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/views/HomeDrawer.h"
#include "com/views/Homescreen.h"
#include "ui/Popup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

Homescreen *homeOf(Stage &s)
{
    if (auto *home = dynamic_cast<Homescreen *>(s.screens()->activeScreen()))
        return home;
    AppModel::getInstance().coachHome = true;
    s.screens()->pushScreen([] { return new Homescreen; });
    QCoreApplication::processEvents();
    // The tour has no database: the section chain fails, and its error dialog
    // is not what these pictures show.
    QCoreApplication::processEvents();
    for (Popup *popup : s.findChildren<Popup *>())
        popup->close();
    return dynamic_cast<Homescreen *>(s.screens()->activeScreen());
}

void answer(const QString &mode, const QVariantList &rows)
{
    OptionDataClass data;
    data.Mode = mode;
    data.resultArr = rows;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

QVariantList rows(const QString &key, const QStringList &values)
{
    QVariantList out;
    for (const QString &v : values)
        out << QVariantMap { { key, v } };
    return out;
}

void withCards(Stage &s)
{
    if (!homeOf(s))
        return;
    answer(QStringLiteral("GET_RECENT_NOTES"),
        rows(QStringLiteral("NoteTitle"), { QStringLiteral("Groceries"), QStringLiteral("Trip") }));
    answer(QStringLiteral("GET_NEXT_WEEK_EVENTS_REMINDERS"),
        rows(QStringLiteral("Title"), { QStringLiteral("Dentist") }));
    answer(QStringLiteral("GET_RECENT_TODO"),
        rows(QStringLiteral("Title"), { QStringLiteral("Packing") }));
    answer(QStringLiteral("GET_RECENT_RECOMMENDATIONS"), {});
    answer(QStringLiteral("CHAT_MSG_COUNT"),
        { QVariantMap { { QStringLiteral("ChatMsgCount"), 150 } } });
    answer(QStringLiteral("SHARED_NOTE_COUNT"),
        { QVariantMap { { QStringLiteral("SharedNotesCount"), 3 } } });
}

void drawerOpen(Stage &s)
{
    withCards(s);
    Homescreen *home = homeOf(s);
    if (!home)
        return;
    AppModel &model = AppModel::getInstance();
    model.gcmRegisteredEmailID.clear();
    home->drawer()->open();
    QElapsedTimer waited;
    waited.start();
    while (home->drawer()->isSliding() && waited.elapsed() < 2000) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "home-cards", Qt::Vertical, withCards },
        { "home-cards-landscape", Qt::Horizontal, withCards },
        { "home-drawer", Qt::Vertical, drawerOpen },
        { "home-drawer-landscape", Qt::Horizontal, drawerOpen },
    };
} };

} // namespace
