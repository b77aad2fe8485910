// Share Central: the chats view on each tab (buddies with a group and unread
// badges, requests sent and received, suggestions, the phone book with users
// and others), the notes view on each tab (received, sent, all with a ticked
// note), the empty-list notice and the first-use hints of both faces.

#include "ShotDatabase.h"
#include "Shots.h"
#include "clock/Clock.h"
#include "com/components/renderers/NotesListRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/views/SharedNoteView.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimeZone>

namespace {

using namespace Qt::StringLiterals;

// Pictures one view, SharedNoteView, on its two faces and their tabs. Each shot calls open(),
// which empties the alert tables, sets the shared AppModel and pushes the view with a mode for the
// face and an action for the tab. The rows then come through answer(), which broadcasts them as a
// database reply would, so the view must already be open to hear them; suggestions are handed to
// the view directly. Shots that depend on today's date hold a fixed clock in this zone, so the
// pictures do not change with the day or the machine.
const QByteArray kZone = "Europe/Berlin";

QDateTime at(int month, int day, int hour, int minute)
{
    // The zone is part of the value: at(6, 10, 9, 5) is 09:05 in Berlin, which is 07:05 UTC in
    // summer, whatever zone the machine uses.
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), QTimeZone(kZone));
}

// The connection passed in is left alone, because these tables live in the alert database, which
// needs a connection of its own.
void emptyAlertTables(SqliteConnection &)
{
    SqliteConnection alertDb;
    if (!alertDb.open(DatabaseConnectionManager::alertDatabasePath()))
        return;
    // Creating comes first so that the deletes below have tables to work on even in a new file.
    for (const QString &create : AlertSchema::createStatements())
        alertDb.run(create);
    // A table name cannot be bound as an SQL parameter, so it is put into the text; the names come
    // from this fixed list.
    for (const char *table :
        { "ShareHistory", "TOVRAContacts", "TOVRAInvitesRequests", "PhoneBook", "BroadcastGroup" })
        alertDb.run(u"DELETE FROM %1"_s.arg(QString::fromLatin1(table)));
}

// Gives null when the database is not ready or the active screen is not a SharedNoteView, so
// callers that add rows check for it first. The holder is created on the heap with the stage, not
// as a local, because the view still needs its database after this function returns.
SharedNoteView *open(
    Stage &s, const QString &mode, const QString &action, bool hints = false, bool online = false)
{
    auto *holder = new ShotDatabaseHolder(&s, emptyAlertTables);
    if (!holder->database.isReady())
        return nullptr;
    AppModel &model = AppModel::getInstance();
    // The same address stands for "me" in the request rows, as receiver in one and sender in the
    // other.
    model.gcmRegisteredEmailID = u"me@example.org"_s;
    model.gcmRegisteredUsername = u"Me"_s;
    // Both loads are marked as done, so the view finds nothing left to fetch for them at start.
    model.isProfilePicsDownloadedOnLogIn = true;
    model.isPhonebookLoaded = true;
    // Offline unless the rows come from the server: the tour's server takes
    // the request and has not answered yet when the rows stand in for it.
    model.bWIFIConnected = online;
    model.bNetConnected = false;
    // The flags mean "already seen", hence the negation. Both are set each time because a value
    // from an earlier shot would otherwise carry over in the shared model.
    model.coachChat = !hints;
    model.coachShare = !hints;
    // The name has to be registered before UiRegistry can look it up below.
    SharedNoteView::registerWithUi();
    OptionDataClass data;
    data.Mode = mode;
    data.Action = action;
    s.screens()->pushScreen(UiRegistry::screen(u"SharedNoteView"_s), QVariant::fromValue(data));
    QCoreApplication::processEvents();
    return qobject_cast<SharedNoteView *>(s.screens()->activeScreen());
}

// Action and mode together must match what the open tab waits for, such as GET_TOVRA_CONTACTS with
// PHONEBOOK for buddies. An empty list also sets resultArrUnset, which marks the reply as having
// no result. Events are processed before returning, so the caller can go on to use the rows.
void answer(const QString &action, const QString &mode, const QVariantList &rows)
{
    OptionDataClass data;
    data.Action = action;
    data.Mode = mode;
    data.resultArr = rows;
    data.resultArrUnset = rows.isEmpty();
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
    QCoreApplication::processEvents();
}

// A chat with one person. An unread count of 0 stands for a chat with nothing new, and "SHARED" in
// place of the default marks a last message that went out rather than came in.
QVariantMap partner(const char *name, const char *email, const char *text, int unread,
    const QDateTime &when, const char *shareType = "RECEIVED")
{
    return { { "MyFriendsName", name }, { "MyFriendsEmailID", email },
        { "NotificationType", "MESSAGE" }, { "NoteTitle", text }, { "ShareType", shareType },
        { "NewMsgCount", unread }, { "SharedOnTime", when }, { "ShareID", 7 }, { "isGroup", false },
        { "isContactUnfriended", false } };
}

