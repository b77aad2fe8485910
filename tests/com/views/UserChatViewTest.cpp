/*
 * Drives the chat screen on a stage with a test database, a loopback picture server and a recorder
 * of native calls, then checks what it shows, stores and asks for. The fixture writes message,
 * contact and group rows, pushes the screen with an option object and runs the event loop until
 * its deferred steps are done. Tests then act through widgets, the event bus, native notices or
 * direct calls. They read the result from the row list, the bubbles, the database and the recorded
 * calls. The application model is a singleton shared by the tests, so setup and teardown both
 * reset the fields used here. Rows must be written before the screen opens, unless a test is about
 * rows that arrive later.
 */
#include "com/views/UserChatView.h"

#include "clock/Clock.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/ErrorPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/GroupChat/GroupChatRenderer.h"
#include "com/components/renderers/GroupChat/GroupMediaRenderer.h"
#include "com/components/renderers/sharedNotes/AudioFileChatRenderer.h"
#include "com/components/renderers/sharedNotes/ChatRenderer.h"
#include "com/components/renderers/sharedNotes/ChatTextBubble.h"
#include "com/components/renderers/sharedNotes/MediaChatRenderer.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/model/PictureServer.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "storage/StorageLocations.h"
#include "support/FingerTarget.h"
#include "support/FreedOnProbe.h"
#include "support/LoopbackHttpServer.h"
#include "support/SocialDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <optional>

namespace {

// SetUp registers the first address as the signed-in user, so rows from it count as sent and rows
// from the second as received. The group number is also part of the table name GRP_4242, which the
// SQL below spells out, so both must change together.
const QString kMe = QStringLiteral("ann@example.org");
const QString kBob = QStringLiteral("bob@example.org");
const QString kGroup = QStringLiteral("4242");
const char *kGroupPicPath = "/gcm_server_php/TovraGroupsProfilePic/";

// The picture is one flat colour, and PNG keeps it without loss, so a single pixel is enough to
// tell which file ended up on screen.
QByteArray png(const QColor &color, int side = 8)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // An ASSERT in a void helper leaves only the helper. The calling test records the failure but
    // runs on with the file absent.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes are sure to be on disk only when f closes on leaving the function, so a caller may
    // read the file as soon as this returns.
    f.write(bytes);
}

QString externalMedia(const QString &name)
{
    return QDir(StorageLocations::externalMediaFolder()).filePath(name);
}

