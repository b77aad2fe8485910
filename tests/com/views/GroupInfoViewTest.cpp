/*
 * Drives the group info screen from outside and checks it through what it shows, what it writes to
 * the alert database and which calls reach the native bridge. The fixture puts a home screen and a
 * chat screen on a stage, and open() pushes the info screen over them with a record for one group.
 * Tests then act by clicking, by broadcasting on the app-wide event bus, or by feeding bridge
 * answers in through reply(), push() and pick(). The model, the bus and the GCM wrapper are shared
 * by all tests, so SetUp() fills them before any screen exists and TearDown() destroys the screens
 * before it empties them. The recorded bridge calls are cleared after each opening, so the call
 * lists hold what a test itself caused.
 */
#include "com/views/GroupInfoView.h"

#include "bitmap/BitmapData.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/popups/GCM_Share/TakeMorePopup.h"
#include "com/components/popups/InputPopup.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/group/AddUserToGroupPopup.h"
#include "com/components/renderers/GroupChat/GroupHeaderRenderer.h"
#include "com/components/renderers/GroupChat/GroupUserRenderer.h"
#include "com/model/PictureServer.h"
#include "com/model/ResolutionManager.h"
#include "com/pdf/encoding/JPEGEncoder.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "storage/StorageLocations.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinters.h"
#include "support/SocialDbFixture.h"
#include "support/WholeText.h"
#include "ui/ListRenderer.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

const QString kMe = QStringLiteral("ann@example.org");
const QString kBob = QStringLiteral("bob@example.org");
const QString kCy = QStringLiteral("cy@example.org");
// Helpers below repeat this id as a literal, in the table name GRP_4242 and in the WHERE clause of
// lastMessage(). Changing it here means changing those and the expected command texts too.
const QString kGroup = QStringLiteral("4242");
// The members' join time as stored, which is UTC. The screen shows it in local time, so
// expectations go through localAdded() instead of using this text.
const QString kAddedUtc = QStringLiteral("2026-03-01 09:15:00");
// Serves two ends: tests put pictures on the loopback server under this path, and
// groupPictureRequests() uses it to pick group pictures out of the request log.
const char *kGroupPicPath = "/gcm_server_php/TovraGroupsProfilePic/";

// One GroupUser row to insert. Tests fill it by position as id, name, address, admin flag, and
// leaving the last out gives an ordinary member.
struct Member
{
    QString userId;
    QString name;
    QString email;
    bool admin = false;
};

// PNG is lossless, so the colour painted here comes back exactly when centre() reads the shown
// picture. A JPEG could shift it and break the equality checks.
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