void buddies(Stage &s)
{
    // Fixed until this function returns, so opening and filling both happen at 15:00 on 10 June.
    // Ann's message at 00:30 is the edge case: it is today in Berlin but still 22:30 on 9 June in
    // UTC, so a date compared in UTC would come out as yesterday.
    const ScopedClock clock(at(6, 10, 15, 0), kZone);
    if (!open(s, u"SHOW_CONTACTS"_s, u"Buddies"_s))
        return;
    // A group row has "GROUP" where a person's address would be and takes its title from
    // GroupTitle; MyFriendsName is then a member's name.
    const QVariantMap group { { "MyFriendsName", "Bob Stone" }, { "MyFriendsEmailID", "GROUP" },
        { "GroupTitle", "Hiking club" }, { "NotificationType", "MESSAGE" },
        { "NoteTitle", "Start at 7" }, { "ShareType", "RECEIVED" }, { "NewMsgCount", 4 },
        { "SharedOnTime", at(6, 10, 9, 5) }, { "ShareID", 41 }, { "isGroup", true } };
    answer(u"GET_TOVRA_CONTACTS"_s, u"PHONEBOOK"_s,
        { group, partner("Ann Lee", "ann.lee@example.org", "See you there", 2, at(6, 10, 0, 30)),
            partner("Cara Moss", "cara.moss@example.org", "Thanks!", 0, at(6, 3, 18, 40), "SHARED"),
            partner("Dev Patel", "dev.patel@example.org", "Lunch?", 0, at(5, 21, 12, 15)) });
}

void requests(Stage &s)
{
    if (!open(s, u"SHOW_CONTACTS"_s, u"Requests"_s))
        return;
    // The direction is given by RequestType and by which side holds my own address;
    // InviteRequestType is REQUEST both ways.
    const auto request = [](const char *type, const char *from, const char *fromName,
                             const char *to, const char *toName, const char *message) {
        return QVariantMap { { "TYPE", "MY_REQUESTS" }, { "RequestType", type },
            { "InviteRequestType", "REQUEST" }, { "FromEmailID", from },
            { "FromUserName", fromName }, { "ToEmailID", to }, { "ToUserName", toName },
            { "Message", message }, { "Status", 0 }, { "ServerRequestID", 12 },
            { "OnDateTime", at(6, 9, 10, 0) } };
    };
    answer(u"GET_TOVRA_REQUESTS"_s, u"PHONEBOOK"_s,
        { request(
              "RECEIVED", "eve.tan@example.org", "Eve Tan", "me@example.org", "Me", "Hi, add me?"),
            request("SENT", "me@example.org", "Me", "finn.ray@example.org", "Finn Ray",
                "Let's share notes") });
}

void suggestions(Stage &s)
{
    // The one shot opened online, without hints.
    SharedNoteView *view = open(s, u"SHOW_CONTACTS"_s, u"Suggestions"_s, false, true);
    if (!view)
        return;
    const auto suggestion = [](const char *name, const char *email, const char *where) {
        return QVariantMap { { "TYPE", "SUGGESTION" }, { "Name", name }, { "Email", email },
            { "UserID", "31" }, { "Location", where } };
    };
    view->showRows({ suggestion("Gia Lund", "gia.lund@example.org", "Oslo"),
        suggestion("Hal Ortiz", "hal.ortiz@example.org", "Madrid") });
    // The server's reply is still outstanding, so the busy sign is taken down by hand.
    view->setBusyShown(false);
}

void phoneBook(Stage &s)
{
    if (!open(s, u"SHOW_CONTACTS"_s, u"Phonebook"_s))
        return;
    const auto contact
        = [](const char *name, const char *email, const char *isUser, const char *status) {
              // The isuser value is the text "true" or "false", not a bool. The four rows below
              // pair both values with an untouched contact and one already asked or invited.
              return QVariantMap { { "TYPE", "ALL_CONTACTS" }, { "Name", name }, { "Email", email },
                  { "isuser", isUser }, { "RequestStatus", status } };
          };
    answer(u"GET_ALL_CONTACTS"_s, u"PHONEBOOK"_s,
        { contact("Ivy Chen", "ivy.chen@example.org", "true", "NO"),
            contact("Jon Berg", "jon.berg@example.org", "true", "SENT"),
            contact("Kim Roe", "kim.roe@example.org", "false", "NO"),
            contact("Lea Wolf", "lea.wolf@example.org", "false", "INVITED") });
}