QRgb centre(const QImage &image)
{
    // A null image gives 0, whose alpha is 0 as well. QColor::rgb() values are opaque (red is
    // 0xffff0000), so an absent picture cannot be mistaken for one of the expected colours.
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

// Mode is left empty, and that is what separates a one-to-one chat from groupChat(), which sets it
// to "GROUP". The address travels in Type and the name in Action.
OptionDataClass chatWith(const QString &address, const QString &name)
{
    OptionDataClass d;
    d.Type = address;
    d.Action = name;
    return d;
}

// With the default words the screen has to look up title and picture itself and writes them back
// into Action and Option. Passing real values, even an empty picture name, opens the group with
// those instead.
OptionDataClass groupChat(const QString &title = QStringLiteral("GET_GROUP_INFO"),
    const QString &pic = QStringLiteral("GET_GROUP_INFO"))
{
    OptionDataClass d;
    d.Mode = QStringLiteral("GROUP");
    d.Type = kGroup;
    d.Action = title;
    d.Option = pic;
    return d;
}

// Each test gets a new stage, server and row counter, while the model reference points at state
// that outlives the test. The using declarations make the two inherited members public, so that
// the lambdas in the case tables can reach them through a UserChatViewTest reference.
class UserChatViewTest : public SocialDbFixture
{
public:
    using SocialDbFixture::alertExec;
    using SocialDbFixture::toasts;

    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;
    LoopbackHttpServer server;
    // Counts one-to-one and group rows together. A test that writes both kinds in turn gets s1,
    // g2, s3, g4, so an id or "m" text must be taken from the counter right after the row is
    // written.
    int nextRow = 0;
    int mediaRefreshes = 0;
    // Handed to the model as the owner of listeners that tests add. The model lives on after the
    // test, whereas this object goes with the fixture.
    QObject mediaOwner;

    void SetUp() override
    {
        // The base fixture comes first because the statements below already write to its database
        // and use its bridge.
        SocialDbFixture::SetUp();
        UserChatView::registerWithUi();
        ASSERT_TRUE(server.isListening());
        // Group pictures are fetched from the loopback server after this, so the base has to be
        // set before a screen opens.
        PictureServer::setBase(server.url({}).toString());
        model.clearPopups();
        model.gcmRegisteredEmailID = kMe;
        model.gcmRegisteredUsername = QStringLiteral("Ann");
        model.gcmRegisteredUserID = QStringLiteral("11");
        model.gcmRegistrationID = QStringLiteral("reg-9");
        // Tests start offline. Those that send a message or fetch a picture turn bWIFIConnected on
        // themselves.
        model.bWIFIConnected = false;
        model.bNetConnected = false;
        model.loadingMoreData = false;
        model.isChatSelectionModeOn = false;
        model.userWallpaperFileName.clear();
        showStage("phone-high");
        addGroupTables();
        // Calls recorded during setup are dropped last, since several tests compare the whole list
        // of calls to a function, not just its end.
        bridge.clearCalls();
    }

    // The home screen on a stage of that device profile, in place of any.
    void showStage(const char *profile)
    {
        // The old stage is destroyed before the new one is built. Assigning over it would
        // construct the second while the first and its screens still existed. Pointers to views or
        // widgets of the old stage are dead after this.
        stage.reset();
        const DeviceProfile p = DeviceProfile::byName(profile);
        stage = std::make_unique<Stage>(p);
        PopupStackBinding::bind(*stage);
        ResolutionManager resolution(p);
        stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
        stage->show();
        // Visibility checks, grabbed pixels and the marking of rows as read after the first paint
        // need a window that is really exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    void TearDown() override
    {
        // The stage goes first, so screens shut down while the model, the bridge and the database
        // they use are still there. The base fixture is torn down last for the same reason.
        stage.reset();
        // Widgets released with deleteLater() are destroyed here. Outside a running event loop
        // processEvents() does not do that, so the event type is named explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.clearPopups();
        for (QString *f :
            { &model.gcmRegisteredEmailID, &model.gcmRegisteredUsername, &model.gcmRegisteredUserID,
                &model.gcmRegistrationID, &model.userWallpaperFileName })
            f->clear();
        model.loadingMoreData = false;
        model.isChatSelectionModeOn = false;
        model.bWIFIConnected = model.bNetConnected = false;
        SocialDbFixture::TearDown();
    }

    void addGroupTables()
    {
        // Opening a group reads its messages from a table of its own, which must exist even in
        // tests that write no group row to it.
        alertExec("CREATE TABLE GRP_4242 (GMID PRIMARY KEY NOT NULL, ServerGroupID INTEGER, "
                  "SentByName VARCHAR(100), SentByEmail VARCHAR(100), Message TEXT, "
                  "MessageType VARCHAR(10), ShareType VARCHAR(10), NoteID VARCHAR(100), "
                  "NoteTitle TEXT, DbName VARCHAR(255), isViewed BOOLEAN, isSynced INTEGER, "
                  "isDeleted BOOLEAN, isNoteDeleted BOOLEAN, MsgStatus INTEGER, "
                  "FileName VARCHAR(100), FilePath VARCHAR(100), FileSize NUMBER, "
                  "SharedOn VARCHAR(36))");
    }

    void addGroup(const QString &title, const QString &pic)
    {
        // GroupID is fixed at 'g-1', so this is meant to be called once per test. The rest of the
        // data is tied to the group through ServerGroupID.
        alertExec("INSERT INTO BroadcastGroup (GroupID, ServerGroupID, GroupTitle, ProfilePic) "
                  "VALUES ('g-1', ?, ?, ?)",
            { kGroup.toLongLong(), title, pic });
    }

    void addMember(bool active)
    {
        // UserID 11 and the address are those SetUp registers for the signed-in user, so this row
        // describes the user's own membership. IsActive decides whether the opened group can be
        // written to; with 0 the message area is disabled.
        alertExec("INSERT INTO GroupUser (GroupUserID, ServerGroupID, UserID, Name, EmailID, "
                  "IsAdmin, IsActive) VALUES ('gu-11', ?, 11, 'Ann', ?, 0, ?)",
            { kGroup.toLongLong(), kMe, active ? 1 : 0 });
    }

    // Status 1 opens a chat that can be written to and 2 a read-only one, as the status cases
    // further down show. The name given here replaces the one the chat was opened with.
    void addContact(const QString &name, int status)
    {
        alertExec("INSERT INTO TOVRAContacts (EmailID, Name, Status) VALUES (?, ?, ?)",
            { kBob, name, status });
    }

    // One message between Ann and Bob: "m<n>", the n-th written.
    void addMessage(const QString &from, const QString &kind = QStringLiteral("MESSAGE"),
        int isDeleted = 0, const QString &to = {})
    {
        ++nextRow;
        // Without an explicit recipient the message goes to the other party: Ann's to Bob, and one
        // from anyone else to Ann. Naming the sender as recipient makes a message to oneself,
        // which FriendsEmailID still files under Bob's conversation.
        const QString recipient = to.isEmpty() ? (from == kMe ? kBob : kMe) : to;
        // SharedOn is the same for each row, so it cannot give an order; the tests rely on the
        // order of insertion. isViewed starts at 0, which lets viewedFromBob() count what the
        // screen has marked.
        addShareHistory({ { "ShareHistoryID", QStringLiteral("s%1").arg(nextRow) },
            { "ShareID", 0 }, { "ByEmailID", from }, { "ByName", from.section('@', 0, 0) },
            { "ToEmailID", recipient }, { "FriendsEmailID", kBob }, { "FriendsName", "Bob" },
            { "ShareType", from == kMe ? "SHARED" : "RECEIVED" }, { "NotificationType", kind },
            { "isViewed", 0 }, { "isNoteViewed", 1 },
            { "NoteID", QStringLiteral("n%1").arg(nextRow) },
            { "NoteTitle", QStringLiteral("m%1").arg(nextRow) }, { "DbName", "" },
            { "isSynced", 0 }, { "isDeleted", isDeleted }, { "isNoteDeleted", 0 },
            { "isContactUnfriended", 0 }, { "FileName", "f.jpg" }, { "FileSize", 10 },
            { "SharedOn", "2026-03-01 09:15:00" } });
    }

    void addMessages(int n)
    {
        // Bob writes the odd numbers and Ann the even ones. For n = 4 that is m1 and m3 from Bob
        // and m2 and m4 from Ann, so two rows wait to be marked read.
        for (int i = 0; i < n; ++i)
            addMessage(i % 2 ? kMe : kBob);
    }

    void addGroupRow(const QString &kind, const QString &text = {})
    {
        ++nextRow;
        // The kind goes into ShareType and MessageType stays empty. The rows come from Bob and are
        // already viewed, so a group test says nothing about marking as read.
        alertExec("INSERT INTO GRP_4242 (GMID, SentByName, SentByEmail, Message, MessageType, "
                  "ShareType, NoteID, NoteTitle, DbName, isViewed, isSynced, isDeleted, "
                  "isNoteDeleted, FileName, FileSize, SharedOn) VALUES (?, 'Bob', ?, ?, '', ?, "
                  "'', '', '', 1, 0, 0, 0, 'f.mp3', 10, '2026-03-01 09:15:00')",
            { QStringLiteral("g%1").arg(nextRow), kBob,
                text.isEmpty() ? QStringLiteral("m%1").arg(nextRow) : text, kind });
    }

    UserChatView *top() const
    {
        // Gives null when another kind of screen is on top, which is how callers notice that the
        // chat has been left.
        return qobject_cast<UserChatView *>(stage->screens()->activeScreen());
    }

    // Takes the screen through the registry, as the application would by name, and settles before
    // returning. The first paint and the marking as read have therefore happened; a test about the
    // time before that has to push the screen itself.
    UserChatView *open(const OptionDataClass &data)
    {
        stage->screens()->pushScreen(
            UiRegistry::screen(QStringLiteral("UserChatView")), QVariant::fromValue(data));
        settle();
        UserChatView *view = top();
        // A function that returns a value cannot use ASSERT, so a failed opening is only recorded
        // here and callers check the pointer before using it.
        EXPECT_TRUE(view);
        return view;
    }

    // The deferred steps (one and two layout passes) have run.
    static void settle()
    {
        // A step run in one round may post the next one, so a single round would not be enough for
        // two layout passes. The spare rounds cost little. Nothing here waits for time to pass, so
        // network answers and work on other threads need a timed wait.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    // The screen has handled the event by the time this returns. Only what it defers itself still
    // needs settle(), a difference some tests check by looking before and after.
    static void send(const QString &action, const QString &mode = {}, const QString &option = {})
    {
        OptionDataClass d;
        d.Action = action;
        d.Mode = mode;
        d.Option = option;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, d);
    }

    // NoteTitle (one-to-one) or Message (group) of the rows shown, in order.
    static QStringList texts(const UserChatView *view)
    {
        QStringList out;
        // The presence of the key decides, not its content: a group row with an empty Message
        // gives an empty string and does not fall back to NoteTitle.
        for (const QVariantMap &r : view->dsplyChatArr())
            out << (r.contains("Message") ? r["Message"] : r["NoteTitle"]).toString();
        return out;
    }

    // Both ends are included, so range(36, 60) is the 25 texts m36 to m60. A start beyond the end
    // gives an empty list.
    static QStringList range(int from, int to)
    {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out << QStringLiteral("m%1").arg(i);
        return out;
    }

    // Looks at one context only and keeps the order of the calls, so comparing with a full list
    // also proves that nothing else was sent to that function.
    QStringList callsTo(const QString &context, const QString &function) const
    {
        QStringList out;
        for (const auto &call : bridge.callsTo(context))
            if (call.function == function)
                out << call.text();
        return out;
    }

    // Searches the calls of every context, for functions where the context is of no interest.
    QStringList nativeCalls(const QString &function) const
    {
        QStringList out;
        for (const auto &call : bridge.calls())
            if (call.function == function)
                out << call.text();
        return out;
    }

    int viewedFromBob()
    {
        // Asks the database and not the screen's rows, because the tests are about what has been
        // committed.
        return alertScalar("SELECT COUNT(*) FROM ShareHistory WHERE ByEmailID = ? AND "
                           "isViewed = 1",
            { kBob })
            .toInt();
    }

    QString activeName() const { return stage->screens()->activeScreenName(); }
};

// --- Opening ---

struct StatusCase
{
    const char *label;
    int contactStatus; // -1: no contact row
    bool active;
    // The title expected after opening. It tells the contact's name "Bobby" from the "Bob" passed
    // in, so the source of the title is visible.
    QString title;
};

// GoogleTest finds this function by its name and prints the label with a failure; without it the
// parameter would appear as raw bytes.
void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.label;
}

// Joins the chat fixture with a parameter, so each status case runs as a test of its own with its
// own stage and database rows.
class UserChatStatusTest : public UserChatViewTest, public testing::WithParamInterface<StatusCase>
{
};

TEST_P(UserChatStatusTest, OneToOneOpensMarksReadAndTakesTheStatusAnswer)
{
    const StatusCase &c = GetParam();
    // A negative status stands for a person without a contact row, so nothing is inserted.
    if (c.contactStatus >= 0)
        addContact(QStringLiteral("Bobby"), c.contactStatus);
    addMessages(4);
    // These two fields get values that opening must undo. Starting from an empty id and false, the
    // checks below would pass even if the screen left them alone.
    model.sharedID = QStringLiteral("77");
    model.isScreenLoading = true;
    GCM *before = model.gcmLib;
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bob")));
    ASSERT_TRUE(view);
    EXPECT_TRUE(model.sharedID.isEmpty());
    // Opening puts a new wrapper in the model; it does not go on with the one it finds.
    EXPECT_NE(model.gcmLib, before);
    EXPECT_FALSE(model.isScreenLoading);
    EXPECT_EQ(viewedFromBob(), 2);
    EXPECT_EQ(view->titleLabel()->text(), c.title);
    // The title is also written into the chat data, so a later step that reads the data sees the
    // contact's name and not the one used for opening.
    EXPECT_EQ(view->chatData().Action, c.title);
    EXPECT_EQ(view->subtitleLabel()->text(), kBob);
    EXPECT_EQ(view->userIsActiveStatus(), c.active);
    EXPECT_EQ(view->findChild<QWidget *>("btnAttach")->isVisible(), c.active);
    EXPECT_EQ(view->findChild<QWidget *>("messageArea")->isEnabled(), c.active);
    EXPECT_EQ(texts(view), range(1, 4));
    EXPECT_FALSE(view->isBusyShown());
    EXPECT_EQ(view->viewState(), "chatSelectionOff");
    // The strip already has its text while hidden, so showing it later is a matter of visibility
    // alone.
    EXPECT_EQ(view->busyStrip()->loadingLbl()->text(), "Loading ...");
    EXPECT_TRUE(view->busyStrip()->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Status, UserChatStatusTest,
    testing::Values(StatusCase { "Buddy", 1, true, "Bobby" },
        StatusCase { "Unfriended", 2, false, "Bobby" },
        // No contact row: read-only, the title keeps the name it was opened with.
        StatusCase { "NoContactRow", -1, false, "Bob" }),
    [](const testing::TestParamInfo<StatusCase> &info) { return info.param.label; });

// Marking a busy chat read is a commit with disk syncs: it waits until the
// first page is on screen, and a screen left before that still marks.
TEST_F(UserChatViewTest, OneToOneMarksReadOnceItsFirstPageIsPainted)
{
    addMessages(4);
    // Pushes without settling. open() would let the first paint happen, and the state before it
    // could not be seen.
    const auto push = [this] {
        stage->screens()->pushScreen(UiRegistry::screen(QStringLiteral("UserChatView")),
            QVariant::fromValue(chatWith(kBob, QStringLiteral("Bob"))));
    };
    push();
    UserChatView *view = top();
    ASSERT_TRUE(view);
    EXPECT_EQ(texts(view), range(1, 4));
    EXPECT_EQ(viewedFromBob(), 0);
    // repaint() paints at once instead of waiting for the event loop, and settle() then runs the
    // step that the paint has put off.
    view->repaint();
    settle();
    EXPECT_EQ(viewedFromBob(), 2);

    // The rows are set back to unread to show that marking happens once per opening: leaving a
    // screen that has already marked must not commit again, so the count stays 0.
    alertExec("UPDATE ShareHistory SET isViewed = 0");
    stage->screens()->popScreen();
    EXPECT_EQ(viewedFromBob(), 0);
    push();
    ASSERT_TRUE(top());
    // Popped without a paint in between, so the marking is done on leaving. The rows read as
    // viewed before the event loop runs, and the settle below shows that no later step disturbs
    // them.
    stage->screens()->popScreen();
    EXPECT_EQ(viewedFromBob(), 2);
    settle();
    EXPECT_EQ(viewedFromBob(), 2);
}

TEST_F(UserChatViewTest, GroupOpeningShowsTheStoredTitleAndTellsTheNativeSide)
{
    // The stored title and picture differ from the placeholder words the group is opened with, so
    // finding them on screen proves that the database row was read.
    addGroup(QStringLiteral("Team"), QStringLiteral("team.jpg"));
    addMember(true);
    writeFile(externalMedia("team.jpg"), png(Qt::red));
    addGroupRow("TEXT");
    UserChatView *view = open(groupChat());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->titleLabel()->text(), "Team");
    EXPECT_EQ(view->subtitleLabel()->text(), "Tap to see group info");
    EXPECT_EQ(view->chatData().Action, "Team");
    EXPECT_EQ(view->chatData().Option, "team.jpg");
    // The stack entry keeps what was written back.
    EXPECT_EQ(view->data().value<OptionDataClass>().Action, "Team");
    EXPECT_EQ(view->headerPictureSource(), externalMedia("team.jpg"));
    // The lists are compared whole and in order: one clearing for each kind of group notice, then
    // a single table update carrying the group number after the caret.
    EXPECT_EQ(nativeCalls("clearNotification"),
        (QStringList { "NEW_USER_ADDED_TO_GROUP", "GROUP_MESSAGE" }));
    EXPECT_EQ(callsTo("GCM", "GroupMessage"), QStringList { "UPDATE_GROUP_TABLE^4242" });
    EXPECT_TRUE(view->userIsActiveStatus());
    EXPECT_TRUE(view->findChild<QWidget *>("btnAttach")->isVisible());
    EXPECT_EQ(texts(view), QStringList { "m1" });
}

TEST_F(UserChatViewTest, GroupWithoutStoredRowShowsNoTitleAndTheGroupIcon)
{
    // There is a membership row but no group row. The member is inactive as well, so the same
    // opening also covers the read-only state of a group.
    addMember(false);
    UserChatView *view = open(groupChat());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->titleLabel()->text(), "");
    EXPECT_EQ(centre(view->headerPicture()), centre(model.groupIcon()));
    // A later opening asks again.
    EXPECT_EQ(view->chatData().Action, "GET_GROUP_INFO");
    EXPECT_FALSE(view->userIsActiveStatus());
    EXPECT_FALSE(view->findChild<QWidget *>("btnAttach")->isVisible());
    EXPECT_FALSE(view->findChild<QWidget *>("messageArea")->isEnabled());
}