// Makes the parent folder first, since opening a file for writing does not create folders. The
// file is flushed and closed when the local QFile goes out of scope, so a screen opened afterwards
// reads all the bytes.
void writeFile(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Tests use two kinds of name in this folder: a picture name with "temp_" before it is the cached
// or freshly picked copy, and the bare name is a stored picture. The picture rule treats them
// differently when offline.
QString externalMedia(const QString &name)
{
    return QDir(StorageLocations::externalMediaFolder()).filePath(name);
}

// A null image gives 0, which has no alpha. The colours the tests expect from QColor::rgb() have
// full alpha, so a missing picture cannot pass for one of them.
QRgb centre(const QImage &image)
{
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

// Works out the expected text in the time zone of the machine running the test. At UTC+2 the
// stored 09:15 becomes 11:15, and close to midnight the day could change as well, so the whole
// date and time is converted.
QString localAdded()
{
    const QDateTime parsed
        = QDateTime::fromString(kAddedUtc, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The parsed value carries no zone and would count as local time. Building it again from its
    // date and time with UTC attached is what makes toLocalTime() shift it.
    return QDateTime(parsed.date(), parsed.time(), QTimeZone::utc())
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Holds the stage, the picture server and the shortcuts to the model, the database and the bridge.
// The stage is behind a pointer because tests rebuild it for other phone profiles and TearDown()
// must destroy it at a chosen moment.
class GroupInfoViewTest : public SocialDbFixture
{
protected:
    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;
    LoopbackHttpServer server;

    // Order matters here. The base fixture goes first, the screens and popups are registered
    // before anything is pushed by name, and the signed-in user and a new GCM wrapper are in place
    // before showStage() creates the chat. The last step forgets the bridge calls made so far.
    void SetUp() override
    {
        SocialDbFixture::SetUp();
        GroupInfoView::registerWithUi();
        TakeMorePopup::registerWithUi();
        InputPopup::registerWithUi();
        PicDisplayPopup::registerWithUi();
        AddUserToGroupPopup::registerWithUi();
        ASSERT_TRUE(server.isListening());
        // Points picture requests at the loopback server, so the tests can serve group pictures
        // themselves and read back which ones were asked for.
        PictureServer::setBase(server.url({}).toString());
        model.clearPopups();
        model.gcmRegisteredEmailID = kMe;
        model.gcmRegisteredUsername = QStringLiteral("Ann");
        model.gcmRegisteredUserID = QStringLiteral("11");
        model.gcmRegistrationID = QStringLiteral("reg-9");
        model.bWIFIConnected = true;
        // With this one off, bWIFIConnected alone decides whether the app counts as online. Tests
        // go offline by clearing just that flag.
        model.bNetConnected = false;
        model.UserIsGroupAdmin = false;
        model.renewGcmLib();
        ASSERT_TRUE(showStage("phone-high"));
        addGroup(QStringLiteral("team.jpg"));
        bridge.clearCalls();
    }

    // The group's chat over home, on a phone of that profile.
    bool showStage(const char *profile, Qt::Orientation orientation = Qt::Vertical)
    {
        stage.reset();
        const DeviceProfile p = DeviceProfile::byName(profile);
        stage = std::make_unique<Stage>(p);
        stage->setOrientation(orientation);
        PopupStackBinding::bind(*stage);
        ResolutionManager resolution(p);
        stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
        stage->screens()->pushScreen(UiRegistry::screen("UserChatView"));
        stage->show();
        return QTest::qWaitForWindowExposed(stage.get());
    }

    // The info screen of "Garden club" opened on each phone size, upright
    // and turned, for `check`.
    void onEveryPhone(
        const std::function<void(GroupInfoView *, const char *profile, Qt::Orientation)> &check)
    {
        for (const char *profile : { "phone-low", "phone-high", "phone-very-very-high" }) {
            for (Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
                SCOPED_TRACE(std::string(profile) + (o == Qt::Horizontal ? " turned" : ""));
                ASSERT_TRUE(showStage(profile, o));
                // The group has no picture here, so the layout is measured without waiting for a
                // download. The title is longer than the usual "Team" to give the header more to
                // fit.
                GroupInfoView *view = open(true, {}, QStringLiteral("Garden club"));
                // Lets posted layout events run, so that the sizes check reads are the settled
                // ones.
                QCoreApplication::processEvents();
                check(view, profile, o);
            }
        }
    }

    // Screens go first, while the model, the wrapper and the database they may still use are
    // there. After that the shared model is set back to empty and offline, so the next test does
    // not inherit this user or the admin flag.
    void TearDown() override
    {
        stage.reset();
        // Objects released with deleteLater() wait for an event loop, and none is running here.
        // Sending the deferred deletes by hand makes their destructors run before the model is
        // cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.clearPopups();
        for (QString *f : { &model.gcmRegisteredEmailID, &model.gcmRegisteredUsername,
                 &model.gcmRegisteredUserID, &model.gcmRegistrationID })
            f->clear();
        model.bWIFIConnected = model.bNetConnected = false;
        model.UserIsGroupAdmin = false;
        SocialDbFixture::TearDown();
    }

    // Creates both halves of a group: its BroadcastGroup row and its own message table, where the
    // info lines are stored. The row starts with last message 'hi' by Bob, so a test can tell an
    // untouched row from one that a reply changed.
    void addGroup(const QString &pic)
    {
        alertExec("INSERT INTO BroadcastGroup (GroupID, ServerGroupID, GroupTitle, ProfilePic, "
                  "LastMessage, LastMessageBy) VALUES ('g-1', ?, 'Team', ?, 'hi', 'Bob')",
            { kGroup.toLongLong(), pic });
        alertExec("CREATE TABLE GRP_4242 (GMID PRIMARY KEY NOT NULL, ServerGroupID INTEGER, "
                  "SentByName VARCHAR(100), SentByEmail VARCHAR(100), Message TEXT, "
                  "MessageType VARCHAR(10), ShareType VARCHAR(10), NoteID VARCHAR(100), "
                  "NoteTitle TEXT, DbName VARCHAR(255), isViewed BOOLEAN, isSynced INTEGER, "
                  "isDeleted BOOLEAN, isNoteDeleted BOOLEAN, MsgStatus INTEGER, "
                  "FileName VARCHAR(100), FilePath VARCHAR(100), FileSize NUMBER, "
                  "SharedOn VARCHAR(36))");
    }

    // The rows go in in list order, and tests rely on it: activeMembers() reads by rowid, and the
    // first admin in the list is the one whose address decides the admin flag. The key joins id
    // and address to keep the rows apart.
    void addMembers(const QList<Member> &members)
    {
        for (const Member &m : members)
            alertExec("INSERT INTO GroupUser (GroupUserID, ServerGroupID, UserID, Name, EmailID, "
                      "IsAdmin, IsActive, AddedOn) VALUES (?, ?, ?, ?, ?, ?, 1, ?)",
                { "gu-" + m.userId + m.email, kGroup.toLongLong(), m.userId.toLongLong(), m.name,
                    m.email, m.admin ? 1 : 0, kAddedUtc });
    }

    // Me as the admin, with Bob and Cy.
    void addTeam()
    {
        addMembers({ { "11", "Ann", kMe, true }, { "12", "Bob", kBob }, { "13", "Cy", kCy } });
    }

    // Null when another screen is active, since the cast then fails. Tests use that to see whether
    // the info screen is still in front.
    GroupInfoView *top() const
    {
        return qobject_cast<GroupInfoView *>(stage->screens()->activeScreen());
    }

    // Pushes the info screen with the record it expects: the group id goes in profileEmailID, and
    // isActive false means a former member. An empty pic stands for a group without a picture.
    GroupInfoView *open(bool active = true, const QString &pic = QStringLiteral("team.jpg"),
        const QString &title = QStringLiteral("Team"))
    {
        const QVariantMap record { { "profileEmailID", kGroup }, { "profileName", title },
            { "profilePicName", pic }, { "Mode", "GROUP" }, { "isActive", active } };
        stage->screens()->pushScreen(UiRegistry::screen("GroupInfoView"), record);
        QCoreApplication::processEvents();
        GroupInfoView *view = top();
        EXPECT_TRUE(view);
        // Drops the calls made while opening, so that a test comparing a whole call list sees its
        // own commands alone.
        bridge.clearCalls();
        return view;
    }

    // Broadcasts on the same bus the popups and rows talk over, so a test can start a command
    // without opening the dialog that would normally ask for it. Every listener hears it, not just
    // the info screen.
    static void send(const QString &action, const QString &option = {}, const QString &mode = {})
    {
        OptionDataClass d;
        d.Action = action;
        d.Option = option;
        d.Mode = mode;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, d);
    }

    // The answer to the pending command. Upload progress and results come in the same way, so what
    // a text means depends on what the screen is waiting for.
    void reply(const QString &text) { bridge.notify("GCM", "GROUP_MESSAGE", text); }
    // A notice the server sends unasked. It reaches the listeners of GCMEvent::RETRIEVE on the
    // wrapper and needs no pending command.
    void push(const QString &text) { bridge.notify("GCM", "RETRIEVE_NOTE", text); }
    void pick(const QString &answer) { bridge.notify("Camera", "ITEM_CAPTURED", answer); }

    // Keeps the calls to one function of a bridge context, in the order they were made, each as
    // its argument text. Tests compare the whole list, so an extra or repeated call fails as well
    // as a wrong one.
    QStringList callsTo(const QString &context, const QString &function) const
    {
        QStringList out;
        for (const auto &call : bridge.callsTo(context))
            if (call.function == function)
                out << call.text();
        return out;
    }
    QStringList groupMessages() const { return callsTo("GCM", "GroupMessage"); }
    QStringList transfers() const { return callsTo("GCM", "FileTransfer"); }

    // Message, MessageType and ShareType of the group's rows, oldest first.
    QStringList infoLines()
    {
        QStringList out;
        for (const QVariantMap &r :
            alertQuery("SELECT Message, MessageType, ShareType FROM GRP_4242 ORDER BY rowid"))
            out << r["Message"].toString() + "|" + r["MessageType"].toString() + "|"
                    + r["ShareType"].toString();
        return out;
    }
    // In SQL, joining with || gives NULL as soon as one part is NULL, and that reads here as an
    // empty string. A test expecting an unchanged row must first give all three columns a value.
    QString lastMessage()
    {
        return alertScalar("SELECT LastMessage || '|' || LastMessageType || '|' || LastMessageBy "
                           "FROM BroadcastGroup WHERE ServerGroupID = 4242")
            .toString();
    }
    // A removed or departed member drops out because IsActive is no longer 1, whether or not the
    // row still exists. Each entry reads "id:name:address".
    QStringList activeMembers()
    {
        QStringList out;
        for (const QVariantMap &r : alertQuery("SELECT UserID, Name, EmailID FROM GroupUser "
                                               "WHERE IsActive = 1 ORDER BY rowid"))
            out << r["UserID"].toString() + ":" + r["Name"].toString() + ":"
                    + r["EmailID"].toString();
        return out;
    }

    // The opposite of the locked state during a command, in which the exit control, the header and
    // the list are disabled. All of it must come back after a failure, or the user could neither
    // go on nor try again.
    bool isRestored(GroupInfoView *view) const
    {
        return !view->isBusy() && view->bi()->isHidden() && view->grpExit()->isEnabled()
            && view->rect()->isEnabled() && view->scroller()->isEnabled();
    }
    QString activeName() const { return stage->screens()->activeScreenName(); }
    // Group pictures asked of the server (the rows fetch user pictures too).
    QStringList groupPictureRequests() const
    {
        return server.requested().filter(QString::fromLatin1(kGroupPicPath));
    }
};

// --- Opening and participants ---

TEST_F(GroupInfoViewTest, OpeningShowsTitleAndKeepsTheChatsWrapperAndBus)
{
    addTeam();
    // The wrapper made in SetUp() is shared with the chat below. Comparing the pointer after the
    // opening shows that the info screen uses it and does not put a new one in the model.
    GCM *wrapper = model.gcmLib;
    QObject chatBelow;
    bool busHeard = false;
    TovraEvent::getInstance().addEventListener(TovraEvent::TOVRA_EVENT, &chatBelow,
        [&busHeard](const TovraAbstractEvent &) { busHeard = true; });
    GroupInfoView *view = open(true, {}, QStringLiteral("Team"));
    EXPECT_EQ(view->title()->text(), "'Team' Group Info");
    EXPECT_EQ(model.gcmLib, wrapper);
    send("NOTHING_OF_OURS");
    EXPECT_TRUE(busHeard);
    EXPECT_FALSE(view->btnEdit()->icon().isNull());
    // Three members and the header record make four. A second answer appended to the first would
    // show up here as more.
    EXPECT_TRUE(view->bi()->isHidden());
    // The participants answer came once, though the bus had other listeners.
    EXPECT_EQ(view->records().size(), 4);
}

TEST_F(GroupInfoViewTest, TheTitleReadsWholeInTheHeaderAtEveryPhoneSize)
{
    addTeam();
    onEveryPhone([](GroupInfoView *view, const char *profile, Qt::Orientation o) {
        EXPECT_EQ(view->title()->text(), "'Garden club' Group Info");
        EXPECT_TRUE(readsWhole(view->title())) << profile << ' ' << o;
        // geometry() is relative to the title's parent, so this check counts on that parent having
        // the same origin as the header.
        EXPECT_TRUE(view->rect()->rect().contains(view->title()->geometry()))
            << profile << ' ' << o;
    });
}

// The picture gives way on a low screen: the list's head and the first
// participant are in view as the screen opens, before any scroll.
TEST_F(GroupInfoViewTest, TheFirstParticipantIsInViewUnscrolledAtEveryPhoneSize)
{
    addTeam();
    onEveryPhone([](GroupInfoView *view, const char *, Qt::Orientation) {
        ASSERT_EQ(view->rows().size(), 4);
        const QWidget *viewport = view->scroller()->viewport();
        EXPECT_EQ(view->scroller()->verticalScrollBar()->value(), 0);
        // Row 0 is the list's head and row 1 the first participant. Both must lie wholly inside
        // the viewport while the scroll bar is still at 0.
        for (int i : { 0, 1 }) {
            const ListItemRenderer *row = view->rows().at(i);
            const int top = row->mapTo(viewport, QPoint()).y();
            EXPECT_GE(top, 0);
            EXPECT_LE(top + row->height(), viewport->height())
                << "row " << i << " at " << top << "+" << row->height() << " in a view "
                << viewport->height() << " high";
        }
        // A lower bound, so the picture cannot make room by shrinking to nothing. On a view 800
        // high it must keep at least 160.
        EXPECT_GE(view->grpPic()->height(), view->height() / 5);
    });
}

// Once the list scrolls, its bar takes its width off the rows: the admin's
// badge and the remove controls stand wholly beside the bar. With no bar the
// rows span the display, as before.
TEST_F(GroupInfoViewTest, TheRowsEndsStayBesideTheListsScrollBar)
{
    addTeam();
    // A fourth member makes the list longer, so that it scrolls on some of the sizes, and the long
    // address puts the row's text under pressure at the narrower width.
    addMembers({ { "14", "Dee Marsh", "dee.longname-of-the-garden-club@example.org" } });
    int withBar = 0;
    onEveryPhone([&](GroupInfoView *view, const char *, Qt::Orientation) {
        ASSERT_EQ(view->rows().size(), 5);
        const QWidget *viewport = view->scroller()->viewport();
        const bool bar = view->scroller()->verticalScrollBar()->isVisible();
        // Counts the sizes on which the bar appeared. The check after the loop needs at least one,
        // since otherwise the case the test is about would have passed without ever being
        // measured.
        withBar += bar;
        const int across = bar ? viewport->width() : stage->width();
        EXPECT_EQ(view->grpPic()->width(), across);
        for (const ListItemRenderer *row : view->rows()) {
            EXPECT_EQ(row->width(), across) << row->metaObject()->className();
            // No taller than its lines need at that width.
            EXPECT_EQ(row->height(), row->sizeHint().height()) << row->metaObject()->className();
            const auto *user = qobject_cast<const GroupUserRenderer *>(row);
            if (!user)
                continue;
            for (const QWidget *end : { static_cast<const QWidget *>(user->badge()),
                     static_cast<const QWidget *>(user->removeControl()) }) {
                if (!end->isVisible())
                    continue;
                const QRect shown(end->mapTo(viewport, QPoint()), end->size());
                // Tests the horizontal extent alone, by laying a strip one pixel high at the top
                // of the viewport. Rows further down are outside the view until scrolled to, and
                // their real y would fail the check for no good reason.
                EXPECT_TRUE(viewport->rect().contains(QRect(shown.x(), 0, shown.width(), 1)))
                    << qPrintable(user->nameText()) << " " << qPrintable(end->objectName())
                    << " at x " << shown.x() << "+" << shown.width() << " in " << viewport->width();
            }
        }
    });
    EXPECT_GT(withBar, 0);
}

// The wrapper may already have a RETRIEVE listener when the screen opens. In that case the screen
// adds none, so the first push reaches the other listener once and leaves the name as it was.
TEST_F(GroupInfoViewTest, RetrieveHandlerIsAddedOnlyWhenTheWrapperHasNone)
{
    addTeam();
    QObject other;
    int otherHeard = 0;
    model.gcmLib->addEventListener(
        GCMEvent::RETRIEVE, &other, [&otherHeard](const GCMEvent &) { ++otherHeard; });
    GroupInfoView *view = open();
    push("GROUP_NAME_CHANGED^4242^Crew");
    EXPECT_EQ(otherHeard, 1);
    EXPECT_EQ(view->profileName(), "Team");

    // The choice is made as the screen opens. Removing the other listener is therefore not enough,
    // and the screen has to be popped and opened again before the same push takes effect.
    model.gcmLib->removeEventListeners(&other);
    stage->screens()->popScreen();
    view = open();
    push("GROUP_NAME_CHANGED^4242^Crew");
    EXPECT_EQ(view->profileName(), "Crew");
}

// One set of members and what the screen must make of it. The flag active goes into the opening
// record, while the fields after it are expected results. The label also becomes the test's name,
// so it must be unique and made of letters, digits or underscores.
struct ParticipantsCase
{
    const char *label;
    QList<Member> members;
    bool active;
    bool admin;
    bool addShown;
    QString info;
    QString exitLabel;
};

// GoogleTest finds this overload by argument type and prints the label for a failing case, where
// it would otherwise dump the struct's bytes.
void PrintTo(const ParticipantsCase &c, std::ostream *os)
{
    *os << c.label;
}

class GroupInfoParticipantsTest : public GroupInfoViewTest,
                                  public testing::WithParamInterface<ParticipantsCase>
{
};

TEST_P(GroupInfoParticipantsTest, AnswerDecidesAdminInfoLineAndList)
{
    const ParticipantsCase &c = GetParam();
    addMembers(c.members);
    GroupInfoView *view = open(c.active);
    EXPECT_EQ(view->userIsAdmin(), c.admin);
    EXPECT_EQ(model.UserIsGroupAdmin, c.admin);
    EXPECT_EQ(view->btnAddUser()->isVisible(), c.addShown);
    EXPECT_EQ(view->lblPic()->text(), c.info);
    EXPECT_EQ(view->lblExit()->text(), c.exitLabel);
    EXPECT_TRUE(view->bi()->isHidden());
    // With no members there is not even a header record, so the checks on the first record below
    // would have nothing to read.
    if (c.members.isEmpty()) {
        EXPECT_TRUE(view->records().isEmpty());
        EXPECT_TRUE(view->rows().isEmpty());
        return;
    }
    // The expected string has a caret before each address, the first one included. Code that
    // splits it has to skip the first character or it gets an empty entry in front.
    QString emails;
    for (const Member &m : c.members)
        emails += "^" + m.email;
    EXPECT_EQ(view->groupUserEmailIDs(), emails);
    const QVariantList records = view->records();
    ASSERT_EQ(records.size(), c.members.size() + 1);
    const QVariantMap header = records.first().toMap();
    EXPECT_EQ(header["Type"], "HEADER");
    EXPECT_EQ(header["Title"], "Participants");
    EXPECT_EQ(header["Count"].toInt(), c.members.size());
    ASSERT_EQ(view->rows().size(), records.size());
    EXPECT_TRUE(qobject_cast<GroupHeaderRenderer *>(view->rows().first()));
    for (ListItemRenderer *row : view->rows())
        EXPECT_GT(row->height(), 0);
    // Records and rows are one ahead of the member list because the header takes index 0, so
    // member 0 is compared with row 1.
    for (int i = 0; i < c.members.size(); ++i) {
        EXPECT_EQ(records.at(i + 1).toMap()["EmailID"], c.members.at(i).email);
        auto *row = qobject_cast<GroupUserRenderer *>(view->rows().at(i + 1));
        ASSERT_TRUE(row);
        // The admin flag is up before the rows read it.
        EXPECT_EQ(row->showsRemoveControl(), c.admin && !c.members.at(i).admin);
        // The two marks do not meet on one row: an admin gets the badge, and the remove control
        // goes to the others, and then just when the viewer is the deciding admin.
        EXPECT_EQ(row->showsAdminBadge(), c.members.at(i).admin);
    }
}

// The rules in cases: an empty group offers deletion even when active; with two admins the first
// row wins, so Bob's row ahead of Ann's leaves her without admin rights; an address with a leading
// space and a capital letter does not match; and a former member can still count as admin but gets
// no add button and a delete control.
INSTANTIATE_TEST_SUITE_P(Answers, GroupInfoParticipantsTest,
    testing::Values(ParticipantsCase { "NoRows", {}, true, false, false,
                        "No members in this group..", "DELETE GROUP" },
        ParticipantsCase { "MeAdminActive", { { "11", "Ann", kMe, true }, { "12", "Bob", kBob } },
            true, true, true, "Group created by Ann on " + localAdded(), "EXIT GROUP" },
        ParticipantsCase { "OnlyTheFirstAdminDecides",
            { { "12", "Bob", kBob, true }, { "11", "Ann", kMe, true } }, true, false, false,
            "Group created by Bob on " + localAdded(), "EXIT GROUP" },
        ParticipantsCase { "AddressComparedExactly",
            { { "11", "Ann", " Ann@example.org", true }, { "12", "Bob", kBob } }, true, false,
            false, "Group created by Ann on " + localAdded(), "EXIT GROUP" },
        ParticipantsCase { "FormerMemberDeletes",
            { { "11", "Ann", kMe, true }, { "12", "Bob", kBob } }, false, true, false,
            "Group created by Ann on " + localAdded(), "DELETE GROUP" }),
    [](const testing::TestParamInfo<ParticipantsCase> &info) { return info.param.label; });

TEST_F(GroupInfoViewTest, FormerMembersChangeButtonsDoNothing)
{
    addTeam();
    GroupInfoView *view = open(false);
    view->btnEdit()->click();
    view->btnChangePic()->click();
    EXPECT_FALSE(model.hasPopups());
    EXPECT_TRUE(bridge.callsTo("Camera").isEmpty());
    EXPECT_TRUE(view->btnAddUser()->isHidden());
}

// --- Commands ---

TEST_F(GroupInfoViewTest, EachCommandGoesOutWithItsExactFields)
{
    addTeam();
    struct Case
    {
        const char *label;
        std::function<void(GroupInfoView *)> act;
        QString sent;
    };
    const QList<Case> cases {
        { "add",
            [](GroupInfoView *) {
                send("ADD_USER_TO_GROUP", "dan@example.org;eve@example.org", "Dan;Eve");
            },
            "ADD_USER_TO_GROUP^4242^Te\u02C6am^11^ann@example.org^Ann^reg-9^"
            "dan@example.org;eve@example.org^team.jpg" },
        { "exit", [](GroupInfoView *) { send("INITIATE_EXIT_GROUP"); },
            "EXIT_GROUP^4242^Te\u02C6am^11^ann@example.org^Ann^reg-9" },
        { "remove",
            [](GroupInfoView *) { send("INITIATE_REMOVE_FROM_GROUP", "12^Bo^b^bob@example.org"); },
            "REMOVE_FROM_GROUP^4242^Te\u02C6am^12^bob@example.org^Bo\u02C6b^reg-9^11^"
            "ann@example.org" },
        { "rename", [](GroupInfoView *) { send("GROUP_NAME_CHANGED", {}, "Cre^w"); },
            "CHANGE_GROUP_NAME^4242^Cre\u02C6w^11^ann@example.org^Ann^reg-9" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        GroupInfoView *view = open(true, "team.jpg", "Te^am");
        c.act(view);
        EXPECT_EQ(groupMessages(), QStringList { c.sent });
        EXPECT_TRUE(view->isBusy());
        EXPECT_FALSE(view->grpExit()->isEnabled());
        EXPECT_FALSE(view->rect()->isEnabled());
        EXPECT_FALSE(view->scroller()->isEnabled());
        // A second command while one is pending is not sent.
        send("INITIATE_EXIT_GROUP");
        EXPECT_EQ(groupMessages().size(), 1);
        // Ends the pending command, so the screen is popped in an idle state and the next case
        // starts with nothing waiting for an answer.
        reply("NO_INTERNET_CONNECTION");
        stage->screens()->popScreen();
    }
}

TEST_F(GroupInfoViewTest, AddWithoutPictureSendsDefault)
{
    addTeam();
    open(true, QString());
    send("ADD_USER_TO_GROUP", "dan@example.org", "Dan");
    ASSERT_EQ(groupMessages().size(), 1);
    EXPECT_TRUE(groupMessages().first().endsWith("^dan@example.org^DEFAULT"));
}

// Each success word makes the screen write an info line, update the group's last message, change
// the members or the title, and then pop itself. Comparing the depth with depth - 1 catches a
// screen that stays as well as one that pops twice.
TEST_F(GroupInfoViewTest, SuccessRepliesStoreTheirEffectsInOrderAndPopOnce)
{
    struct Case
    {
        const char *label;
        std::function<void()> act;
        QString reply;
        QStringList lines;
        QString last;
        QStringList members;
        QString title;
    };
    const QList<Case> cases {
        { "remove", [] { send("INITIATE_REMOVE_FROM_GROUP", "12^Bob^bob@example.org"); },
            "REMOVE_FROM_GROUP_SUCCESSFUL^12", { "Bob removed from the group|INFO|INFO" },
            "Bob removed from the group|INFO|Ann",
            { "11:Ann:ann@example.org", "13:Cy:cy@example.org" }, "Team" },
        { "exit", [] { send("INITIATE_EXIT_GROUP"); }, "EXIT_GROUP_SUCCESSFUL",
            { "You left the group|INFO|INFO" }, "You left the group|INFO|Ann",
            { "12:Bob:bob@example.org", "13:Cy:cy@example.org" }, "Team" },
        { "rename", [] { send("GROUP_NAME_CHANGED", {}, "Crew"); }, "CHANGE_GROUP_NAME_SUCCESSFUL",
            { "You changed the group name to 'Crew'|INFO|INFO" },
            "You changed the group name to 'Crew'|INFO|Ann",
            { "11:Ann:ann@example.org", "12:Bob:bob@example.org", "13:Cy:cy@example.org" },
            "Crew" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one database, so the members, the info lines and the title left by the
        // case before are put back first.
        alertExec("DELETE FROM GroupUser");
        alertExec("DELETE FROM GRP_4242");
        alertExec("UPDATE BroadcastGroup SET GroupTitle = 'Team', LastMessage = 'hi'");
        addTeam();
        open();
        const int depth = stage->screens()->length();
        c.act();
        reply(c.reply);
        QCoreApplication::processEvents();
        EXPECT_EQ(infoLines(), c.lines);
        EXPECT_EQ(lastMessage(), c.last);
        EXPECT_EQ(activeMembers(), c.members);
        EXPECT_EQ(alertScalar("SELECT GroupTitle FROM BroadcastGroup").toString(), c.title);
        EXPECT_EQ(stage->screens()->length(), depth - 1);
        EXPECT_EQ(activeName(), "UserChatView");
    }
}

// A failed command must leave no trace in the database while the screen stays open and can be used
// again. The words are tried against a pending rename, and "SERVER_ERROR^7" shows that a word
// followed by a further field is still recognised.
TEST_F(GroupInfoViewTest, FailedRepliesToastRestoreAndStoreNothing)
{
    addTeam();
    const QList<std::pair<QString, QStringList>> cases {
        { "NO_INTERNET_CONNECTION", { "\nOops.. Tovra finds no data connection\n" } },
        { "SERVER_ERROR^7", { "\nNetwork Error... Please try again...\n" } },
        // None of the words: restored without a notice.
        { "SOMETHING_ELSE", {} },
        // Another command's word stores nothing either.
        { "EXIT_GROUP_SUCCESSFUL", {} },
    };
    for (const auto &[text, toasts] : cases) {
        SCOPED_TRACE(text.toStdString());
        GroupInfoView *view = open();
        send("GROUP_NAME_CHANGED", {}, "Crew");
        // Forgets the rename command itself, so that the toasts compared next come from the reply
        // alone.
        bridge.clearCalls();
        reply(text);
        EXPECT_EQ(bridge.toasts(), toasts);
        EXPECT_TRUE(isRestored(view));
        EXPECT_EQ(top(), view);
        EXPECT_TRUE(infoLines().isEmpty());
        EXPECT_EQ(alertScalar("SELECT GroupTitle FROM BroadcastGroup").toString(), "Team");
        // The new name stays for later commands; the title keeps the old one.
        EXPECT_EQ(view->profileName(), "Crew");
        EXPECT_EQ(view->title()->text(), "'Team' Group Info");
        send("INITIATE_EXIT_GROUP");
        EXPECT_EQ(groupMessages().last(), "EXIT_GROUP^4242^Crew^11^ann@example.org^Ann^reg-9");
        reply("NO_INTERNET_CONNECTION");
        stage->screens()->popScreen();
    }
}

// The reply lists new ids, each followed by a semicolon, and then the success word. The ids are
// matched by position with the addresses sent: 21 goes to Dan and 22 to Eve. A third id has no
// address and is ignored, "x7" is not a number and stores nothing, and an id run together with the
// success word is not taken.
TEST_F(GroupInfoViewTest, AddWalkStoresOnlyIdsPairedWithASentAddress)
{
    struct Case
    {
        const char *reply;
        QStringList members; // beyond the team
        QString last;
    };
    const QList<Case> cases {
        { "ADD_TO_GROUP_SUCCESSFUL", {}, "hi||Bob" },
        { "21;22;ADD_TO_GROUP_SUCCESSFUL", { "21:Dan:dan@example.org", "22:Eve:eve@example.org" },
            "Eve added to group|INFO|Ann" },
        { "21;22;23;ADD_TO_GROUP_SUCCESSFUL",
            { "21:Dan:dan@example.org", "22:Eve:eve@example.org" }, "Eve added to group|INFO|Ann" },
        { "21;x7;ADD_TO_GROUP_SUCCESSFUL", { "21:Dan:dan@example.org" },
            "Dan added to group|INFO|Ann" },
        { "21;ADD_TO_GROUP_SUCCESSFUL;", { "21:Dan:dan@example.org" },
            "Dan added to group|INFO|Ann" },
        { "21;22ADD_TO_GROUP_SUCCESSFUL", { "21:Dan:dan@example.org" },
            "Dan added to group|INFO|Ann" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        alertExec("DELETE FROM GroupUser");
        alertExec("DELETE FROM GRP_4242");
        // The type is set to an empty string and not left alone, because a NULL would turn the
        // joined text of lastMessage() into NULL. The case without ids expects "hi||Bob", with
        // nothing between the bars.
        alertExec("UPDATE BroadcastGroup SET LastMessage = 'hi', LastMessageType = '', "
                  "LastMessageBy = 'Bob'");
        addTeam();
        open();
        const int depth = stage->screens()->length();
        send("ADD_USER_TO_GROUP", "dan@example.org;eve@example.org", "Dan;Eve");
        reply(QString::fromLatin1(c.reply));
        QCoreApplication::processEvents();
        const QStringList team { "11:Ann:ann@example.org", "12:Bob:bob@example.org",
            "13:Cy:cy@example.org" };
        EXPECT_EQ(activeMembers(), team + c.members);
        QStringList lines;
        for (const QString &m : c.members)
            lines << m.section(':', 1, 1) + " added to group|INFO|INFO";
        EXPECT_EQ(infoLines(), lines);
        EXPECT_EQ(lastMessage(), c.last);
        EXPECT_EQ(stage->screens()->length(), depth - 1);
    }
}

// The command outlives the screen. The server has already acted, so the effects must still be
// stored, but the pop that normally follows would now take away the chat the user went back to.
TEST_F(GroupInfoViewTest, ReplyAfterLeavingStoresButLeavesTheStackAlone)
{
    addTeam();
    open();
    send("INITIATE_EXIT_GROUP");
    // The back key of the phone leaves while the command is pending.
    EXPECT_TRUE(stage->pressKey(Qt::Key_Back));
    QCoreApplication::processEvents();
    ASSERT_EQ(activeName(), "UserChatView");
    // Makes sure the left screen is really destroyed before the reply comes in, as it would be on
    // a phone by then. The depth is read after that and must not change.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int depth = stage->screens()->length();
    reply("EXIT_GROUP_SUCCESSFUL");
    QCoreApplication::processEvents();
    EXPECT_EQ(infoLines(), QStringList { "You left the group|INFO|INFO" });
    EXPECT_EQ(activeMembers(), (QStringList { "12:Bob:bob@example.org", "13:Cy:cy@example.org" }));
    EXPECT_EQ(stage->screens()->length(), depth);
    EXPECT_EQ(activeName(), "UserChatView");
}

// The same for a picture, where two answers are outstanding in turn. The upload result must still
// send the command, and the answer to that command must still store the info line, both without a
// screen.
TEST_F(GroupInfoViewTest, UploadAnsweredAfterLeavingStillSendsAndStoresThePicture)
{
    addTeam();
    writeFile(externalMedia("temp_new.jpg"), png(Qt::green));
    open(true, "team.jpg")->btnChangePic()->click();
    pick("ATTACH_PROFILE_PIC@new.jpg");
    EXPECT_TRUE(stage->pressKey(Qt::Key_Back));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(activeName(), "UserChatView");
    const int depth = stage->screens()->length();
    reply("TRANSFER_PROGRESS^50");
    reply("FILE_UPLOADED^9");
    EXPECT_EQ(groupMessages(),
        QStringList { "CHANGE_GROUP_PIC^4242^new.jpg^11^ann@example.org^Ann^reg-9" });
    reply("CHANGE_GROUP_PIC_SUCCESSFUL");
    QCoreApplication::processEvents();
    EXPECT_EQ(infoLines(), QStringList { "You changed the group pic|INFO|INFO" });
    EXPECT_EQ(alertScalar("SELECT ProfilePic FROM BroadcastGroup").toString(), "new.jpg");
    EXPECT_EQ(stage->screens()->length(), depth);
}

// --- Picture change and upload ---

TEST_F(GroupInfoViewTest, PickerRequestCarriesTheBaseName)
{
    addTeam();
    open(true, "team.jpg");
    top()->btnChangePic()->click();
    EXPECT_EQ(callsTo("Camera", "captureFromAttachment"),
        QStringList { "ATTACH_PROFILE_PIC^ATTACH_PROFILE_PIC^team^0" });
    stage->screens()->popScreen();

    open(true, QString());
    top()->btnChangePic()->click();
    const QStringList asked = callsTo("Camera", "captureFromAttachment");
    ASSERT_EQ(asked.size(), 1);
    const QStringList fields = asked.first().split('^');
    ASSERT_EQ(fields.size(), 4);
    // Without a picture there is no name to reuse, so a new one is made: the prefix of 4
    // characters and 36 more. The length is checked because the rest differs from run to run.
    EXPECT_TRUE(fields[2].startsWith("GRP_"));
    EXPECT_EQ(fields[2].size(), 4 + 36);
    EXPECT_EQ(fields[3], "0");
}

// Answers that must leave the stored name, the screen and the server alone: nothing chosen, a file
// that is too large, a file that does not exist, and a name with a path in it.
TEST_F(GroupInfoViewTest, PickerAnswersThatChangeNothing)
{
    addTeam();
    const QList<std::pair<QString, QStringList>> cases {
        { "NOT_CAPTURED", { "Picture not attached ..." } },
        { "SizeExceeded", {} },
        { "ATTACH_PROFILE_PIC@missing.jpg", {} },
        { "ATTACH_PROFILE_PIC@../escape.jpg", {} },
    };
    // The file that the last part of "../escape.jpg" would lead to exists, so cutting the path off
    // and going on would succeed and fail this test. The answer has to be refused because of its
    // name.
    writeFile(externalMedia("temp_escape.jpg"), png(Qt::red));
    for (const auto &[answer, toasts] : cases) {
        SCOPED_TRACE(answer.toStdString());
        GroupInfoView *view = open(true, "team.jpg");
        view->btnChangePic()->click();
        bridge.clearCalls();
        pick(answer);
        EXPECT_EQ(bridge.toasts(), toasts);
        EXPECT_FALSE(view->isBusy());
        EXPECT_EQ(view->profilePicName(), "team.jpg");
        EXPECT_TRUE(transfers().isEmpty());
        EXPECT_EQ(alertScalar("SELECT ProfilePic FROM BroadcastGroup").toString(), "team.jpg");
        stage->screens()->popScreen();
    }
}

// A picture change takes two steps over one reply channel. The upload comes first, and its
// progress texts must neither finish nor fail it. The command that tells the group goes out on
// FILE_UPLOADED, and its own success word then stores the info line and pops the screen.
TEST_F(GroupInfoViewTest, UploadWaitsThroughProgressThenSendsThePictureCommand)
{
    addTeam();
    writeFile(externalMedia("temp_new.jpg"), png(Qt::green, 16));
    GroupInfoView *view = open(true, "team.jpg");
    const int depth = stage->screens()->length();
    view->btnChangePic()->click();
    pick("ATTACH_PROFILE_PIC@new.jpg");
    EXPECT_EQ(bridge.toasts(), QStringList { "Updating group pic..." });
    EXPECT_EQ(
        transfers(), QStringList { "new.jpg^new.jpg^ann@example.org^UPLOAD_GROUP_PROFILE_PIC" });
    // The new name is stored and shown as soon as the file is picked, before the upload has an
    // answer.
    EXPECT_EQ(view->profilePicName(), "new.jpg");
    EXPECT_EQ(alertScalar("SELECT ProfilePic FROM BroadcastGroup").toString(), "new.jpg");
    EXPECT_EQ(centre(view->shownPicture()), QColor(Qt::green).rgb());
    EXPECT_TRUE(view->isBusy());

    reply("TRANSFER_PROGRESS^37");
    reply("TRANSFER_PROGRESS^80");
    EXPECT_TRUE(groupMessages().isEmpty());
    EXPECT_TRUE(view->isBusy());

    // The number after the word is not passed on: the command carries the file name.
    reply("FILE_UPLOADED^5150");
    EXPECT_EQ(groupMessages(),
        QStringList { "CHANGE_GROUP_PIC^4242^new.jpg^11^ann@example.org^Ann^reg-9" });
    reply("CHANGE_GROUP_PIC_SUCCESSFUL");
    QCoreApplication::processEvents();
    EXPECT_EQ(infoLines(), QStringList { "You changed the group pic|INFO|INFO" });
    EXPECT_EQ(lastMessage(), "You changed the group pic|INFO|Ann");
    EXPECT_EQ(stage->screens()->length(), depth - 1);
}

// While an upload is pending, a text that is neither progress nor the finished word counts as a
// failure. The missing connection has a different notice here than it has for a pending command,
// so the two states must not share their texts.
TEST_F(GroupInfoViewTest, UploadFailuresToastRestoreAndSendNoCommand)
{
    addTeam();
    writeFile(externalMedia("temp_new.jpg"), png(Qt::green));
    const QList<std::pair<QString, QString>> cases {
        { "S3_UPLOAD_ERROR", "\nAn error occurred... Please try again...\n" },
        { "NO_INTERNET_CONNECTION", "\nNo internet connection..\n" },
        { "ABORT_SUCCESSFUL", "\nAn error occurred... Please try again...\n" },
        { "THUMB_UPLOADED", "\nAn error occurred... Please try again...\n" },
    };
    for (const auto &[text, toast] : cases) {
        SCOPED_TRACE(text.toStdString());
        // The case before left "new.jpg" in the group's row, since a failed upload does not take
        // the name back.
        alertExec("UPDATE BroadcastGroup SET ProfilePic = 'team.jpg'");
        GroupInfoView *view = open(true, "team.jpg");
        view->btnChangePic()->click();
        pick("ATTACH_PROFILE_PIC@new.jpg");
        reply("TRANSFER_PROGRESS^10");
        bridge.clearCalls();
        reply(text);
        EXPECT_EQ(bridge.toasts(), QStringList { toast });
        EXPECT_TRUE(isRestored(view));
        EXPECT_TRUE(groupMessages().isEmpty());
        // The chosen picture stays stored and shown.
        EXPECT_EQ(alertScalar("SELECT ProfilePic FROM BroadcastGroup").toString(), "new.jpg");
        EXPECT_EQ(view->profilePicName(), "new.jpg");
        // Nothing is waiting any more: a later reply is lost.
        reply("FILE_UPLOADED^1");
        EXPECT_TRUE(groupMessages().isEmpty());
        stage->screens()->popScreen();
    }
}

// --- Group picture ---

TEST_F(GroupInfoViewTest, PictureRuleStepsInOrder)
{
    addTeam();
    server.serveFile(
        QString::fromLatin1(kGroupPicPath) + "server.jpg", "image/png", png(Qt::blue, 12));
    writeFile(externalMedia("temp_cached.jpg"), png(Qt::red));
    writeFile(externalMedia("stored.jpg"), png(Qt::yellow));
    const QRgb groupIcon = centre(model.groupIcon());
    struct Case
    {
        const char *pic;
        bool online;
        QRgb shown;
    };
    const QList<Case> cases {
        { "cached.jpg", false, QColor(Qt::red).rgb() },
        { "", true, groupIcon },
        { "stored.jpg", false, groupIcon },
        { "stored.jpg", true, QColor(Qt::yellow).rgb() },
        { "server.jpg", true, QColor(Qt::blue).rgb() },
        // Not one safe base name: the default, nothing fetched or written.
        { "../server.jpg", true, groupIcon },
        { "a^b.jpg", true, groupIcon },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pic);
        model.bWIFIConnected = c.online;
        const int asked = groupPictureRequests().size();
        GroupInfoView *view = open(true, QString::fromLatin1(c.pic));
        (void)QTest::qWaitFor([&] { return centre(view->shownPicture()) == c.shown; }, 3000);
        EXPECT_EQ(centre(view->shownPicture()), c.shown);
        // For the other names the request count must not move, which proves that the local file or
        // the icon was not merely shown while a download ran.
        if (QByteArray(c.pic) != "server.jpg") {
            EXPECT_EQ(groupPictureRequests().size(), asked);
        }
        stage->screens()->popScreen();
    }
    EXPECT_FALSE(QFile::exists(externalMedia("temp_../server.jpg")));
}

// The space in the name is the point of interest: it travels as %20 in the request but stays a
// plain space in the name of the cached file.
TEST_F(GroupInfoViewTest, ServerPictureIsCachedAsQualityHundredJpeg)
{
    addTeam();
    QImage served(20, 10, QImage::Format_RGB32);
    served.fill(QColor(30, 120, 200));
    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    served.save(&buffer, "PNG");
    server.serveFile(QString::fromLatin1(kGroupPicPath) + "my%20pic.jpg", "image/png", body);
    GroupInfoView *view = open(true, "my pic.jpg");
    const QString cache = externalMedia("temp_my pic.jpg");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(cache); }, 3000));
    EXPECT_EQ(groupPictureRequests().value(0), QString::fromLatin1(kGroupPicPath) + "my%20pic.jpg");
    QFile f(cache);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QImage decoded;
    // The served bytes are decoded again and not compared with the painted image, so the encoder
    // gets what the screen got from the same PNG, pixel format included. The cached file can then
    // be compared byte for byte.
    ASSERT_TRUE(decoded.loadFromData(body));
    EXPECT_EQ(f.readAll(), JPEGEncoder(100).encode(BitmapData::fromImage(decoded)));
    EXPECT_EQ(view->pictureSource().toString(), cache);
    stage->screens()->popScreen();

    // The next opening finds the cache, even offline, and fetches nothing.
    model.bWIFIConnected = false;
    const int asked = groupPictureRequests().size();
    view = open(true, "my pic.jpg");
    EXPECT_EQ(view->pictureSource().toString(), cache);
    EXPECT_EQ(groupPictureRequests().size(), asked);
}

TEST_F(GroupInfoViewTest, PictureTapOpensTheSingleViewOnlyWithAPictureName)
{
    addTeam();
    writeFile(externalMedia("temp_team.jpg"), png(Qt::red));
    GroupInfoView *view = open(true, QString());
    // The default icon is shown here, and a tap on it opens nothing because there is no picture
    // behind it.
    QTest::mouseClick(view->grpPic(), Qt::LeftButton);
    EXPECT_FALSE(model.hasPopups());
    stage->screens()->popScreen();

    view = open(true, "team.jpg");
    QTest::mouseClick(view->grpPic(), Qt::LeftButton);
    ASSERT_EQ(model.topPopupName(), "PicDisplayPopup");
    auto *popup = qobject_cast<PicDisplayPopup *>(model.topPopup());
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isSinglePicView);
    EXPECT_EQ(popup->picSourceObject.toString(), externalMedia("temp_team.jpg"));
}

// --- Dialogs: rename, add, leave, delete ---

TEST_F(GroupInfoViewTest, HeaderButtonsOpenTheirDialogs)
{
    addTeam();
    GroupInfoView *view = open();
    view->btnEdit()->click();
    auto *input = qobject_cast<InputPopup *>(model.topPopup());
    ASSERT_TRUE(input);
    EXPECT_EQ(input->popupType, "GROUP_NAME");
    EXPECT_EQ(input->title, "Team");
    input->close();
    QCoreApplication::processEvents();

    view->btnAddUser()->click();
    ASSERT_EQ(model.topPopupName(), "AddUserToGroupPopup");
    auto *add = qobject_cast<AddUserToGroupPopup *>(model.topPopup());
    ASSERT_TRUE(add);
    // The screen's own address list starts with a caret, but the popup must hold it without one.
    // These people are left out of the list of contacts to add.
    EXPECT_EQ(add->excludedUserEmailIds(), "ann@example.org^bob@example.org^cy@example.org");
}

// Follows an added member the whole way: from the contacts in the share history, through the
// ticked rows and the command, to the ids in the reply that become new rows.
TEST_F(GroupInfoViewTest, PeopleTickedInTheAddPopupGoOutInTheAddCommand)
{
    addTeam();
    int n = 0;
    for (const auto &[email, name] : QList<std::pair<QString, QString>> {
             { kBob, "Bob" }, { "dan@example.org", "Dan" }, { "eve@example.org", "Eve" } })
        addShareHistory({ { "ShareHistoryID", QString("SH-%1").arg(++n) }, { "ShareID", n },
            { "ByName", "Ann" }, { "FriendsEmailID", email }, { "FriendsName", name },
            { "ShareType", "SHARED" }, { "NotificationType", "TEXT" }, { "isViewed", 1 },
            { "isDeleted", 0 }, { "isContactUnfriended", 0 },
            { "SharedOn", QString("2026-03-01 1%1:00:00").arg(n) } });
    GroupInfoView *view = open(true, QString());
    view->btnAddUser()->click();
    auto *add = qobject_cast<AddUserToGroupPopup *>(model.topPopup());
    ASSERT_TRUE(add);
    // Bob is a member already: Eve (newest) and Dan are offered.
    ASSERT_EQ(add->pickRecords().size(), 2);
    // Ticks Dan's row first and then Eve's, yet the command lists Eve first. The order sent is
    // that of the list and not of the taps, and the reply's ids depend on it: 31 belongs to Eve
    // and 32 to Dan.
    for (int i : { 1, 0 }) {
        ListItemRenderer *row = add->rList()->rendererAt(i);
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(3, 3));
    }
    QTest::mouseClick(add->btnBarAdd(), Qt::LeftButton);
    EXPECT_EQ(groupMessages(),
        QStringList { "ADD_USER_TO_GROUP^4242^Team^11^ann@example.org^Ann^reg-9^"
                      "eve@example.org;dan@example.org^DEFAULT" });
    reply("31;32;ADD_TO_GROUP_SUCCESSFUL");
    QCoreApplication::processEvents();
    // Skips the three members of the team to compare the two new ones.
    EXPECT_EQ(activeMembers().mid(3),
        (QStringList { "31:Eve:eve@example.org", "32:Dan:dan@example.org" }));
}