void emptyNotice(Stage &s)
{
    if (!open(s, u"SHOW_CONTACTS"_s, u"Requests"_s))
        return;
    // The same keys as in requests(), so the tab takes this as its own answer, but with no rows.
    answer(u"GET_TOVRA_REQUESTS"_s, u"PHONEBOOK"_s, {});
}

// Ann is both ToEmailID and ByName, so one builder serves the received and the sent tab.
QVariantMap sharedNote(const char *type, const char *title, bool viewed, const QDateTime &when)
{
    return { { "ShareType", type }, { "NoteTitle", title }, { "NoteID", "N1" }, { "ShareID", 7 },
        { "ToEmailID", "ann.lee@example.org" }, { "ByName", "Ann Lee" }, { "isNoteViewed", viewed },
        { "isNoteDeleted", false }, { "SharedDateTime", when } };
}

void received(Stage &s)
{
    const ScopedClock clock(at(6, 10, 15, 0), kZone);
    if (!open(s, u"SHARED_NOTES"_s, u"Received Notes"_s))
        return;
    answer(u"SHARED_NOTES"_s, u"GET_ALL_SHARED_NOTES"_s,
        { sharedNote("RECEIVED", "Groceries for the weekend", false, at(6, 10, 9, 5)),
            sharedNote("RECEIVED", "Meeting notes", true, at(3, 4, 21, 5)) });
}

void sent(Stage &s)
{
    const ScopedClock clock(at(6, 10, 15, 0), kZone);
    if (!open(s, u"SHARED_NOTES"_s, u"Shared Notes"_s))
        return;
    answer(u"SHARED_NOTES"_s, u"GET_ALL_SHARED_NOTES"_s,
        { sharedNote("SHARED", "Trip plan", true, at(6, 10, 0, 30)) });
}

void allNotes(Stage &s)
{
    const ScopedClock clock(at(6, 10, 15, 0), kZone);
    SharedNoteView *view = open(s, u"SHARED_NOTES"_s, u"Show All Notes"_s);
    if (!view)
        return;
    const auto note = [](const char *id, const char *title, int color, const QDateTime &when) {
        return QVariantMap { { "UNoteID", id }, { "NoteTitle", title }, { "ColorCode", color },
            { "LastModifiedDateTime", when }, { "Selected", false } };
    };
    // The screen's own query answers from the packaged notes a moment
    // later; the picture's notes come after it.
    QElapsedTimer waited;
    // Ends at the first row or after three seconds, whichever comes first; on a timeout the shot
    // goes on with the sample notes.
    waited.start();
    while (view->rowWidgets().isEmpty() && waited.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    answer(QString(), u"GET_ALL_NOTES"_s,
        { note("N1", "Trip plan", 0xFA7381, at(6, 10, 9, 5)),
            note("N2", "Costs", 0x7EC8E3, at(6, 2, 18, 0)),
            note("N3", "Recipes", 0xA3D977, at(5, 1, 8, 40)) });
    // Ticks the second row through its own click handler. With fewer rows, value(1) gives null,
    // the cast stays null and nothing is ticked.
    if (auto *row = qobject_cast<NotesListRenderer *>(view->rowWidgets().value(1)))
        row->onCheckBox_Click();
}

// No rows are sent, so the result of open() is not needed; the mode alone decides which face shows
// its hints.
void chatHints(Stage &s)
{
    open(s, u"SHOW_CONTACTS"_s, QString(), true);
}

void shareHints(Stage &s)
{
    open(s, u"SHARED_NOTES"_s, QString(), true);
}

// A function listed twice runs the same steps for both orientations; only the stage it is given
// differs.
const ShotRegistration registration { [] {
    return QList<Shot> {
        { "share_central_buddies", Qt::Vertical, buddies },
        { "share_central_buddies_landscape", Qt::Horizontal, buddies },
        { "share_central_requests", Qt::Vertical, requests },
        { "share_central_suggestions", Qt::Vertical, suggestions },
        { "share_central_phonebook", Qt::Vertical, phoneBook },
        { "share_central_empty_notice", Qt::Vertical, emptyNotice },
        { "share_central_received", Qt::Vertical, received },
        { "share_central_sent", Qt::Vertical, sent },
        { "share_central_all_notes", Qt::Vertical, allNotes },
        { "share_central_all_notes_landscape", Qt::Horizontal, allNotes },
        { "share_central_chat_coach", Qt::Vertical, chatHints },
        { "share_central_chat_coach_landscape", Qt::Horizontal, chatHints },
        { "share_central_share_coach", Qt::Vertical, shareHints },
        { "share_central_share_coach_landscape", Qt::Horizontal, shareHints },
    };
} };

} // namespace