// --- The bus ---

TEST_F(UserChatViewTest, BusAnswersAreHandledInTableOrder)
{
    // The contact stays for all cases, as only the messages are rewritten between them. Cases that
    // need an active partner rely on it.
    addContact(QStringLiteral("Bobby"), 1);
    struct Case
    {
        const char *label;
        // Runs straight after opening, with no settling afterwards, so it can also check what must
        // happen at once or must not have happened yet.
        std::function<void(UserChatViewTest &, UserChatView *)> act;
        // Runs after the deferred steps. Cases that leave the chat must not use the view pointer
        // here, since their screen may be gone; they check the active screen's name or nothing.
        std::function<void(UserChatViewTest &, UserChatView *)> check;
    };
    const QList<Case> cases {
        { "friend takes the name",
            [](UserChatViewTest &, UserChatView *) { send("USER_IS_FRIEND", "Rob"); },
            [](UserChatViewTest &, UserChatView *v) {
                EXPECT_EQ(v->titleLabel()->text(), "Rob");
                EXPECT_TRUE(v->userIsActiveStatus());
            } },
        { "not a friend disables",
            [](UserChatViewTest &, UserChatView *) { send("USER_IS_NOT_FRIEND", "Rob"); },
            [](UserChatViewTest &, UserChatView *v) {
                EXPECT_EQ(v->titleLabel()->text(), "Rob");
                EXPECT_FALSE(v->userIsActiveStatus());
                EXPECT_FALSE(v->findChild<QWidget *>("btnAttach")->isVisible());
            } },
        { "navigate back pops after a layout pass",
            [](UserChatViewTest &t, UserChatView *) {
                // The screen is still on top right after the event, since this kind of back waits
                // for a layout pass. BACK_CLICKED below pops before the broadcast returns.
                send("NAVIGATE_BACK", "CONTACT_REMOVED");
                EXPECT_EQ(t.activeName(), "UserChatView");
            },
            [](UserChatViewTest &t, UserChatView *) { EXPECT_EQ(t.activeName(), "Homescreen"); } },
        { "back pops at once",
            [](UserChatViewTest &t, UserChatView *) {
                send("BACK_CLICKED", "NOTE_EDIT");
                EXPECT_EQ(t.activeName(), "Homescreen");
            },
            [](UserChatViewTest &, UserChatView *) {} },
        { "rows written are appended",
            [](UserChatViewTest &t, UserChatView *) {
                t.addMessage(kBob);
                send("REFRESH_DATA", "ITEM_DELETED_UPDATED");
            },
            [](UserChatViewTest &, UserChatView *v) { EXPECT_EQ(v->dsplyChatArr().size(), 3); } },
        { "refresh of another mode is not this screen's",
            [](UserChatViewTest &t, UserChatView *) {
                // The row is really in the database, so a list that stays at two shows that the
                // event was ignored and not that there was nothing to read.
                t.addMessage(kBob);
                send("REFRESH_DATA", "SOMETHING_ELSE");
            },
            [](UserChatViewTest &, UserChatView *v) { EXPECT_EQ(v->dsplyChatArr().size(), 2); } },
        { "a history answer of another mode is ignored",
            [](UserChatViewTest &, UserChatView *) {
                OptionDataClass d;
                d.Action = "GET_CHAT_HISTORY";
                d.Mode = "PHONEBOOK";
                d.resultArr = { QVariantMap { { "rowid", 99 }, { "NoteTitle", "x" } } };
                TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, d);
            },
            [](UserChatViewTest &, UserChatView *v) { EXPECT_EQ(v->dsplyChatArr().size(), 2); } },
        { "refresh answer appends after the last row",
            [](UserChatViewTest &, UserChatView *) {
                OptionDataClass d;
                d.Action = "REFRESH_CHAT_HISTORY";
                d.Mode = "CONTACTS";
                // The answer overlaps what is shown. The row with rowid 1 does not lie beyond the
                // last shown one and is dropped, while 500 does and is appended, so "old" must not
                // appear.
                d.resultArr = { QVariantMap { { "rowid", 1 }, { "NoteTitle", "old" } },
                    QVariantMap { { "rowid", 500 }, { "NoteTitle", "new" } } };
                TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, d);
            },
            [](UserChatViewTest &, UserChatView *v) {
                EXPECT_EQ(texts(v), (QStringList { "m1", "m2", "new" }));
            } },
        { "an option word goes to the actions after the focus is cleared",
            [](UserChatViewTest &, UserChatView *v) {
                // The input gets the focus first, so that its loss can be seen before the option's
                // action opens the profile.
                v->findChild<QPlainTextEdit *>("txtMessage")->setFocus();
                send("OPTION_CLICKED", "NOTE_EDIT", "View_Profile");
                EXPECT_FALSE(v->findChild<QPlainTextEdit *>("txtMessage")->hasFocus());
            },
            [](UserChatViewTest &t, UserChatView *) { EXPECT_EQ(t.activeName(), "ProfileView"); } },
        { "back in selection mode only leaves selection mode",
            [](UserChatViewTest &t, UserChatView *v) {
                // Selection mode lives in two places, the model's flag and the screen's view
                // state. Tests set both, since the state alone does not stand for the mode that
                // the rest of the application sees.
                t.model.isChatSelectionModeOn = true;
                v->setChatSelectionOn();
                send("BACK_CLICKED", "NOTE_EDIT");
            },
            [](UserChatViewTest &t, UserChatView *v) {
                EXPECT_EQ(t.activeName(), "UserChatView");
                EXPECT_EQ(v->viewState(), "chatSelectionOff");
                EXPECT_TRUE(t.toasts().contains("Selection Mode Off"));
            } },
        { "a cleared conversation with a buddy reads the newest page again",
            [](UserChatViewTest &t, UserChatView *) {
                // The row is removed behind the screen's back. Only a new read of the database can
                // then give a list with m2 alone.
                t.alertExec("DELETE FROM ShareHistory WHERE NoteTitle = 'm1'");
                send("REFRESH_DATA", "CONVERSATION_CLEARED");
            },
            [](UserChatViewTest &, UserChatView *v) {
                EXPECT_EQ(texts(v), QStringList { "m2" });
            } },
        { "a deleted shared note asks before downloading",
            [](UserChatViewTest &, UserChatView *) {
                send("DOWNLOAD_DELETED_SHARED_NOTE", "START_SHARE_DOWNLOAD");
            },
            [](UserChatViewTest &t, UserChatView *) {
                EXPECT_EQ(t.model.topPopupName(), "AlertPopup");
            } },
        { "an attachment redraws the media bubbles first",
            [](UserChatViewTest &t, UserChatView *) {
                // The listener counts the redraw requests. Expecting exactly one also rules out
                // that the media bubbles are told twice.
                t.model.addEventListener(QStringLiteral("RefreshChatMedia"), &t.mediaOwner,
                    [&t](const AppModelEvent &) { ++t.mediaRefreshes; });
                OptionDataClass d;
                d.Action = "SHOW_ATTACHMENT_ITEM";
                d.Mode = "VOICE";
                d.FileName = "none.m4a";
                TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, d);
            },
            [](UserChatViewTest &t, UserChatView *) { EXPECT_EQ(t.mediaRefreshes, 1); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The counter goes back to 0 with the rows deleted, so each case starts with m1 and m2 and
        // can name them in its checks.
        nextRow = 0;
        alertExec("DELETE FROM ShareHistory");
        addMessages(2);
        UserChatView *view = open(chatWith(kBob, QStringLiteral("Bob")));
        ASSERT_TRUE(view);
        c.act(*this, view);
        settle();
        // After a case that left the chat there is no chat on top, and the old pointer is passed
        // only to fill the parameter.
        c.check(*this, top() ? top() : view);
        model.clearPopups();
        // Some cases leave the chat open or put another screen over it. Unwinding to the home
        // screen keeps one case's listeners from answering the next case's events.
        while (activeName() != "Homescreen")
            stage->screens()->popScreen();
        settle();
    }
}

