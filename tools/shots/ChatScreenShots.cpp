// The conversation screen: a buddy's and a group's conversation with a row
// of every kind (own and buddy texts, note states, an information line,
// pictures, videos, voice clips and files with their files there or not),
// selection mode, the wallpaper, and a turned device.

#include "ShotDatabase.h"
#include "Shots.h"
#include "clock/Clock.h"
#include "com/components/renderers/sharedNotes/ChatBubble.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/utils/MediaFolder.h"
#include "com/views/UserChatView.h"
#include "sqlite/SqliteConnection.h"
#include "storage/StorageLocations.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <memory>

namespace {

// The signed-in account. conversation() puts this same address into the model and the seeded rows
// use it as sender or receiver, so the two places must keep sharing one constant.
const QString kOwn = QStringLiteral("mira.holt@example.org");
const QString kBuddy = QStringLiteral("jon.berg@example.org");

// Paints a corner-to-corner gradient with a pale disc on it and saves it under the given name,
// replacing a file left by an earlier shot.
void writePicture(const QString &folder, const QString &name, const QColor &from, const QColor &to)
{
    // A QDir of an empty path means the current directory, so without this return the picture
    // would land wherever the tool was started.
    if (folder.isEmpty())
        return;
    // Saving does not create folders; mkpath adds the missing parents and is content when the
    // folder already exists.
    QDir().mkpath(folder);
    // The new image starts with undefined pixels, which is fine only because the gradient below
    // covers the full rectangle.
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 480, 320);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);
    // An alpha of 170 out of 255 lets about a third of the gradient show through the disc.
    p.setBrush(QColor(255, 255, 255, 170));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(170, 170), 70, 70);
    // The painter has to let go of the image before it is read for saving.
    p.end();
    image.save(QDir(folder).filePath(name), "JPG", 90);
}

// Writes 2048 filler bytes, enough for a row whose file only has to exist; the content is no
// playable video or readable document. WriteOnly truncates, so a repeated run leaves the same
// size.
void writeBytes(const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(2048, 'x'));
}

// The files the present rows name; the "missing" rows name none of these.
void writeMedia()
{
    const QString media = StorageLocations::externalMediaFolder();
    const QString thumbs = MediaFolder::thumbnailFolder();
    writePicture(
        media, QStringLiteral("lake.jpg"), QColor(0x4F, 0x8F, 0xC0), QColor(0x1D, 0x4E, 0x6E));
    // Painted in the colours of lake.jpg, so the thumbnail matches the picture it belongs to. The
    // picture rows name this file, not the large one.
    writePicture(
        thumbs, QStringLiteral("th_lake.jpg"), QColor(0x4F, 0x8F, 0xC0), QColor(0x1D, 0x4E, 0x6E));
    // The buddy's video row names walk.mp4; its still, th_walk.jpg, is named by no row.
    writeBytes(media, QStringLiteral("walk.mp4"));
    writePicture(
        thumbs, QStringLiteral("th_walk.jpg"), QColor(0xC0, 0x8F, 0x4F), QColor(0x6E, 0x3A, 0x1D));
    writeBytes(media, QStringLiteral("Memo.m4a"));
    writeBytes(media, QStringLiteral("plan.pdf"));
    // Used only by Look::Wallpaper, which puts this name into the model.
    writePicture(
        media, QStringLiteral("wall.jpg"), QColor(0xF3, 0xE9, 0xD2), QColor(0xD8, 0xE8, 0xE4));
    // Named after the part of kBuddy before the @, so a change of that address needs a change
    // here.
    writePicture(
        thumbs, QStringLiteral("jon.berg.jpg"), QColor(0x8A, 0x6F, 0xB0), QColor(0x3E, 0x2C, 0x5A));
    // The ProfilePic of the seeded group names this file.
    writePicture(
        media, QStringLiteral("garden.jpg"), QColor(0x6A, 0xA8, 0x4F), QColor(0x2C, 0x6B, 0x4A));
}

// One row of the buddy conversation, in the form seedConversations() turns into a ShareHistory
// record. The pointers are not copied, so they have to be string literals.
struct OneToOne
{
    // Decides sender, receiver and sender name together, and SHARED or RECEIVED as the ShareType.
    bool own;
    // Goes into NotificationType.
    const char *kind;
    // Goes into NoteTitle for each kind, plain messages included.
    const char *text;
    // Empty for a row without a file; a name that writeMedia() does not write makes a "missing"
    // row.
    const char *file;
    // Fills isNoteViewed, while isViewed is 1 for each row.
    int noteViewed;
    // Fills isNoteDeleted; the row itself stays, with isDeleted at 0.
    int noteDeleted;
};