TEST_F(GroupInfoViewTest, RemoveTappedOnARowAsksThenSendsTheRemoval)
{
    addTeam();
    GroupInfoView *view = open();
    // Row 0 is the header and row 1 is Ann, so Bob stands at index 2.
    auto *bob = qobject_cast<GroupUserRenderer *>(view->rows().at(2));
    ASSERT_TRUE(bob);
    view->scroller()->ensureWidgetVisible(bob);
    // The tap lands 3 pixels from the right end, at half the row's height, because the row tells
    // by position that its remove control was meant. The row is scrolled into view first so that
    // the spot can be reached.
    QTest::mouseClick(bob, Qt::LeftButton, {}, QPoint(bob->width() - 3, bob->height() / 2));
    auto *ask = qobject_cast<TakeMorePopup *>(model.topPopup());
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->btnType, "REMOVE_FROM_GROUP");
    ask->firstButton()->click();
    EXPECT_EQ(groupMessages(),
        QStringList { "REMOVE_FROM_GROUP^4242^Team^12^bob@example.org^Bob^"
                      "reg-9^11^ann@example.org" });
}

// The tap alone sends nothing to the server: the command goes out when the popup's first button
// confirms it.
TEST_F(GroupInfoViewTest, ExitControlAsksAndTheAnswerActs)
{
    addTeam();
    GroupInfoView *view = open(true);
    QTest::mouseClick(view->grpExit(), Qt::LeftButton);
    auto *ask = qobject_cast<TakeMorePopup *>(model.topPopup());
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->btnType, "EXIT_GROUP");
    EXPECT_EQ(ask->labMessage()->text(), "Are you sure you want leave this group..?");
    ask->firstButton()->click();
    EXPECT_EQ(groupMessages(), QStringList { "EXIT_GROUP^4242^Team^11^ann@example.org^Ann^reg-9" });
}