TEST_F(UserChatViewTest, SendButtonSendsTheTypedTextAfterItsRowIsShownLast)
{
    addContact(QStringLiteral("Bobby"), 1);
    addMessages(3);
    // Set before opening, because a message is handed to the native side only with a connection;
    // SetUp leaves both flags false.
    model.bWIFIConnected = true;
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bobby")));
    ASSERT_TRUE(view);
    auto *input = view->findChild<QPlainTextEdit *>("txtMessage");
    ASSERT_TRUE(input);
    // The spaces at both ends are there to be trimmed. The shown row and the sent text must both
    // read "see you at 9".
    QTest::keyClicks(input, QStringLiteral("  see you at 9  "));
    QTest::mouseClick(view->findChild<QPushButton *>("btnSend"), Qt::LeftButton);
    // Checked without settling: the input is emptied and the new row is in the list before the
    // click returns.
    EXPECT_EQ(input->toPlainText(), "");
    EXPECT_EQ(texts(view), (QStringList { "m1", "m2", "m3", "see you at 9" }));
    const QStringList sent = callsTo("GCM", "SendMessage");
    ASSERT_EQ(sent.size(), 1);
    // section() counts from 0, so 5 is the sixth field of the caret-separated call.
    EXPECT_EQ(sent.first().section('^', 5, 5), "see you at 9");
}

// Unfriended by the open partner: nothing goes to them, and the next send
// says why rather than leaving a dead input.
TEST_F(UserChatViewTest, PartnerWhoUnfriendsWhileOpenGetsNoSendAndTheSendSaysWhy)
{
    addContact(QStringLiteral("Bobby"), 1);
    addMessages(2);
    model.bWIFIConnected = true;
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bobby")));
    ASSERT_TRUE(view);
    auto *input = view->findChild<QPlainTextEdit *>("txtMessage");
    auto *sendButton = view->findChild<QPushButton *>("btnSend");
    ASSERT_TRUE(input && sendButton);
    ASSERT_TRUE(view->findChild<QWidget *>("btnAttach")->isVisible());
    // The database changes before the notice goes out, so a status read prompted by the notice
    // finds 2 and not the old 1.
    alertExec("UPDATE TOVRAContacts SET Status = 2");
    bridge.notify("GCM", "RETRIEVE_NOTE", "REFRESH_CONTACT_UNFRIEND^" + kBob);
    settle();
    EXPECT_FALSE(view->userIsActiveStatus());
    EXPECT_FALSE(view->findChild<QWidget *>("btnAttach")->isVisible());
    // A chat opened with an unfriended contact has its message area disabled. One that loses the
    // friend while open keeps input and button enabled, since the click is what brings up the
    // explanation.
    ASSERT_TRUE(input->isEnabled() && sendButton->isEnabled());
    QTest::keyClicks(input, QStringLiteral("still there?"));
    QTest::mouseClick(sendButton, Qt::LeftButton);
    EXPECT_TRUE(toasts().contains("\nPlease add the user as a friend to send a message...\n"))
        << toasts().join(u'|').toStdString();
    // Besides the native call, the row must be missing from the list too, or the user would see a
    // message that went nowhere.
    EXPECT_TRUE(callsTo("GCM", "SendMessage").isEmpty());
    EXPECT_EQ(texts(view), (QStringList { "m1", "m2" }));
}

// On the smallest phone Send is a finger's target, and a tap at its edge,
// off its text, sends once.
TEST_F(UserChatViewTest, SendIsAFingersTargetAtLowAndATapAtItsEdgeSends)
{
    // Replaces the stage SetUp built, so this has to come before the screen is opened.
    showStage("phone-low");
    addContact(QStringLiteral("Bobby"), 1);
    addMessages(1);
    model.bWIFIConnected = true;
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bobby")));
    ASSERT_TRUE(view);
    auto *send = view->findChild<QPushButton *>("btnSend");
    ASSERT_TRUE(send);
    EXPECT_TRUE(FingerTarget::isAFingersTarget(send));
    QTest::keyClicks(view->findChild<QPlainTextEdit *>("txtMessage"), QStringLiteral("at 9"));
    // One click must come from the tap, and the single native call below shows that the edge and
    // the text do not both send.
    EXPECT_EQ(FingerTarget::clicksOffTheContent(send), 1);
    EXPECT_EQ(callsTo("GCM", "SendMessage").size(), 1);
    EXPECT_EQ(texts(view), (QStringList { "m1", "at 9" }));
}