// One row of the group conversation. Unlike the buddy rows it has separate message and title
// texts, since the group's table has a column for each.
struct GroupRow
{
    bool own;
    // Goes into ShareType; "INFO" is also repeated in MessageType, which stays empty for the other
    // kinds.
    const char *kind;
    const char *message;
    const char *title;
    const char *file;
};

// Fills the alert database with both conversations: schema first, then emptying, then inserting,
// so each shot starts from the same rows. If the database does not open it returns quietly and
// nothing is seeded.
void seedConversations()
{
    SqliteConnection alert;
    if (!alert.open(DatabaseConnectionManager::alertDatabasePath()))
        return;
    for (const QString &create : AlertSchema::createStatements())
        alert.run(create);
    // SQL cannot bind a table name as a parameter, so it is put into the text; the names are
    // literals from this list. Emptying also keeps the fixed ids below from meeting those of an
    // earlier shot.
    for (const char *table : { "ShareHistory", "TOVRAContacts", "BroadcastGroup", "GroupUser" })
        alert.run(QStringLiteral("DELETE FROM %1").arg(QLatin1StringView(table)));
    alert.run(QStringLiteral("INSERT INTO TOVRAContacts (EmailID, Name, Status) "
                             "VALUES (?, 'Jon Berg', 1)"),
        { kBuddy });
    // The place in this list gives a row its number, and with it its ids, size and time.
    // th_summit.jpg and budget.xlsx are the names with no file behind them.
    const QList<OneToOne> rows {
        { false, "CONTACT_ACCEPT_MESSAGE", "Jon Berg accepted your buddy request", "", 1, 0 },
        { false, "MESSAGE", "Are we still on for Saturday?", "", 1, 0 },
        { true, "MESSAGE", "Yes! I'll bring the map and the thermos.", "", 1, 0 },
        { false, "NOTE", "Packing list", "", 1, 0 },
        { false, "NOTE", "Trail notes (not downloaded)", "", 0, 0 },
        { true, "NOTE", "Old route (deleted)", "", 1, 1 },
        { false, "PICTURE", "The lake", "th_lake.jpg", 1, 0 },
        { true, "PICTURE", "Summit (missing)", "th_summit.jpg", 1, 0 },
        { false, "VIDEO", "Walk", "walk.mp4", 1, 0 },
        { true, "VOICE", "Memo.m4a", "Memo.m4a", 1, 0 },
        { false, "FILE", "plan.pdf", "plan.pdf", 1, 0 },
        { true, "FILE", "budget.xlsx", "budget.xlsx", 1, 0 },
    };
    int n = 0;
    for (const OneToOne &r : rows) {
        // Counted up before use, so the first row is 1. Row 5 gets id sh-5, note-5, DbName 905,
        // 7680 bytes and 2026-03-01 05:15:00; row 6 moves to the next day, 2026-03-02 06:15:00,
        // because n / 6 becomes 1.
        ++n;
        const QString from = r.own ? kOwn : kBuddy;
        const QString to = r.own ? kBuddy : kOwn;
        // FriendsEmailID is the buddy in both directions, which ties own and received rows to one
        // conversation. The bound values follow the question marks by position, so a new column
        // needs its value at the same place.
        alert.run(QStringLiteral(
                      "INSERT INTO ShareHistory (ShareHistoryID, ShareID, ByEmailID, ByName, "
                      "ToEmailID, FriendsEmailID, FriendsName, ShareType, NotificationType, "
                      "isViewed, isNoteViewed, NoteID, NoteTitle, DbName, isSynced, isDeleted, "
                      "isNoteDeleted, isContactUnfriended, FileName, FileSize, SharedOn) "
                      "VALUES (?, ?, ?, ?, ?, ?, 'Jon Berg', ?, ?, 1, ?, ?, ?, ?, 0, 0, ?, 0, ?, "
                      "?, ?)"),
            { QStringLiteral("sh-%1").arg(n), n, from, r.own ? "Mira Holt" : "Jon Berg", to, kBuddy,
                r.own ? "SHARED" : "RECEIVED", r.kind, r.noteViewed,
                QStringLiteral("note-%1").arg(n), r.text, QStringLiteral("%1").arg(900 + n),
                r.noteDeleted, r.file, 1536 * n,
                QStringLiteral("2026-03-0%1 0%2:15:00").arg(1 + n / 6).arg(n % 9) });
    }

    // The number 4242 links the group, its member, the name of its message table and the Type
    // handed to the screen; change it in all of them or in none.
    alert.run(QStringLiteral("INSERT INTO BroadcastGroup (GroupID, ServerGroupID, GroupTitle, "
                             "ProfilePic) VALUES ('g-1', 4242, 'Garden club', 'garden.jpg')"));
    // The user id 11 is the one conversation() gives the model as the signed-in user.
    alert.run(QStringLiteral("INSERT INTO GroupUser (GroupUserID, ServerGroupID, UserID, Name, "
                             "EmailID, IsAdmin, IsActive) VALUES ('gu-11', 4242, 11, "
                             "'Mira Holt', ?, 1, 1)"),
        { kOwn });
    // A group keeps its messages in a table of its own, named after its server id. It may still be
    // there from an earlier group shot, hence IF NOT EXISTS.
    alert.run(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS GRP_4242 (GMID PRIMARY KEY NOT NULL, ServerGroupID INTEGER, "
        "SentByName VARCHAR(100), SentByEmail VARCHAR(100), Message TEXT, MessageType "
        "VARCHAR(10), ShareType VARCHAR(10), NoteID VARCHAR(100), NoteTitle TEXT, DbName "
        "VARCHAR(255), isViewed BOOLEAN, isSynced INTEGER, isDeleted BOOLEAN, isNoteDeleted "
        "BOOLEAN, MsgStatus INTEGER, FileName VARCHAR(100), FilePath VARCHAR(100), FileSize "
        "NUMBER, SharedOn VARCHAR(36))"));
    // GMID is the primary key and the ids start at gm-1 each time, so rows left over would make
    // the inserts fail.
    alert.run(QStringLiteral("DELETE FROM GRP_4242"));
    // Of the files named here only tour.mp4 is not written by writeMedia(), so the video is this
    // conversation's missing one.
    const QList<GroupRow> group {
        { true, "INFO", "Jon Berg added to group", "", "" },
        { false, "TEXT", "Seedlings are ready to swap!", "", "" },
        { true, "TEXT", "I'll bring tomato plants.", "", "" },
        { false, "NOTE", "", "Planting calendar", "" },
        { false, "PICTURE", "Raised beds", "Raised beds", "th_lake.jpg" },
        { true, "VIDEO", "Compost tour", "Compost tour", "tour.mp4" },
        { false, "VOICE", "", "Memo.m4a", "Memo.m4a" },
        { true, "FILES", "", "plan.pdf", "plan.pdf" },
        { false, "INFO", "Ida Lund changed the group name to 'Garden club'", "", "" },
    };
    n = 0;
    for (const GroupRow &r : group) {
        ++n;
        // The hour is a 1 followed by n % 10: row 1 is sent at 11:05 and row 9 at 19:05, both on 2
        // March.
        alert.run(QStringLiteral(
                      "INSERT INTO GRP_4242 (GMID, ServerGroupID, SentByName, SentByEmail, "
                      "Message, MessageType, ShareType, NoteID, NoteTitle, DbName, isViewed, "
                      "isSynced, isDeleted, isNoteDeleted, FileName, FilePath, FileSize, "
                      "SharedOn) VALUES (?, 4242, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, 0, 0, ?, '', ?, "
                      "?)"),
            { QStringLiteral("gm-%1").arg(n), r.own ? "Mira Holt" : "Jon Berg",
                r.own ? kOwn : kBuddy, r.message,
                QLatin1StringView(r.kind) == QLatin1StringView("INFO") ? "INFO" : "", r.kind,
                QStringLiteral("gnote-%1").arg(n), r.title, QStringLiteral("%1").arg(700 + n),
                r.file, 2048 * n, QStringLiteral("2026-03-02 1%1:05:00").arg(n % 10) });
    }
}