// A former member has nothing to tell the server, so deleting is purely local: the members, the
// group's row and its message table all go, and no command is sent. The chat of the deleted group
// must go too, which takes the stack from three screens down to home.
TEST_F(GroupInfoViewTest, FormerMemberDeletesLocallyAndLeavesTwoScreens)
{
    addTeam();
    GroupInfoView *view = open(false);
    QTest::mouseClick(view->grpExit(), Qt::LeftButton);
    auto *ask = qobject_cast<TakeMorePopup *>(model.topPopup());
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->btnType, "DELETE_GROUP");
    EXPECT_EQ(ask->labMessage()->text(), "Are you sure you want to delete the group..?");
    ask->firstButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(alertScalar("SELECT COUNT(*) FROM GroupUser").toInt(), 0);
    EXPECT_EQ(alertScalar("SELECT COUNT(*) FROM BroadcastGroup").toInt(), 0);
    EXPECT_EQ(alertScalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'GRP_4242'").toInt(), 0);
    EXPECT_TRUE(groupMessages().isEmpty());
    EXPECT_EQ(stage->screens()->length(), 1);
    EXPECT_EQ(activeName(), "Homescreen");
}

// --- Pushed notices ---

TEST_F(GroupInfoViewTest, PushedNoticesActOnlyForThisGroup)
{
    addTeam();
    // The picture named in the notice is already cached, so it can be shown at once and the test
    // need not wait for the server.
    writeFile(externalMedia("temp_fresh.jpg"), png(Qt::magenta));
    struct Case
    {
        const char *text;
        QString title;
        bool freshPicture;
        int records;
    };
    const QList<Case> cases {
        { "GROUP_NAME_CHANGED^4242^Crew", "'Crew' Group Info", false, 4 },
        { "GROUP_NAME_CHANGED^999^Crew", "'Team' Group Info", false, 4 },
        { "GROUP_NAME_CHANGED^04242x^Crew", "'Team' Group Info", false, 4 },
        { "DROPBOX_LINKED", "'Team' Group Info", false, 4 },
        // The word counts in field 0 only.
        { "MESSAGE^4242^GROUP_NAME_CHANGED", "'Team' Group Info", false, 4 },
        { "GROUP_PROFILE_CHANGED^4242^fresh.jpg", "'Team' Group Info", true, 4 },
        { "GROUP_PROFILE_CHANGED^999^fresh.jpg", "'Team' Group Info", false, 4 },
        // A change of this group's members, whoever it names, reads them again.
        { "ADDED_TO_GROUP^4242^11", "'Team' Group Info", false, 5 },
        { "ADDED_TO_GROUP^4242^14", "'Team' Group Info", false, 5 },
        { "REMOVE_FROM_GROUP^4242^12", "'Team' Group Info", false, 5 },
        { "REMOVE_FROM_GROUP^999^11", "'Team' Group Info", false, 4 },
        { "REMOVE_FROM_GROUP^4242x^11", "'Team' Group Info", false, 4 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Dee is taken out before the opening and put back after it. The screen therefore starts
        // with 4 records and reaches 5 only if the notice made it read the members again.
        alertExec("DELETE FROM GroupUser WHERE UserID = 14");
        GroupInfoView *view = open(true, "team.jpg");
        addMembers({ { "14", "Dee", "dee@example.org" } });
        push(QString::fromLatin1(c.text));
        EXPECT_EQ(view->title()->text(), c.title);
        EXPECT_EQ(centre(view->shownPicture()) == QColor(Qt::magenta).rgb(), c.freshPicture);
        // A picture notice changes what is shown but not the name the screen holds.
        EXPECT_EQ(view->profilePicName(), "team.jpg");
        EXPECT_EQ(view->records().size(), c.records);
        stage->screens()->popScreen();
    }
}

TEST_F(GroupInfoViewTest, AMemberWhoLeftDropsOutOfTheListAndTheExcludedAddresses)
{
    addTeam();
    GroupInfoView *view = open();
    ASSERT_EQ(view->records().size(), 4);
    // mid(1) drops the leading caret, which would otherwise give an empty first entry and a count
    // of four.
    EXPECT_EQ(view->groupUserEmailIDs().mid(1).split('^').size(), 3);

    // The push's rows are committed before its text arrives.
    alertExec("UPDATE GroupUser SET IsActive = 0 WHERE UserID = 12");
    push("REMOVE_FROM_GROUP^4242^12");
    EXPECT_EQ(view->records().size(), 3);
    EXPECT_FALSE(view->groupUserEmailIDs().contains(QString(kBob)));
    EXPECT_EQ(view->groupUserEmailIDs().mid(1).split('^').size(), 2);
}

// A group id that is not a number is ignored and the info screen stays. With 77 both the info
// screen and the chat below it go, and one new chat comes in, so the stack is home and chat again.
TEST_F(GroupInfoViewTest, PushedOpenGroupReplacesBothScreensWithTheNamedChat)
{
    addTeam();
    open();
    push("OPEN_GROUP^abc");
    EXPECT_TRUE(top());
    push("OPEN_GROUP^77");
    QCoreApplication::processEvents();
    ASSERT_EQ(stage->screens()->length(), 2);
    ASSERT_EQ(activeName(), "UserChatView");
    const QVariant data = stage->screens()->activeScreen()->data();
    ASSERT_TRUE(data.canConvert<OptionDataClass>());
    // The new chat learns which group to load from this object alone, so its fields are what the
    // push has to get right.
    const auto d = data.value<OptionDataClass>();
    EXPECT_EQ(d.Mode, "GROUP");
    EXPECT_EQ(d.Type, "77");
    EXPECT_EQ(d.Option, "GET_GROUP_INFO");
    EXPECT_EQ(d.Action, "GET_GROUP_INFO");
}

// --- Back control and leaving ---

TEST_F(GroupInfoViewTest, BackControlPopsOnlyWithoutPopups)
{
    addTeam();
    GroupInfoView *view = open();
    EXPECT_TRUE(model.UserIsGroupAdmin);
    view->btnEdit()->click();
    ASSERT_TRUE(model.hasPopups());
    view->group1()->click();
    EXPECT_EQ(top(), view);
    // Closes the popup without going through its buttons. The model must notice the deletion by
    // itself and report no popups, or the second tap would be refused too.
    model.topPopup()->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(model.hasPopups());
    view->group1()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(activeName(), "UserChatView");
    // Leaving has to undo what opening did to shared state. An admin flag left set would carry
    // over to other groups, and a RETRIEVE listener left on the wrapper would keep the next info
    // screen from adding its own.
    EXPECT_FALSE(model.UserIsGroupAdmin);
    EXPECT_FALSE(model.gcmLib->hasEventListener(GCMEvent::RETRIEVE));
}

} // namespace