// On every phone "Send" stands clear of its button's edges.
TEST_F(UserChatViewTest, SendsTextHasRoomInsideItsButtonOnEveryPhone)
{
    for (const char *profile :
        { "phone-low", "tablet-medium", "phone-high", "phone-very-high", "phone-very-very-high" }) {
        SCOPED_TRACE(profile);
        // Each profile gets its own stage, and the chat is opened anew on it because the previous
        // view went with the old stage.
        showStage(profile);
        UserChatView *view = open(chatWith(kBob, QStringLiteral("Bobby")));
        ASSERT_TRUE(view);
        auto *send = view->findChild<QPushButton *>("btnSend");
        ASSERT_TRUE(send);
        // Measured with the button's own font, which may differ between profiles. Eight pixels in
        // all are asked for, the sum of both sides.
        const int text = send->fontMetrics().horizontalAdvance(send->text());
        // The fixed width reaches the geometry with the next layout pass,
        // which a busy machine may not have run yet.
        (void)QTest::qWaitFor([&] { return send->width() - text >= 8; }, 2000);
        EXPECT_GE(send->width() - text, 8) << send->width() << " wide for " << text;
    }
}

TEST_F(UserChatViewTest, ErrorOnTheBusOpensTheErrorDialog)
{
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bob")));
    ASSERT_TRUE(view);
    // The error travels on its own event type with its own data class, not as an option object.
    // The dialog is looked for without settling, so it has to open during the broadcast.
    ErrorDataClass error;
    error.strErrorMsg = QStringLiteral("disk full");
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, error);
    auto *popup = qobject_cast<ErrorPopup *>(model.topPopup());
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->errorMessage(), "disk full");
}

// --- Bubbles ---

TEST_F(UserChatViewTest, EachRowGetsTheBubbleOfItsKind)
{
    struct Case
    {
        bool group;
        const char *kind;
        const char *bubble;
        // The kind the row must have afterwards. bubbleFor() may rewrite the row it is given: a
        // group's "FILES" becomes "FILE", while the same word in a one-to-one chat is left as it
        // is.
        const char *rowKind;
    };
    const QList<Case> cases {
        { true, "PICTURE", "GroupMediaRenderer", "PICTURE" },
        { true, "VIDEO", "GroupMediaRenderer", "VIDEO" },
        { true, "VOICE", "AudioFileChatRenderer", "VOICE" },
        { true, "FILE", "AudioFileChatRenderer", "FILE" },
        { true, "FILES", "AudioFileChatRenderer", "FILE" },
        { true, "TEXT", "GroupChatRenderer", "TEXT" },
        { true, "INFO", "GroupChatRenderer", "INFO" },
        { true, "NOTE", "GroupChatRenderer", "NOTE" },
        { false, "PICTURE", "MediaChatRenderer", "PICTURE" },
        { false, "VIDEO", "MediaChatRenderer", "VIDEO" },
        { false, "VOICE", "AudioFileChatRenderer", "VOICE" },
        { false, "FILE", "AudioFileChatRenderer", "FILE" },
        // Only a group's "FILES" is taken as a file.
        { false, "FILES", "ChatRenderer", "FILES" },
        { false, "MESSAGE", "ChatRenderer", "MESSAGE" },
        { false, "NOTE", "ChatRenderer", "NOTE" },
        { false, "CONTACT_REQUEST_MESSAGE", "ChatRenderer", "CONTACT_REQUEST_MESSAGE" },
    };
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bob")));
    ASSERT_TRUE(view);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.group ? "group " : "one-to-one ") + c.kind);
        QVariantMap row { { "NotificationType", c.kind }, { "rowid", 1 } };
        // The test owns the bubble although the view is passed in too. Deleting a widget takes it
        // out of its parent, so each one is gone before the next case starts.
        std::unique_ptr<ChatBubble> bubble(UserChatView::bubbleFor(row, c.group, view));
        ASSERT_TRUE(bubble);
        // Compares the exact class name. A cast would also accept a subclass and could miss a
        // wrong choice between related bubbles.
        EXPECT_STREQ(bubble->metaObject()->className(), c.bubble);
        EXPECT_EQ(row["NotificationType"], c.rowKind);
    }
}

TEST_F(UserChatViewTest, ShownGroupFilesRowReadsFileAndItsBubbleIsTheFileOne)
{
    addGroup(QStringLiteral("Team"), QString());
    addGroupRow("FILES");
    addGroupRow("TEXT");
    UserChatView *view = open(groupChat(QStringLiteral("Team"), QString()));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->bubbles().size(), 2);
    // The rewritten kind must be in the list the screen keeps, not just in a copy used to choose
    // the bubble.
    EXPECT_EQ(view->dsplyChatArr().first()["NotificationType"], "FILE");
    EXPECT_TRUE(qobject_cast<AudioFileChatRenderer *>(view->bubbles().first()));
    EXPECT_TRUE(qobject_cast<GroupChatRenderer *>(view->bubbles().last()));
    // The bubble's parent is the list widget, whose parent is the scroll area's viewport; a bubble
    // placed elsewhere would not scroll.
    EXPECT_EQ(
        view->bubbles().first()->parentWidget()->parentWidget(), view->chatScroller()->viewport());
}

// Berlin turns its clocks on 29 March and back on 25 October 2026, at 01:00
// UTC: each bubble's time line is the wall clock of its own side of the
// change, in either conversation, rows of both sides on one page.
TEST_F(UserChatViewTest, TimeLinesShowTheZonesClockOnEitherSideOfItsChanges)
{
    // Fixes both the current time and the zone. Noon UTC on 25 October makes the three October
    // rows today's, shown as "at ...", while the March rows carry their date.
    const ScopedClock clock(
        QDateTime(QDate(2026, 10, 25), QTime(12, 0), QTimeZone::utc()), "Europe/Berlin");
    const struct
    {
        // Berlin is one hour ahead of UTC in winter and two in summer. 00:59:59 on 29 March gives
        // 1:59 and one second later gives 3:00. On 25 October 00:30 gives 2:30 in summer time, and
        // 01:30 gives 2:30 again in winter time. Applying today's offset to all rows would get
        // some of them wrong.
        const char *sharedOn; // UTC, oldest first
        const char *timeLine;
    } rows[] = {
        { "2026-03-29 00:59:59", "Sun Mar 29, 1:59 am" },
        { "2026-03-29 01:00:00", "Sun Mar 29, 3:00 am" },
        { "2026-10-25 00:30:00", "at 2:30 am" },
        { "2026-10-25 01:30:00", "at 2:30 am" },
        { "2026-10-25 02:30:00", "at 3:30 am" },
    };
    addGroup(QStringLiteral("Team"), QString());
    for (const auto &r : rows) {
        // The same times go into both conversations. Each update names its row through the counter
        // as it stands, so it must follow its insert directly: s1 is followed by g2, not g1.
        addMessage(kBob);
        alertExec("UPDATE ShareHistory SET SharedOn = ? WHERE ShareHistoryID = ?",
            { QString::fromLatin1(r.sharedOn), QStringLiteral("s%1").arg(nextRow) });
        addGroupRow("TEXT");
        alertExec("UPDATE GRP_4242 SET SharedOn = ? WHERE GMID = ?",
            { QString::fromLatin1(r.sharedOn), QStringLiteral("g%1").arg(nextRow) });
    }
    QStringList want;
    for (const auto &r : rows)
        want << QString::fromLatin1(r.timeLine);
    for (const bool group : { false, true }) {
        SCOPED_TRACE(group ? "group" : "one-to-one");
        UserChatView *view = open(group ? groupChat(QStringLiteral("Team"), QString())
                                        : chatWith(kBob, QStringLiteral("Bob")));
        ASSERT_TRUE(view);
        QStringList shown;
        for (ChatBubble *bubble : view->bubbles()) {
            const auto *text = qobject_cast<ChatTextBubble *>(bubble);
            ASSERT_TRUE(text);
            // A bubble may break its time over several lines; joining them makes the check
            // independent of where the break falls.
            shown << text->timeLines().join(u' ');
        }
        EXPECT_EQ(shown, want);
        stage->screens()->popScreen();
        settle();
    }
}