// Selected turns on selection mode with two rows chosen; Wallpaper differs from Plain only in the
// file name given to the model.
enum class Look { Plain, Selected, Wallpaper };

// The time texts of one shot, from a fixed clock that goes with the stage.
class FixedClock : public QObject
{
public:
    // The stage is the QObject parent and deletes this object, which ends the fixed time. 18:30
    // UTC is 19:30 in Oslo on that March day.
    explicit FixedClock(QObject *owner)
        : QObject(owner)
        , clock(QDateTime(QDate(2026, 3, 2), QTime(18, 30), QTimeZone::utc()),
              QByteArrayLiteral("Europe/Oslo"))
    {
    }
    // Held as a member because a local variable would give the real time back as soon as
    // conversation() returned.
    ScopedClock clock;
};

// Prepares database, clock, rows, files and model, and only then pushes the screen, so that it
// finds them all when it is built.
void conversation(Stage &s, bool group, Look look)
{
    // The callback leaves its connection untouched; the rows come from seedConversations(), which
    // opens the alert database itself.
    auto *holder = new ShotDatabaseHolder(&s, [](SqliteConnection &) {});
    if (!holder->database.isReady())
        return;
    new FixedClock(&s);
    seedConversations();
    writeMedia();
    AppModel &model = AppModel::getInstance();
    // AppModel is one instance shared by the shots, so whatever a shot depends on is set here and
    // not taken from the one before.
    model.gcmRegisteredEmailID = kOwn;
    model.gcmRegisteredUserID = QStringLiteral("11");
    model.gcmRegisteredUsername = QStringLiteral("Mira Holt");
    model.bWIFIConnected = model.bNetConnected = false;
    // A selection shot leaves this on when it ends, so it has to be cleared for the next one.
    model.isChatSelectionModeOn = false;
    model.userWallpaperFileName = look == Look::Wallpaper ? QStringLiteral("wall.jpg") : QString();
    // Must come before the lookup by name in UiRegistry::screen() below.
    UserChatView::registerWithUi();
    OptionDataClass data;
    // Type carries the server group id for a group and the address for a buddy; Action carries a
    // command in one case and the buddy's name in the other.
    if (group) {
        data.Mode = QStringLiteral("GROUP");
        data.Type = QStringLiteral("4242");
        data.Action = QStringLiteral("GET_GROUP_INFO");
        data.Option = QStringLiteral("GET_GROUP_INFO");
    } else {
        data.Type = kBuddy;
        data.Action = QStringLiteral("Jon Berg");
    }
    s.screens()->pushScreen(
        UiRegistry::screen(QStringLiteral("UserChatView")), QVariant::fromValue(data));
    // Handling events can queue new ones, so several rounds are run before the bubbles are read.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    // The cast gives null if another screen is on top. Plain and Wallpaper shots are complete at
    // this point.
    auto *view = qobject_cast<UserChatView *>(s.screens()->activeScreen());
    if (!view || look != Look::Selected)
        return;
    // Two rows chosen by long press and tap.
    model.isChatSelectionModeOn = true;
    view->setChatSelectionOn();
    const QList<ChatBubble *> bubbles = view->bubbles();
    // Positions count from 0, so these are the second and third rows; a position beyond a short
    // list is skipped.
    for (int i : { 1, 2 }) {
        if (i >= bubbles.size())
            continue;
        // The mark goes into the view's own row first and the bubble is then given that row, so
        // data and drawing agree.
        view->chatRows()[i].insert(QStringLiteral("isSelected"), true);
        bubbles.at(i)->setData(view->chatRows().at(i));
        bubbles.at(i)->setSelectedLook(true);
    }
    view->setCopyButtonShown(false);
    // Lets the bubbles settle in their selected look before the shot is taken.
    for (int i = 0; i < 2; ++i)
        QCoreApplication::processEvents();
}

// Constructed during static initialisation, so adding an entry to this list is all a new shot
// needs.
const ShotRegistration registration { [] {
    return QList<Shot> {
        { "chat-buddy", Qt::Vertical, [](Stage &s) { conversation(s, false, Look::Plain); } },
        { "chat-buddy-selection", Qt::Vertical,
            [](Stage &s) { conversation(s, false, Look::Selected); } },
        { "chat-buddy-wallpaper", Qt::Vertical,
            [](Stage &s) { conversation(s, false, Look::Wallpaper); } },
        { "chat-buddy-landscape", Qt::Horizontal,
            [](Stage &s) { conversation(s, false, Look::Plain); } },
        { "chat-group", Qt::Vertical, [](Stage &s) { conversation(s, true, Look::Plain); } },
        { "chat-group-selection", Qt::Vertical,
            [](Stage &s) { conversation(s, true, Look::Selected); } },
        { "chat-group-wallpaper", Qt::Vertical,
            [](Stage &s) { conversation(s, true, Look::Wallpaper); } },
    };
} };

} // namespace
