// The recent-chat row in a column over Share Central: partners with a
// received, a sent and a read latest entry of each kind, and groups with an
// information line, another member's message, the user's own message and the
// two forms of a new group. Offline, so the default pictures show.

#include "Shots.h"
#include "clock/Clock.h"
#include "com/components/renderers/sharedNotes/ContactsChatRenderer.h"
#include "com/model/AppModel.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QVBoxLayout>

namespace {

// Builds plain records for partner and group chats, dates them relative to the application clock,
// and stacks one row widget per record on a screen. Each shot hands its list to column(), which
// marks the model offline and then pushes the screen, so the rows are made with that state in
// force. Since dates count back from Clock::now(), a row keeps its age in days whatever day the
// pictures are taken.
QDateTime daysAgo(int days, int hour, int minute)
{
    const QDateTime now = Clock::now();
    // Only the date moves; the time of day is the one passed in. With a clock on 10 March,
    // daysAgo(2, 14, 40) gives 8 March at 14:40 in the clock's own time zone.
    return QDateTime(now.date().addDays(-days), QTime(hour, minute), now.timeZone());
}

QVariantMap partner(const char *name, const char *kind, const char *title, const char *shareType,
    int unread, const QDateTime &when)
{
    return { { "MyFriendsName", name },
        { "MyFriendsEmailID",
            QString::fromLatin1(name).section(u' ', 0, 0).toLower()
                + QStringLiteral("@example.org") },
        { "NotificationType", kind }, { "NoteTitle", title }, { "ShareType", shareType },
        { "NewMsgCount", unread }, { "SharedOnTime", when }, { "isGroup", false },
        { "isContactUnfriended", false } };
}

// Here the name field carries the member behind the latest entry, while the group's own name goes
// in GroupTitle. The address is the fixed word GROUP, and each group has two new messages and the
// same ShareID.
QVariantMap group(const char *title, const char *by, const char *kind, const char *message,
    const char *shareType, const QDateTime &when)
{
    return { { "MyFriendsName", by }, { "MyFriendsEmailID", "GROUP" }, { "GroupTitle", title },
        { "NotificationType", kind }, { "NoteTitle", message }, { "ShareType", shareType },
        { "NewMsgCount", 2 }, { "SharedOnTime", when }, { "ShareID", 41 }, { "ProfilePic", "" },
        { "isGroup", true } };
}

// Holds the rows in a plain layout without a list. They are children of the screen and are deleted
// with it.
class ColumnScreen : public Screen
{
public:
    explicit ColumnScreen(const QList<QVariantMap> &records)
        : Screen(QStringLiteral("SharedNoteView"))
    {
        setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        for (const QVariantMap &record : records) {
            auto *row = new ContactsChatRenderer(this);
            row->setData(record);
            // setData() comes first so that the height asked for can depend on the record, such as
            // a title that wraps.
            row->setFixedHeight(row->heightForWidth(width()));
            layout->addWidget(row);
        }
        // The stretch takes the spare height and keeps the fixed-height rows together at the top.
        layout->addStretch(1);
    }
};

// The lambda copies the records, so the screen can be built from them without relying on the
// caller's temporary list.
void column(Stage &s, const QList<QVariantMap> &records)
{
    AppModel &model = AppModel::getInstance();
    model.bWIFIConnected = false;
    model.bNetConnected = false;
    s.screens()->pushScreen([records] { return new ColumnScreen(records); });
}

// The values spread over the cases a row can meet: unread counts of 0, 2, 3 and 12, and ages from
// today to 420 days, so that two entries are more than a year old.
void partners(Stage &s)
{
    column(s,
        { partner("Ann Lee", "MESSAGE", "See you at the station at nine, bring the tickets please",
              "RECEIVED", 3, daysAgo(0, 0, 30)),
            partner("Bob Stone", "NOTE", "Shopping list", "SHARED", 2, daysAgo(0, 9, 5)),
            partner("Cy Park", "VOICE", "clip.3gp", "RECEIVED", 0, daysAgo(2, 14, 40)),
            partner("Dina Rao", "PICTURE", "beach.jpg", "SHARED", 0, daysAgo(3, 12, 0)),
            partner("Eve Moss", "VIDEO", "party.mp4", "RECEIVED", 12, daysAgo(5, 18, 15)),
            partner("Farah Khan", "FILE", "report.pdf", "RECEIVED", 0, daysAgo(400, 8, 0)),
            partner("Gus Lind", "CONTACT_UNFRIEND", "Gus is no longer your buddy", "RECEIVED", 0,
                daysAgo(420, 23, 59)) });
}

void groups(Stage &s)
{
    // This must equal the member name in the "Me Myself" records below, and be set before the rows
    // are made, for those entries to count as the user's own.
    AppModel::getInstance().gcmRegisteredUsername = QStringLiteral("Me Myself");
    column(s,
        { group("Hiking club", "Ann Lee", "INFO", "Bob Stone ( bob@example.org )  added",
              "RECEIVED", daysAgo(0, 10, 20)),
            group("Book circle", "Cy Park", "MESSAGE", "Chapter four by Friday", "RECEIVED",
                daysAgo(1, 20, 0)),
            group("Family", "Me Myself", "PICTURE", "", "SENT", daysAgo(4, 7, 45)),
            group("Band practice", "Dina Rao", "INFO", "New group created", "RECEIVED",
                daysAgo(6, 16, 30)),
            group("Trip planning", "Me Myself", "INFO", "New group created", "SENT",
                daysAgo(380, 11, 11)) });
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "recent_chat_rows_partners", Qt::Vertical, partners },
        { "recent_chat_rows_groups", Qt::Vertical, groups },
    };
} };

} // namespace