TEST_F(UserChatViewTest, RowsToOneselfAndDeletedRowsNeverAppear)
{
    addMessage(kBob);
    // Of the four rows, m2 goes from Ann to herself and m3 has its deleted flag set. Both are
    // stored under Bob's conversation, so leaving them out is the query's or the screen's work,
    // not a lack of data.
    addMessage(kMe, "MESSAGE", 0, kMe);
    addMessage(kBob, "MESSAGE", 1);
    addMessage(kMe);
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bob")));
    ASSERT_TRUE(view);
    EXPECT_EQ(texts(view), (QStringList { "m1", "m4" }));
}

// --- Paging ---

TEST_F(UserChatViewTest, SixtyRowsPageTwentyFiveTwentyFiveTen)
{
    addMessages(60);
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bob")));
    ASSERT_TRUE(view);
    // A page is 25 rows taken from the newest end: m36 to m60 first, then m11 to m35, and at last
    // the ten rows m1 to m10.
    EXPECT_EQ(texts(view), range(36, 60));
    EXPECT_EQ(view->count(), 0);
    view->pullPastTop();
    settle();
    EXPECT_EQ(texts(view), range(11, 60));
    EXPECT_EQ(view->count(), 25);
    EXPECT_FALSE(model.loadingMoreData);
    // The row that was at the top stays in view, below the new rows' last
    // 60 pixels.
    QScrollBar *bar = view->chatScroller()->verticalScrollBar();
    // Index 25 is the row that was first before the pull, now behind 25 new ones. Its place
    // relative to the scroll position should be about 60, and the tolerance of 10 leaves room for
    // rounding.
    EXPECT_NEAR(view->bubbles().at(25)->y() - bar->value(), 60, 10);
    view->pullPastTop();
    settle();
    EXPECT_EQ(texts(view), range(1, 60));
    EXPECT_EQ(view->count(), 50);
    // Past the oldest row: nothing comes, and the next pull asks again.
    view->pullPastTop();
    EXPECT_FALSE(view->isBusyShown());
    settle();
    EXPECT_FALSE(model.loadingMoreData);
    // count() goes up by 25 for a pull that finds nothing as well: 50, 75, 100. It counts the
    // pages asked for, not the rows received, so the 60 bubbles must be checked separately.
    EXPECT_EQ(view->count(), 75);
    view->pullPastTop();
    settle();
    EXPECT_EQ(view->count(), 100);
    EXPECT_EQ(view->bubbles().size(), 60);
}

// Counts the moves and resizes of the widgets it watches.
class GeometryCount : public QObject
{
public:
    int moves = 0;
    int resizes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only counts. Returning false lets each event go on to its bubble, which would otherwise
        // not take part in the layout being measured.
        if (event->type() == QEvent::Move)
            ++moves;
        else if (event->type() == QEvent::Resize)
            ++resizes;
        return false;
    }
};

TEST_F(UserChatViewTest, APageComesInOneLayoutOfTheListAndEveryBubbleGetsItsHeight)
{
    addMessages(60);
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bob")));
    ASSERT_TRUE(view);
    const QList<ChatBubble *> shown = view->bubbles();
    ASSERT_EQ(shown.size(), 25);
    // Lives on the stack and goes before the bubbles do; Qt drops a destroyed filter object from
    // the objects that it watched.
    GeometryCount count;
    // Only the 25 bubbles already shown are watched, since the new ones have to move and resize in
    // any case.
    for (ChatBubble *b : shown)
        b->installEventFilter(&count);
    view->pullPastTop();
    settle();
    ASSERT_EQ(view->bubbles().size(), 50);
    // The list is laid out once for the page, then once more at its new
    // height: not once for each bubble put in front.
    EXPECT_LE(count.moves, 2 * 25);
    // Two layouts of 25 bubbles make at most 50 events. A layout for each of the 25 inserted
    // bubbles could make 25 times 25, or 625 moves.
    EXPECT_LE(count.resizes, 2 * 25);

    // One column, oldest first, each bubble as high as its row needs at the
    // list's width.
    const QList<ChatBubble *> all = view->bubbles();
    const int width = view->chatScroller()->viewport()->width();
    for (int i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i]->width(), width);
        EXPECT_EQ(all[i]->height(), all[i]->heightForWidth(width));
        if (i > 0) {
            // QRect::bottom() is the last row inside the rectangle, y + height - 1. Adding 1 gives
            // the first free pixel and 4 the gap between bubbles.
            EXPECT_EQ(all[i]->y(), all[i - 1]->geometry().bottom() + 1 + 4);
        }
    }
}

TEST_F(UserChatViewTest, OlderPageHoldsExactlyTheNextOlderRowsAfterRefreshesDeletesAndClear)
{
    addMessages(60);
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bob")));
    ASSERT_TRUE(view);
    // Five new rows arrive: they do not move the page below the oldest row.
    for (int i = 0; i < 5; ++i) {
        addMessage(kBob);
        send("REFRESH_DATA", "ITEM_DELETED_UPDATED");
    }
    EXPECT_EQ(texts(view), range(36, 65));
    // The page has to start below m36, the oldest row shown. An offset of 25 from the newest row,
    // now m65, would bring m16 to m40 and repeat five rows.
    view->pullPastTop();
    settle();
    EXPECT_EQ(texts(view), range(11, 65));

    // Rows leave the list and the store: the next page starts below the
    // oldest still shown.
    view->removeRows({ 0, 1 });
    // m11 and m12 leave both list and database, while m5 leaves the database only and lies in the
    // page not yet read. The next page is then the nine rows older than m13: m1 to m4 and m6 to
    // m10.
    alertExec("DELETE FROM ShareHistory WHERE NoteTitle IN ('m11', 'm12', 'm5')");
    view->pullPastTop();
    settle();
    QStringList expected = range(1, 4) + range(6, 10) + range(13, 65);
    EXPECT_EQ(texts(view), expected);

    // A clear starts again from the newest page.
    view->clearRows();
    // Clearing also resets the page count. The list stays empty until the newest page is asked for
    // explicitly.
    EXPECT_EQ(view->count(), 0);
    view->reloadFromNewest();
    settle();
    // The database now ends with m65, so the newest 25 are m41 to m65 and the pull after that
    // brings m16 to m40.
    EXPECT_EQ(texts(view), range(41, 65));
    view->pullPastTop();
    settle();
    EXPECT_EQ(texts(view), range(16, 65));
}

// A long pull's rows leave the screen at once when it is cleared or closed,
// and the last copies of them (the screen's and its bubbles') are freed off
// the UI thread.
TEST_F(UserChatViewTest, ALongConversationsRowsLeaveAtOnceAndAreFreedOffTheUiThread)
{
    addContact(QStringLiteral("Bob"), 1);
    addGroup(QStringLiteral("Team"), QString());
    addMessage(kBob);
    addGroupRow("TEXT");
    struct Case
    {
        const char *label;
        bool group;
        // How the rows leave: by a direct clear, by an event, or with the screen itself.
        std::function<void(UserChatViewTest &, UserChatView *)> leave;
        // None: the screen is gone.
        std::optional<QStringList> shownAfter;
    };
    const QList<Case> cases {
        { "cleared", false, [](UserChatViewTest &, UserChatView *v) { v->clearRows(); },
            QStringList {} },
        { "conversation cleared", false,
            [](UserChatViewTest &, UserChatView *) {
                send("REFRESH_DATA", "CONVERSATION_CLEARED");
            },
            QStringList { "m1" } },
        { "group closed", true,
            [](UserChatViewTest &t, UserChatView *) {
                t.stage->screens()->popScreen();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            },
            std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A guarded pointer, because one case destroys the screen. It turns null by itself and so
        // tells whether the screen still exists.
        QPointer<UserChatView> view
            = open(c.group ? groupChat(QStringLiteral("Team"), QString()) : chatWith(kBob, "Bob"));
        ASSERT_TRUE(view);
        ASSERT_EQ(view->dsplyChatArr().size(), 1);
        std::atomic<QThread *> freedOn { nullptr };
        // Fifty rows above the limit from which rows are freed on a helper, so the test keeps
        // working if that limit changes.
        const int pulled = int(ShareDAO::ROWS_FREED_ON_A_HELPER) + 50;
        {
            // As the pages of a long pull bring them, newest first; every
            // fifth a picture, whose bubble keeps a copy of its own.
            const QVariantMap stored = view->dsplyChatArr().first();
            const QVariant probe = FreedOnProbe::marking(&freedOn);
            OptionDataClass answer;
            answer.Action = ShareDAO::GET_CHAT_HISTORY;
            answer.Mode = ShareDAO::CONTACTS;
            // Counts down so that the newest row comes first, from 1000 + pulled to 1001. The ids
            // are unique and rise with the number in the text.
            for (int i = pulled; i > 0; --i) {
                QVariantMap row = stored;
                row.insert("rowid", 1000 + i);
                row.insert(c.group ? "Message" : "NoteTitle", QStringLiteral("p%1").arg(i));
                row.insert("NotificationType", i % 5 ? "MESSAGE" : "PICTURE");
                row.insert("Probe", probe);
                answer.resultArr << row;
            }
            // The row read on opening is removed first, so the list holds the pulled rows and
            // nothing else, as the size checks expect.
            view->clearRows();
            TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, answer);
        }
        settle();
        ASSERT_EQ(view->dsplyChatArr().size(), pulled);
        ASSERT_EQ(view->bubbles().size(), pulled);
        // Nothing may be freed while the rows are shown; a thread recorded already would make the
        // check after leaving meaningless.
        ASSERT_EQ(freedOn.load(), nullptr);

        c.leave(*this, view);
        // Only the case without an expected list destroys the screen; in the other two it must
        // survive and show what the case names.
        ASSERT_EQ(bool(view), c.shownAfter.has_value());
        if (view) {
            EXPECT_EQ(texts(view), *c.shownAfter);
            EXPECT_EQ(view->bubbles().size(), c.shownAfter->size());
        }
        // The freeing happens on another thread at a time of its own, so it is awaited for up to
        // five seconds and only then compared with this thread.
        QTRY_VERIFY_WITH_TIMEOUT(freedOn.load() != nullptr, 5000);
        EXPECT_NE(freedOn.load(), QThread::currentThread());
        // Every bubble that went is gone, and the screen with them.
        if (view && top() == view)
            stage->screens()->popScreen();
        // Runs the deletions the pop has put off. The guarded pointer must be null afterwards, in
        // the cases that kept the screen until now as well.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        EXPECT_FALSE(view);
    }
}

TEST_F(UserChatViewTest, FailedPageRequestClearsBusyAndLoadingFlag)
{
    addMessages(60);
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bob")));
    ASSERT_TRUE(view);
    // With the table gone the next query fails, although the first page was read normally.
    alertExec("DROP TABLE ShareHistory");
    view->pullPastTop();
    EXPECT_FALSE(model.loadingMoreData);
    EXPECT_FALSE(view->isBusyShown());
    EXPECT_TRUE(toasts().filter("ShareDAO Error... ").size() >= 1);
    // A failed page leaves the 25 rows already shown in place; just the busy sign and the loading
    // flag are taken back.
    EXPECT_EQ(view->dsplyChatArr().size(), 25);
    stage->screens()->popScreen();
    settle();

    // The first page failing leaves no busy indicator either.
    view = open(chatWith(kBob, QStringLiteral("Bob")));
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isBusyShown());
    EXPECT_TRUE(view->dsplyChatArr().isEmpty());
}

TEST_F(UserChatViewTest, GroupPagesByRowIdAndALeftScreenLeavesNoPageLoading)
{
    addGroup(QStringLiteral("Team"), QString());
    for (int i = 0; i < 30; ++i)
        addGroupRow("TEXT");
    UserChatView *view = open(groupChat(QStringLiteral("Team"), QString()));
    ASSERT_TRUE(view);
    EXPECT_EQ(texts(view), range(6, 30));
    view->pullPastTop();
    // The rows are already in the list, but the flag stays up until a deferred step. Leaving
    // before that step must clear it too, or the shared model would go on reporting a load.
    EXPECT_TRUE(model.loadingMoreData);
    EXPECT_EQ(texts(view), range(1, 30));
    stage->screens()->popScreen();
    settle();
    EXPECT_FALSE(model.loadingMoreData);
}

TEST_F(UserChatViewTest, WheelUpAtTheTopPullsTheNextPage)
{
    addMessages(60);
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bob")));
    ASSERT_TRUE(view);
    QWidget *viewport = view->chatScroller()->viewport();
    QScrollBar *bar = view->chatScroller()->verticalScrollBar();
    const auto wheelUp = [viewport] {
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        // An angle of 120 is one notch of an ordinary wheel, positive for turning up. The event is
        // sent to the viewport, which is where the scroll area receives wheel input.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        settle();
    };
    // Away from the top a wheel only scrolls.
    ASSERT_GT(bar->value(), 200);
    wheelUp();
    EXPECT_EQ(view->dsplyChatArr().size(), 25);
    bar->setValue(0);
    wheelUp();
    // One page came and not two: 60 rows would mean that the notch had asked twice.
    EXPECT_EQ(view->dsplyChatArr().size(), 50);
}

TEST_F(UserChatViewTest, ScrollingOutsideSelectionModeTellsTheBubbles)
{
    addMessages(60);
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bob")));
    ASSERT_TRUE(view);
    int heard = 0;
    model.addEventListener(
        QStringLiteral("isScrolling"), &mediaOwner, [&heard](const AppModelEvent &) { ++heard; });
    QScrollBar *bar = view->chatScroller()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 20);
    bar->setValue(10);
    EXPECT_EQ(heard, 1);
    // The flag and the view state are switched together. From here the bar still moves but the
    // count must stand still.
    model.isChatSelectionModeOn = true;
    view->setChatSelectionOn();
    bar->setValue(20);
    EXPECT_EQ(heard, 1);
}

TEST_F(UserChatViewTest, SoftKeyboardScrollsToTheEndAndClosingItClearsTheFocus)
{
    addContact(QStringLiteral("Bobby"), 1);
    addMessages(40);
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bobby")));
    ASSERT_TRUE(view);
    // Stands in for a real keyboard covering the lowest third of the stage.
    stage->setSoftKeyboardGeometryForTesting(
        QRect(0, stage->height() * 2 / 3, stage->width(), stage->height() / 3));
    QScrollBar *bar = view->chatScroller()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Moved to the top so that the jump to the end can be seen; the same is done again before the
    // keyboard closes.
    bar->setValue(0);
    auto *input = view->findChild<QPlainTextEdit *>("txtMessage");
    input->setFocus();
    settle();
    ASSERT_TRUE(stage->isSoftKeyboardOpen());
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(0);
    stage->clearKeyboardFocus();
    settle();
    EXPECT_FALSE(input->hasFocus());
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(UserChatViewTest, BackAreaPopsAfterALayoutPassOutsideSelectionMode)
{
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bob")));
    ASSERT_TRUE(view);
    QTest::mouseClick(view->findChild<QPushButton *>("backArea"), Qt::LeftButton);
    // The click alone must not remove the screen, as the pop waits for a layout pass.
    EXPECT_EQ(activeName(), "UserChatView");
    settle();
    EXPECT_EQ(activeName(), "Homescreen");
}

TEST_F(UserChatViewTest, ConversationThatFitsNeverPages)
{
    addMessages(3);
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bob")));
    ASSERT_TRUE(view);
    for (int i = 0; i < 3; ++i)
        view->pullPastTop();
    settle();
    // A list shorter than its viewport asks for no older page. The pull past the oldest row in the
    // sixty-row test, by contrast, raises the count.
    EXPECT_EQ(view->count(), 0);
    EXPECT_FALSE(model.loadingMoreData);
    EXPECT_EQ(texts(view), range(1, 3));
}

TEST_F(UserChatViewTest, MessageWrittenWhileOpenIsAddedAtTheEndAndScrolledTo)
{
    addContact(QStringLiteral("Bobby"), 1);
    addMessages(40);
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bobby")));
    ASSERT_TRUE(view);
    // Written through the data object and not with addMessage(), and no event is sent by the test.
    // The screen has to learn of the row from the write itself.
    NotesDAO().insertShareIntoHistory(
        0, QStringLiteral("hello"), kBob, QStringLiteral("Bobby"), QString(), "MESSAGE");
    settle();
    ASSERT_FALSE(view->dsplyChatArr().isEmpty());
    EXPECT_EQ(view->dsplyChatArr().last()["NoteTitle"], "hello");
    // The first page of 25 plus the new row; nothing is dropped at the other end.
    EXPECT_EQ(view->dsplyChatArr().size(), 26);
    QScrollBar *bar = view->chatScroller()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(UserChatViewTest, CoveredAndUncoveredReadsTheNewestPageWithTheTitleKept)
{
    addContact(QStringLiteral("Bobby"), 1);
    addMessages(30);
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bob")));
    ASSERT_TRUE(view);
    // Brings the count to 25 and the list to all 30 rows, so that the return to the newest page
    // shows in both.
    view->pullPastTop();
    settle();
    GCM *chatWrapper = model.gcmLib;
    stage->screens()->pushScreen([] { return new PlaceholderScreen("ProfileView"); });
    settle();
    EXPECT_FALSE(model.isChatSelectionModeOn);
    // The contact goes: the status answer now has no name.
    alertExec("DELETE FROM TOVRAContacts");
    stage->screens()->popScreen();
    settle();
    // Fetched again and not reused, since the pointer from before need not be the screen now on
    // top.
    view = top();
    ASSERT_TRUE(view);
    EXPECT_NE(model.gcmLib, chatWrapper);
    // The chat was opened as "Bob", and "Bobby" came from the contact row that is now deleted. The
    // title can only have been kept from the first visit.
    EXPECT_EQ(view->titleLabel()->text(), "Bobby");
    EXPECT_EQ(view->count(), 0);
    EXPECT_EQ(texts(view), range(6, 30));
    EXPECT_EQ(view->viewState(), "chatSelectionOff");
}

TEST_F(UserChatViewTest, LeavingRemovesEveryListener)
{
    addMessages(2);
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bob")));
    ASSERT_TRUE(view);
    GCM *wrapper = model.gcmLib;
    // The screen is left in selection mode on purpose, so that the flag in the shared model has
    // something to be cleared from.
    view->setChatSelectionOn();
    model.isChatSelectionModeOn = true;
    stage->screens()->popScreen();
    EXPECT_FALSE(model.isChatSelectionModeOn);
    EXPECT_FALSE(wrapper->hasEventListener(GCMEvent::RETRIEVE));
    // Nothing of the left screen answers the bus any more.
    const int shown = int(view->dsplyChatArr().size());
    addMessage(kBob);
    send("REFRESH_DATA", "ITEM_DELETED_UPDATED");
    ErrorDataClass error;
    error.strErrorMsg = QStringLiteral("late");
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, error);
    EXPECT_EQ(view->dsplyChatArr().size(), shown);
    EXPECT_FALSE(model.hasPopups());
}

// --- Selection state ---

TEST_F(UserChatViewTest, ViewStatesSwapTheHeaderAndTheAttachButtonFollowsTheStatus)
{
    addContact(QStringLiteral("Bobby"), 1);
    UserChatView *view = open(chatWith(kBob, QStringLiteral("Bob")));
    ASSERT_TRUE(view);
    // isVisible() is true only if the parents are visible too, so a button inside a hidden header
    // part counts as hidden.
    const auto shown
        = [view](const char *name) { return view->findChild<QWidget *>(name)->isVisible(); };
    EXPECT_TRUE(shown("profileArea"));
    EXPECT_TRUE(shown("btnAttach"));
    EXPECT_FALSE(shown("btnCopy") || shown("btnDelete") || shown("btnForward"));
    // A pixel near the corner shows the background, clear of labels and buttons.
    const QColor off = view->findChild<QWidget *>("header")->grab().toImage().pixelColor(1, 1);
    EXPECT_EQ(off, QColor(0x0094A7));

    view->setChatSelectionOn();
    EXPECT_EQ(view->viewState(), "chatSelectionOn");
    EXPECT_TRUE(view->isSelectionModeOn());
    EXPECT_TRUE(shown("btnCopy") && shown("btnDelete") && shown("btnForward"));
    EXPECT_FALSE(shown("profileArea") || shown("btnAttach"));
    EXPECT_EQ(
        view->findChild<QWidget *>("header")->grab().toImage().pixelColor(1, 1), QColor(0x07C4D0));
    view->setCopyButtonShown(false);
    EXPECT_FALSE(shown("btnCopy"));

    // Unfriended meanwhile: leaving selection mode keeps the attach hidden.
    view->setUserActiveStatus(false);
    model.isChatSelectionModeOn = true;
    view->setSelectionStateOff();
    EXPECT_FALSE(model.isChatSelectionModeOn);
    EXPECT_TRUE(shown("profileArea"));
    EXPECT_FALSE(shown("btnAttach"));
    EXPECT_FALSE(shown("btnCopy"));
}

// --- Header picture and wallpaper ---

TEST_F(UserChatViewTest, HeaderPictureRuleCases)
{
    writeFile(externalMedia("own.jpg"), png(Qt::red));
    // The case asks for "cached.jpg", and the file exists only with the "temp_" prefix, so finding
    // yellow proves the second lookup.
    writeFile(externalMedia("temp_cached.jpg"), png(Qt::yellow));
    // The space in "server pic.jpg" must arrive encoded as %20, since the server has the picture
    // under that path only.
    server.serveFile(
        QString::fromLatin1(kGroupPicPath) + "server%20pic.jpg", "image/png", png(Qt::blue, 12));
    writeFile(QDir(MediaFolder::thumbnailFolder()).filePath("bob.jpg"), png(Qt::magenta));
    const QRgb groupIcon = centre(model.groupIcon());
    const QRgb userPic = centre(CardIconModel::getInstance().getIcon("User_Pic"));
    // The cases tell the two defaults apart.
    ASSERT_NE(groupIcon, userPic);
    struct Case
    {
        const char *label;
        OptionDataClass data;
        bool online;
        QRgb shown;
    };
    const QList<Case> cases {
        { "group file", groupChat("Team", "own.jpg"), false, QColor(Qt::red).rgb() },
        { "group temp_ file", groupChat("Team", "cached.jpg"), false, QColor(Qt::yellow).rgb() },
        { "no name", groupChat("Team", ""), true, groupIcon },
        { "offline", groupChat("Team", "server pic.jpg"), false, groupIcon },
        { "server", groupChat("Team", "server pic.jpg"), true, QColor(Qt::blue).rgb() },
        { "unsafe name", groupChat("Team", "../x.jpg"), true, groupIcon },
        { "buddy thumbnail", chatWith(kBob, "Bob"), false, QColor(Qt::magenta).rgb() },
        { "no thumbnail", chatWith("cy@example.org", "Cy"), false, userPic },
        { "unsafe local part", chatWith("../bob@example.org", "Bob"), false, userPic },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        model.bWIFIConnected = c.online;
        UserChatView *view = open(c.data);
        ASSERT_TRUE(view);
        (void)QTest::qWaitFor([&] { return centre(view->headerPicture()) == c.shown; }, 3000);
        EXPECT_EQ(centre(view->headerPicture()), c.shown);
        stage->screens()->popScreen();
        settle();
    }
    // Over all cases there is exactly one request. The empty name, the offline case and the name
    // with a parent step must therefore end at the default icon without asking the server.
    EXPECT_EQ(server.requested().filter(QString::fromLatin1(kGroupPicPath)),
        QStringList { QString::fromLatin1(kGroupPicPath) + "server%20pic.jpg" });
}

TEST_F(UserChatViewTest, WallpaperComesFromTheMediaFolderExternalFirst)
{
    const QString internal = StorageLocations::internalMediaFolder();
    writeFile(QDir(internal).filePath("inner.jpg"), png(Qt::cyan));
    // both.jpg lies in both folders, which makes the order of the lookup visible; inner.jpg is
    // only in the internal one and shows the fallback.
    writeFile(externalMedia("both.jpg"), png(Qt::red));
    writeFile(QDir(internal).filePath("both.jpg"), png(Qt::cyan));
    struct Case
    {
        const char *name;
        QString path;
    };
    const QList<Case> cases {
        { "", "" },
        { "inner.jpg", QDir(internal).filePath("inner.jpg") },
        { "both.jpg", externalMedia("both.jpg") },
        { "missing.jpg", "" },
        { "../both.jpg", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The name is read when the screen opens, so it is set first and the screen is opened
        // again for each case.
        model.userWallpaperFileName = QString::fromLatin1(c.name);
        UserChatView *view = open(chatWith(kBob, "Bob"));
        ASSERT_TRUE(view);
        EXPECT_EQ(view->wallpaperPath(), c.path);
        // Without a path the wallpaper widget must be hidden and not just left empty. That covers
        // no name, an absent file and a name that steps out of the folder.
        EXPECT_EQ(view->findChild<QWidget *>("imgWallpaper")->isVisible(), !c.path.isEmpty());
        stage->screens()->popScreen();
        settle();
    }
}

} // namespace
