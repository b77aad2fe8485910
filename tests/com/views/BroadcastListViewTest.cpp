/*
 * Drives the new-group screen on a shown stage as a user and the native side would, then checks
 * what it asks for, stores, announces and navigates to. A usual run opens the screen above two
 * placeholders, goes from the title step to the member step, ticks rows, presses create and plays
 * the reply in through `bridge`. Requests and replies are texts whose fields are split by '^', and
 * the tests compare them whole. The AppModel singleton and the TovraEvent bus outlive a test, so
 * SetUp sets the state the screen depends on and TearDown takes it back.
 */
#include "com/views/BroadcastListView.h"

#include "com/components/ScreenHeader.h"
#include "com/components/controls/ButtonBar.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/ErrorPopup.h"
#include "com/components/popups/PicDisplayPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/DataModel/GroupDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/MediaFolder.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "support/SocialDbFixture.h"
#include "ui/LayoutCheck.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace {

// The screen directly below the one under test. SetUp puts a placeholder of this name there, so
// closing the tested screen makes this name active again.
const QString kShareCentral = QStringLiteral("SharedNoteView");
const QString kChat = QStringLiteral("UserChatView");
// A good reply to the create command: the word, the group id and the creation time. The id 37 ends
// up in ServerGroupID and in the table name GRP_37, the time in CreatedOn.
const QString kCreated = QStringLiteral("CREATE_GROUP_SUCCESSFUL^37^2026-03-01 10:00:00");

// A test starts with a stack of two screens and open() makes it three. So an expected length of 3
// means the screen stayed, 4 that another was pushed on top of it, and 2 that it was closed or
// gave way to one other screen.
class BroadcastListViewTest : public SocialDbFixture
{
protected:
    // The singleton, not a copy: what a test changes here is seen by the screen at once and would
    // be seen by the next test too.
    AppModel &model = AppModel::getInstance();
    // Made late in SetUp and destroyed first in TearDown, so the screens live only while the
    // database fixture is up.
    std::unique_ptr<Stage> stage;
    // Numbers the history rows from 1, giving SH-1, SH-2 and so on. The paging test deletes rows
    // by that number, so the ids must follow the order of insertion.
    int historyRows = 0;

    void SetUp() override
    {
        SocialDbFixture::SetUp();
        model.clearPopups();
        model.deviceRes = ResolutionManager::HIGH;
        // Connected through one flag alone. A test can therefore go offline by clearing
        // bWIFIConnected, as long as bNetConnected stays false.
        model.bWIFIConnected = true;
        model.bNetConnected = false;
        model.isMergingShareDB = false;
        model.gcmRegisteredEmailID = "me@example.org";
        model.gcmRegisteredUsername = "Me";
        model.gcmRegisteredUserID = "11";
        model.gcmRegistrationID = "REG1";
        // Must come before open(), which asks the registry for the screen by name. The viewer
        // popup is registered for the picture test.
        BroadcastListView::registerWithUi();
        PicDisplayPopup::registerWithUi();
        const DeviceProfile p = DeviceProfile::byName("phone-high");
        stage = std::make_unique<Stage>(p);
        PopupStackBinding::bind(*stage);
        ResolutionManager resolution(p);
        // The bottom screen is what popToFirstScreen() leaves standing when a test rebuilds the
        // stack between its cases.
        stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
        stage->screens()->pushScreen([] { return new PlaceholderScreen(kShareCentral); });
        stage->show();
        // isVisible() is true for a widget only when its window is shown as well, so the
        // visibility checks need the stage on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    // Takes things down in the reverse order of use: the screens, then objects waiting for
    // deletion, then pending member rows, and the database last. A timer that fired after the base
    // TearDown would write to a database that is no longer set up.
    void TearDown() override
    {
        stage.reset();
        deferredDeletes();
        // The member rows follow the group row by timers.
        QTest::qWait(GroupDAO::MEMBER_DELAY_MS + 50);
        model.clearPopups();
        model.isMergingShareDB = false;
        model.isScreenLoading = false;
        // Cleared through pointers to the model's own strings, so that no later test starts out
        // registered as this user.
        for (QString *f : { &model.gcmRegisteredEmailID, &model.gcmRegisteredUsername,
                 &model.gcmRegisteredUserID, &model.gcmRegistrationID })
            f->clear();
        SocialDbFixture::TearDown();
    }

    // deleteLater() takes effect when control returns to an event loop, and a test body runs
    // outside one. This delivers the waiting deletions at a known point, so a closed screen is
    // really gone before the next check or case.
    static void deferredDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Pushed as Share Central's new-group button does.
    BroadcastListView *open()
    {
        // Goes through the registry instead of a constructor call, so the test also covers the
        // name under which other code finds the screen.
        stage->screens()->pushScreen(UiRegistry::screen("BroadcastListView"), QVariantMap {});
        auto *view = qobject_cast<BroadcastListView *>(stage->screens()->activeScreen());
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function returning void.
        // Callers check the returned pointer themselves.
        EXPECT_TRUE(view) << "the real screen answers to its name";
        // Drops whatever was requested up to now, so the request lists of a test begin after the
        // opening.
        bridge.clearCalls();
        return view;
    }

    // A one-to-one partner of the history, a buddy with that user id.
    void partner(const QString &email, const QString &name, int userId, const QString &time)
    {
        // Counted up before use: the first partner gets SH-1 and ShareID 101. The day is fixed, so
        // the time alone decides the order in the list.
        ++historyRows;
        addShareHistory({ { "ShareHistoryID", QString("SH-%1").arg(historyRows) },
            { "ShareID", 100 + historyRows }, { "ByName", "Me" }, { "FriendsEmailID", email },
            { "FriendsName", name }, { "ShareType", "SHARED" }, { "NotificationType", "TEXT" },
            { "NoteTitle", "hi" }, { "isViewed", 1 }, { "isDeleted", 0 },
            { "isContactUnfriended", 0 }, { "SharedOn", "2026-03-01 " + time } });
        // The contact row shares its address with the history row. The user id given here is the
        // one expected later in strFriendsUserID and in the create command.
        addRow("TOVRAContacts",
            { { "FriendsUserID", userId }, { "EmailID", email }, { "Name", name }, { "Status", 1 },
                { "isActive", 1 } });
    }

    // n partners, the newest first in the list: p0, p1, ...
    void partners(int n)
    {
        // One minute apart going back from noon: p0 at 12:00:00, p1 at 11:59:00, p30 at 11:30:00.
        // User ids run from 500.
        for (int i = 0; i < n; ++i)
            partner(QString("p%1@example.org").arg(i), QString("P%1").arg(i), 500 + i,
                QTime(12, 0).addSecs(-60 * i).toString("HH:mm:ss"));
    }

    // On btnBarNext index 0 goes on to the members. On btnBarAction index 0 goes back to the title
    // and index 1 creates the group.
    static void clickBar(ButtonBar *bar, int index) { bar->buttons().at(index)->click(); }

    // Title step with that title, then waits for the member list.
    void next(BroadcastListView *view, const QString &title, qsizetype rows)
    {
        // rows is the number shown, not the number loaded: 31 partners still give 20 here. A
        // failed ASSERT leaves this helper alone and the calling test runs on, so its later
        // failures may have their cause here.
        view->txtGroupTitle()->setPlainText(title);
        clickBar(view->btnBarNext(), 0);
        // The state must change within the click itself, whereas the rows may come later and are
        // waited for.
        ASSERT_EQ(view->currentState(), BroadcastListView::GRP_CONTACTS);
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->dsplyContactArr().size() == rows; }, 2000));
        QCoreApplication::processEvents();
    }

    // Null when there is no ContactsRenderer at that index. Fetch it again after a reload instead
    // of keeping the pointer, since the list may have built other renderers.
    static ContactsRenderer *row(BroadcastListView *view, qsizetype index)
    {
        return qobject_cast<ContactsRenderer *>(view->dg()->rendererAt(index));
    }

    // Clicks the row near its corner, not its check box, so the tests show that the row as a whole
    // takes the tap. The null check comes first because mouseClick needs a real widget.
    static void tap(ContactsRenderer *r)
    {
        ASSERT_TRUE(r);
        QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(3, 3));
    }

    // Texts of the calls to that function since the last clearCalls(), in call order. Comparing
    // the whole list also proves that nothing was sent twice.
    QStringList gcmRequests(const QString &function) const
    {
        QStringList out;
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function == function)
                out << call.text();
        return out;
    }
    // Searches from the newest call back, because a test may ask for a picture several times and
    // the answer belongs to the last request. Empty when there was none.
    QString cameraRequest() const
    {
        const auto calls = bridge.callsTo("Camera");
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->function == QLatin1String("captureFromAttachment"))
                return it->text();
        return {};
    }

    // Replies to the screen's own commands come as REGISTER, while notices nobody asked for come
    // as RETRIEVE_NOTE. Keep the two apart: the same text on the other channel tests something
    // else.
    void gcmReply(const QString &text) { bridge.notify("GCM", "REGISTER", text); }
    void push(const QString &text) { bridge.notify("GCM", "RETRIEVE_NOTE", text); }
    void pick(const QString &answer) { bridge.notify("Camera", "ITEM_CAPTURED", answer); }

    // A picture picked as the capture service leaves it: temp_ + name.
    QString pickPicture(BroadcastListView *view)
    {
        // The screen chooses the file name and the capture side must use it. The base name is
        // field 2 of the request, as in "ATTACH_PROFILE_PIC^ATTACH_PROFILE_PIC^GRP_...^0".
        view->grpPic_clickHandler();
        const QString base = cameraRequest().section('^', 2, 2);
        const QString name = base + ".jpg";
        // The file has to exist before the answer is given, since an answer naming a missing file
        // yields no picture. The answer carries the name without "temp_".
        const QString path = MediaFolder::pathForNew("temp_" + name);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(path, "JPG"));
        pick("ATTACH_PROFILE_PIC@" + name);
        // The picture may appear after the answer has been handled, so wait for it before the name
        // is used.
        EXPECT_TRUE(QTest::qWaitFor([view] { return !view->shownPicture().isNull(); }, 2000));
        return name;
    }

    int groupCount() { return alertScalar("SELECT COUNT(*) FROM BroadcastGroup").toInt(); }
    // Counts the message tables, one per stored group, such as GRP_37. In LIKE the underscore
    // stands for any single character. Zero proves that a refused reply left no table behind,
    // which groupCount() alone would not show.
    int groupTables()
    {
        return alertScalar(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'GRP_%'")
            .toInt();
    }

    // Raises the back key as the bus reports it. With the tested screen gone it must have no
    // effect, which several tests rely on.
    void backKey()
    {
        OptionDataClass d;
        d.Action = "BACK_CLICKED";
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, d);
    }

    QString activeName() const { return stage->screens()->activeScreenName(); }
    // Gives a default object when the screen was handed data of another type or none. Empty fields
    // alone therefore prove little, so check activeName() as well.
    OptionDataClass activeData() const
    {
        return stage->screens()->activeScreen()->data().value<OptionDataClass>();
    }
};

// --- Opening and states -----------------------------------------------------------

TEST_F(BroadcastListViewTest, OpensOnTheTitleStepWithANewWrapperAndTheBusKept)
{
    // The old wrapper serves as an address to compare with and is not used otherwise. Opening the
    // screen must put a different one into the model.
    GCM *before = model.renewGcmLib();
    BroadcastListView *view = open();
    ASSERT_TRUE(view);
    EXPECT_NE(model.gcmLib, before);
    EXPECT_EQ(view->scrHead()->label1()->text(), "New Group");
    EXPECT_EQ(view->currentState(), "GrpTitle");
    // The first group belongs to the title step and the second to the member step, so exactly one
    // step may be on view.
    for (QWidget *w : std::initializer_list<QWidget *> { view->titlePane(), view->btnBarNext() })
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    for (QWidget *w :
        std::initializer_list<QWidget *> { view->smallPicRow(), view->dg(), view->btnBarAction() })
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_FALSE(view->busyStrip()->isVisible());

    // The bus of the screen below still reaches its listeners.
    answers.clear();
    // An action of no meaning to the screen. The fixture's listener was there before the screen
    // opened, so hearing it once shows that opening removed no one else's listeners and doubled
    // none.
    OptionDataClass probe;
    probe.Action = "PROBE";
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, probe);
    EXPECT_EQ(answersFor(QString(), "PROBE").size(), 1);
}

// Turned, the title step still has room for its picture, caption, title
// and buttons: none squeezed over another.
TEST_F(BroadcastListViewTest, TheTitleStepFitsUprightAndTurned)
{
    // The third size is lower than both others, which makes it the tightest for the height of the
    // title step.
    BroadcastListView *view = open();
    ASSERT_TRUE(view);
    for (const QSize size : { QSize(600, 1024), QSize(1024, 600), QSize(800, 480) }) {
        SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        stage->resize(size);
        // A resize is laid out through events; without this the check would measure the previous
        // layout.
        QApplication::processEvents();
        // Warnings are tolerated, while any other layout problem fails the test.
        for (const LayoutCheck::Problem &problem : LayoutCheck::check(view))
            EXPECT_TRUE(problem.isWarning()) << problem.toString().toStdString();
    }
}

TEST_F(BroadcastListViewTest, TitleStepRefusesOnlyAnEmptyTitleAndEveryPassageReloadsTheMembers)
{
    partners(3);
    BroadcastListView *view = open();
    ASSERT_TRUE(view);
    clickBar(view->btnBarNext(), 0);
    EXPECT_EQ(toasts().count("Please enter a title for the group..."), 1);
    EXPECT_EQ(view->currentState(), "GrpTitle");
    // A refused press must not leave the button marked as chosen.
    EXPECT_EQ(view->btnBarNext()->selectedIndex(), -1);

    // Blanks are a title, kept as typed.
    next(view, "  ", 3);
    // The title is not trimmed: two blanks pass the empty check and are shown as two blanks.
    EXPECT_EQ(view->labGrpTitle()->text(), "  ");
    EXPECT_TRUE(view->dg()->isVisible());
    EXPECT_TRUE(view->btnBarAction()->isVisible());
    EXPECT_FALSE(view->titlePane()->isVisible());
    QStringList shown;
    for (const QVariant &r : view->dsplyContactArr())
        shown << r.toMap().value("MyFriendsEmailID").toString();
    // Newest history first, following the times that partners() gave them.
    EXPECT_EQ(shown, QStringList({ "p0@example.org", "p1@example.org", "p2@example.org" }));

    tap(row(view, 1));
    EXPECT_EQ(view->strShareEmailID, "p1@example.org");

    // Back to the title, and on again: nothing is ticked any more.
    clickBar(view->btnBarAction(), 0);
    EXPECT_EQ(view->currentState(), "GrpTitle");
    EXPECT_EQ(view->btnBarAction()->selectedIndex(), -1);
    next(view, "Trip", 3);
    // All three lists must be emptied together. They are paired by position, so one left over
    // would assign names or ids to the wrong people.
    EXPECT_EQ(view->strShareEmailID, "");
    EXPECT_EQ(view->strShareFriendNames, "");
    EXPECT_EQ(view->strFriendsUserID, "");
    for (const QVariant &r : view->dsplyContactArr())
        EXPECT_FALSE(r.toMap().value("Selected").toBool());
    // The flag in the data and the box on screen are checked separately, since a reused row could
    // still show an old tick over fresh data.
    ASSERT_TRUE(row(view, 1));
    EXPECT_FALSE(row(view, 1)->checkBox()->isChecked());
}

TEST_F(BroadcastListViewTest, TickedRowsGiveThreeListsPairedByPosition)
{
    partner("ann@example.org", "Ann", 7, "12:00:00");
    partner("bob@example.org", "Bo;b^x", 8, "11:00:00");
    partner("cy@example.org", "Cy", 9, "10:00:00");
    BroadcastListView *view = open();
    ASSERT_TRUE(view);
    next(view, "Trip", 3);

    // Ticked in the order Cy, Ann, Bob, yet the lists come out as Ann, Bob, Cy. They follow the
    // order on screen, not the order of the taps.
    tap(row(view, 2));
    tap(row(view, 0));
    tap(row(view, 1));
    EXPECT_EQ(view->strShareEmailID, "ann@example.org;bob@example.org;cy@example.org");
    EXPECT_EQ(view->strFriendsUserID, "7;8;9");
    // A name can neither add an entry nor split a field.
    EXPECT_EQ(view->strShareFriendNames, QString("Ann;Bo\uFF1Bb\u02C6x;Cy"));

    // Unticking takes the person out of all three lists at once and leaves no stray separator.
    tap(row(view, 0));
    tap(row(view, 1));
    EXPECT_EQ(view->strShareEmailID, "cy@example.org");
    EXPECT_EQ(view->strFriendsUserID, "9");
    EXPECT_EQ(view->strShareFriendNames, "Cy");
    tap(row(view, 2));
    EXPECT_EQ(view->strShareEmailID, "");
    EXPECT_EQ(view->strFriendsUserID, "");

    // Offline a tap changes nothing but says so.
    model.bWIFIConnected = false;
    // Both connection flags are false now. The lists and the tick must stay as they were, so the
    // tap is refused before anything changes.
    tap(row(view, 0));
    EXPECT_EQ(view->strShareEmailID, "");
    EXPECT_FALSE(row(view, 0)->checkBox()->isChecked());
    EXPECT_EQ(toasts().count("\nNo internet connection..Please connect & try again...\n"), 1);
}

TEST_F(BroadcastListViewTest, MemberListShowsTwentyThenTenMoreWithinAHundredPixelsOfTheEnd)
{
    struct Case
    {
        int loaded;
        QList<int> steps; // rows shown after each scroll to the end
    };
    // Fewest last: each case drops the partners beyond its count.
    const Case cases[] { { 31, { 30, 31 } }, { 25, { 25, 25 } }, { 20, { 20 } } };
    partners(31);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.loaded);
        // SUBSTR from the fourth character turns "SH-12" into "12". The cast makes the comparison
        // numeric; as text, "9" would count as greater than "25" and the wrong rows would go.
        alertExec("DELETE FROM ShareHistory WHERE CAST(SUBSTR(ShareHistoryID, 4) AS INTEGER) > ?",
            { c.loaded });
        BroadcastListView *view = open();
        ASSERT_TRUE(view);
        next(view, "Trip", 20);
        QScrollBar *bar = view->dg()->scrollBar();
        // The list must be longer than the margin, otherwise there is no position outside it and
        // the next check would mean nothing.
        ASSERT_GT(bar->maximum(), BroadcastListView::PagingMargin);
        // Further than 100 pixels from the end: nothing more.
        bar->setValue(bar->maximum() - BroadcastListView::PagingMargin - 1);
        EXPECT_EQ(view->dsplyContactArr().size(), 20);
        for (int shown : c.steps) {
            const qsizetype before = view->dsplyContactArr().size();
            // Two pixels beyond the position tried above, now just within the margin. The maximum
            // is read anew in each step because added rows can move it.
            bar->setValue(bar->maximum() - BroadcastListView::PagingMargin + 1);
            EXPECT_EQ(view->dsplyContactArr().size(), shown);
            // lastNewValue() is compared only after rows were added; a scroll that adds none makes
            // no claim about it.
            if (shown > before) {
                EXPECT_EQ(view->lastNewValue(), bar->value());
            }
        }
        for (const QVariant &r : view->dsplyContactArr())
            EXPECT_FALSE(r.toMap().value("Selected").toBool());
        // Everything is loaded at once and paging only decides how much is shown, so the full list
        // has its final size from the start.
        EXPECT_EQ(view->mainContactArr().size(), c.loaded);
        // Closes this case's screen, so the next one opens afresh on the reduced history.
        backKey();
        deferredDeletes();
    }
}

// --- Create -----------------------------------------------------------------------

TEST_F(BroadcastListViewTest, CreateSendsTheCommandAndStoresTheGroupFromTheReply)
{
    // One case holds the ticks, the command they must produce and the rows the reply must leave,
    // so sending and storing are checked against the same input.
    struct Case
    {
        const char *name;
        QList<int> ticked;
        QString command;
        QStringList users; // GroupUser rows in order: name, admin flag
        QStringList lines; // INFO lines of GRP_37
        QString lastMessage;
    };
    // The part both cases share: title, empty picture name, user id, address, name and
    // registration id. The '^' in the title is replaced but its trailing blank is kept. The lists
    // of ids, addresses and names follow, so no member means three empty fields.
    const QString head = "CREATE_GROUP^Trip \u02C6 crew ^^11^me@example.org^Me^REG1^";
    const Case cases[] {
        { "no member", {}, head + "^^", { "Me 1" }, { "Me ( me@example.org )  added" },
            "New group created" },
        { "three members in list order", { 2, 0, 1 },
            head + "7;8;9^ann@example.org;bob@example.org;cy@example.org^Ann;Bo\uFF1Bb;Cy",
            { "Me 1", "Ann 0", "Bo\uFF1Bb 0", "Cy 0" },
            { "Me ( me@example.org )  added", "Ann ( ann@example.org )  added",
                "Bo\uFF1Bb ( bob@example.org )  added", "Cy ( cy@example.org )  added" },
            "Cy ( cy@example.org )  added" },
    };
    partner("ann@example.org", "Ann", 7, "12:00:00");
    partner("bob@example.org", "Bo;b", 8, "11:00:00");
    partner("cy@example.org", "Cy", 9, "10:00:00");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases get the same group id 37, so the rows and the message table of the first must
        // go before the second runs.
        alertExec("DELETE FROM BroadcastGroup");
        alertExec("DELETE FROM GroupUser");
        alertExec("DROP TABLE IF EXISTS GRP_37");
        // A good reply closes the screen, which may then be destroyed. A QPointer turns null in
        // that case instead of dangling.
        QPointer<BroadcastListView> view = open();
        ASSERT_TRUE(view);
        next(view, "Trip ^ crew ", 3);
        for (int i : c.ticked)
            tap(row(view, i));
        clickBar(view->btnBarAction(), 1);
        // A list with one element: the command went out exactly once. No picture was chosen, so no
        // upload comes before it.
        EXPECT_EQ(gcmRequests("GroupMessage"), QStringList { c.command });
        EXPECT_TRUE(gcmRequests("FileTransfer").isEmpty());
        // While the answer is pending the buttons and the title are locked, so the group can
        // neither be sent twice nor renamed under way.
        EXPECT_TRUE(view->isBusy());
        EXPECT_FALSE(view->btnBarAction()->isEnabled());
        EXPECT_FALSE(view->txtGroupTitle()->isEnabled());
        EXPECT_TRUE(view->busyStrip()->isVisible());

        gcmReply(kCreated);
        EXPECT_EQ(activeName(), kShareCentral) << "the screen closes";
        // The group row is there at once but its members are stored later by timers. Reading the
        // tables without this wait would miss them.
        QTest::qWait(GroupDAO::MEMBER_DELAY_MS * 2 + 50);

        const auto groups = alertQuery("SELECT * FROM BroadcastGroup");
        ASSERT_EQ(groups.size(), 1);
        const QVariantMap &g = groups.first();
        EXPECT_EQ(g.value("ServerGroupID").toLongLong(), 37);
        // The replacement of '^' is for the command alone; the database keeps the title the user
        // typed.
        EXPECT_EQ(g.value("GroupTitle").toString(), "Trip ^ crew ") << "stored as typed";
        EXPECT_EQ(g.value("GroupType").toString(), "GROUP");
        EXPECT_EQ(g.value("ProfilePic").toString(), "");
        EXPECT_EQ(g.value("CreatedByID").toString(), "11");
        EXPECT_EQ(g.value("CreatedByName").toString(), "Me");
        EXPECT_EQ(g.value("CreatedOn").toString(), "2026-03-01 10:00:00");
        // Holds the last member's line. Without members it is "New group created", although GRP_37
        // has a line for the creator.
        EXPECT_EQ(g.value("LastMessage").toString(), c.lastMessage);
        QStringList users;
        // Ordered by rowid, which is the order of insertion: the creator first and as the one
        // admin, then the members in list order.
        for (const QVariantMap &u :
            alertQuery("SELECT Name, IsAdmin FROM GroupUser WHERE ServerGroupID = 37 "
                       "AND IsActive = 1 ORDER BY rowid"))
            users << u.value("Name").toString() + " " + u.value("IsAdmin").toString();
        EXPECT_EQ(users, c.users);
        QStringList lines;
        for (const QVariantMap &m : alertQuery("SELECT Message, MessageType FROM GRP_37 ORDER "
                                               "BY rowid")) {
            EXPECT_EQ(m.value("MessageType").toString(), "INFO");
            lines << m.value("Message").toString();
        }
        EXPECT_EQ(lines, c.lines);
        deferredDeletes();
    }
}

TEST_F(BroadcastListViewTest, PictureUploadGoesFirstAndOnlyItsSuccessSendsTheCommand)
{
    BroadcastListView *view = open();
    ASSERT_TRUE(view);
    const QString picture = pickPicture(view);
    EXPECT_EQ(view->grpProfilePicName(), picture);
    EXPECT_TRUE(view->isProfilePicChanged());
    // No partners were added, so the member list is empty and the command ends in three empty
    // fields.
    next(view, "Trip", 0);
    clickBar(view->btnBarAction(), 1);
    // The picture's name appears twice, then the user's address and the word that tells this
    // upload from others.
    EXPECT_EQ(gcmRequests("FileTransfer"),
        QStringList { picture + "^" + picture + "^me@example.org^UPLOAD_GROUP_PROFILE_PIC" });
    EXPECT_TRUE(gcmRequests("GroupMessage").isEmpty());

    // Progress is no answer: nothing goes out and the wait goes on.
    gcmReply("TRANSFER_PROGRESS^37");
    EXPECT_TRUE(gcmRequests("GroupMessage").isEmpty());
    EXPECT_TRUE(view->isBusy());

    gcmReply("FILE_UPLOADED^5");
    // Sent only now, with the picture's name in the field after the title, so the command never
    // names a picture that failed to upload.
    EXPECT_EQ(gcmRequests("GroupMessage"),
        QStringList { "CREATE_GROUP^Trip^" + picture + "^11^me@example.org^Me^REG1^^^" });
    // A late progress report creates no group.
    gcmReply("TRANSFER_PROGRESS^37");
    // The progress text has a number just where a success has the group id. Read carelessly,
    // "TRANSFER_PROGRESS^37" would create group 37.
    EXPECT_EQ(groupCount(), 0);
    EXPECT_EQ(groupTables(), 0);
    EXPECT_TRUE(view->isBusy());

    // A different id from the 37 in the progress reports, so the stored group can only come from
    // this reply.
    gcmReply("CREATE_GROUP_SUCCESSFUL^41^2026-03-01 10:00:00");
    EXPECT_EQ(
        alertScalar("SELECT ProfilePic FROM BroadcastGroup WHERE ServerGroupID = 41").toString(),
        picture);
    EXPECT_EQ(groupTables(), 1);
    EXPECT_EQ(activeName(), kShareCentral);
}

TEST_F(BroadcastListViewTest, FailedRepliesShowTheirNoticeStoreNothingAndLeaveTheScreenUsable)
{
    // The two replies are played in sequence. A null createReply also means that no create command
    // may be sent.
    struct Case
    {
        const char *uploadReply; // the upload's final reply
        const char *createReply; // none: the upload failed
        QString notice;
    };
    // Any final upload word other than FILE_UPLOADED is a failure, even one that sounds good such
    // as THUMB_UPLOADED, while the number after FILE_UPLOADED may be missing. For the create reply
    // the id decides: "abc", 0, none at all and 1234567890123456789 are all refused, though the
    // last would fit a signed 64-bit integer.
    const Case cases[] {
        { "GROUP_PROFILE_PIC_UPLOAD_ERROR", nullptr,
            "\nAn error occurred... Please try again...\n" },
        { "NO_INTERNET_CONNECTION", nullptr, "\nNo internet connection..\n" },
        { "ABORT_SUCCESSFUL", nullptr, "\nAn error occurred... Please try again...\n" },
        { "THUMB_UPLOADED", nullptr, "\nAn error occurred... Please try again...\n" },
        { "FILE_UPLOADED^5", "NO_INTERNET_CONNECTION",
            "\nOops.. Tovra finds no data connection\n" },
        { "FILE_UPLOADED^5", "GROUP_ERROR", "\nNetwork Error... Please try again...\n" },
        { "FILE_UPLOADED", "CREATE_GROUP_SUCCESSFUL^abc^2026-03-01",
            "\nNetwork Error... Please try again...\n" },
        { "FILE_UPLOADED^5", "CREATE_GROUP_SUCCESSFUL^0^2026-03-01",
            "\nNetwork Error... Please try again...\n" },
        { "FILE_UPLOADED^5", "CREATE_GROUP_SUCCESSFUL",
            "\nNetwork Error... Please try again...\n" },
        { "FILE_UPLOADED^5", "CREATE_GROUP_SUCCESSFUL^1234567890123456789^t",
            "\nNetwork Error... Please try again...\n" },
        { "FILE_UPLOADED^5", "ABORT_SUCCESSFUL", "\nNetwork Error... Please try again...\n" },
    };
    partners(1);
    BroadcastListView *view = open();
    ASSERT_TRUE(view);
    const QString picture = pickPicture(view);
    next(view, "Trip", 1);
    tap(row(view, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.uploadReply) + " / " + (c.createReply ? c.createReply : "-"));
        bridge.clearCalls();
        // Several cases share a notice and the toasts add up over the loop, so the check is for
        // one more than before.
        const int noticesBefore = int(toasts().count(c.notice));
        // Each attempt uploads the picture again.
        clickBar(view->btnBarAction(), 1);
        EXPECT_EQ(gcmRequests("FileTransfer").size(), 1);
        gcmReply(c.uploadReply);
        EXPECT_EQ(gcmRequests("GroupMessage").size(), c.createReply ? 1 : 0);
        if (c.createReply)
            gcmReply(c.createReply);
        EXPECT_EQ(toasts().count(c.notice), noticesBefore + 1);
        EXPECT_EQ(groupCount(), 0);
        EXPECT_EQ(groupTables(), 0);
        // After a failure the user can press create again without retyping or ticking anew. The
        // next pass of the loop does just that on the same screen.
        EXPECT_EQ(activeName(), "BroadcastListView");
        EXPECT_EQ(view->currentState(), "GrpContacts");
        EXPECT_FALSE(view->isBusy());
        EXPECT_TRUE(view->btnBarAction()->isEnabled());
        EXPECT_TRUE(view->txtGroupTitle()->isEnabled());
        EXPECT_FALSE(view->busyStrip()->isVisible());
        EXPECT_EQ(view->strShareEmailID, "p0@example.org") << "the selection stays";
        EXPECT_EQ(view->grpProfilePicName(), picture);
    }
}

TEST_F(BroadcastListViewTest, CreateRefusesAnEmptyTitleAndNoConnectionWithoutSending)
{
    BroadcastListView *view = open();
    ASSERT_TRUE(view);
    next(view, "Trip", 0);

    // Both flags have to be off to be offline. The title is filled in, so the connection is the
    // one reason to refuse.
    model.bWIFIConnected = model.bNetConnected = false;
    clickBar(view->btnBarAction(), 1);
    EXPECT_EQ(
        toasts().count("Oops.. Tovra finds no data connection.\nPlease connect and try again.."),
        1);

    // Connected again, now by the other flag, which leaves the empty title as the one reason to
    // refuse.
    model.bNetConnected = true;
    // The title is emptied while the member step is showing, so the check made when leaving the
    // title step does not cover this; create has to check for itself.
    view->txtGroupTitle()->setPlainText("");
    clickBar(view->btnBarAction(), 1);
    EXPECT_EQ(toasts().count("\n\nPlease write a title for the group...\n\n"), 1);

    EXPECT_TRUE(gcmRequests("GroupMessage").isEmpty());
    EXPECT_TRUE(gcmRequests("FileTransfer").isEmpty());
    EXPECT_FALSE(view->isBusy());
    EXPECT_TRUE(view->btnBarAction()->isEnabled());
}

TEST_F(BroadcastListViewTest, ReplyAfterLeavingStoresTheGroupButNeverMovesTheStack)
{
    BroadcastListView *view = open();
    ASSERT_TRUE(view);
    next(view, "Trip", 0);
    clickBar(view->btnBarAction(), 1);
    // Leaves while the reply is outstanding and destroys the screen, so view must not be used from
    // here on. Storing the group cannot depend on the screen being alive.
    backKey();
    deferredDeletes();
    ASSERT_EQ(activeName(), kShareCentral);
    // The length is compared as well as the name, because one screen popped and another of the
    // same name pushed would look alike.
    const int screens = stage->screens()->length();

    gcmReply(kCreated);
    EXPECT_EQ(groupCount(), 1);
    EXPECT_EQ(groupTables(), 1);
    EXPECT_EQ(activeName(), kShareCentral);
    EXPECT_EQ(stage->screens()->length(), screens);

    // A picture uploaded after leaving starts no command for nobody.
    view = open();
    ASSERT_TRUE(view);
    pickPicture(view);
    next(view, "Other", 0);
    clickBar(view->btnBarAction(), 1);
    // Here the deletions are not flushed, so the closed screen may still exist when the upload's
    // answer comes. Being off the stack must be enough to stop the create command.
    backKey();
    bridge.clearCalls();
    gcmReply("FILE_UPLOADED^5");
    EXPECT_TRUE(gcmRequests("GroupMessage").isEmpty());
    // Still the one group from the first half of the test.
    EXPECT_EQ(groupCount(), 1);
    EXPECT_EQ(activeName(), kShareCentral);
}

// --- Picture ----------------------------------------------------------------------

TEST_F(BroadcastListViewTest, PicturePickAnswersAndTheViewerOfTheChosenPicture)
{
    BroadcastListView *view = open();
    ASSERT_TRUE(view);
    view->grpPic_clickHandler();
    const QString request = cameraRequest();
    const QStringList fields = request.split('^');
    // An ASSERT, since the field accesses below need all four fields.
    ASSERT_EQ(fields.size(), 4) << request.toStdString();
    EXPECT_EQ(fields.mid(0, 2), QStringList({ "ATTACH_PROFILE_PIC", "ATTACH_PROFILE_PIC" }));
    EXPECT_TRUE(fields.at(2).startsWith("GRP_"));
    // Four characters of prefix and 36 more, so the name contains no '^' that would split the
    // request further.
    EXPECT_EQ(fields.at(2).size(), 4 + 36);
    EXPECT_EQ(fields.at(3), "0");

    struct Case
    {
        const char *answer;
        int notices;
    };
    // None of these gives a picture; only NOT_CAPTURED says so.
    const Case none[] { { "NOT_CAPTURED", 1 }, { "SizeExceeded", 0 },
        { "ATTACH_PROFILE_PIC@../evil.jpg", 0 }, { "ATTACH_PROFILE_PIC@GRP_a^b.jpg", 0 },
        { "ATTACH_PROFILE_PIC@GRP_missing.jpg", 0 } };
    for (const Case &c : none) {
        SCOPED_TRACE(c.answer);
        const int before = int(toasts().count("Picture not attached ..."));
        // Asks again for each case, so every answer meets a screen that is waiting for one.
        view->grpPic_clickHandler();
        pick(c.answer);
        // Gives a picture loaded late the chance to show up, so the checks below cannot pass
        // merely by being too early.
        QCoreApplication::processEvents();
        EXPECT_EQ(toasts().count("Picture not attached ..."), before + c.notices);
        EXPECT_EQ(view->grpProfilePicName(), "");
        EXPECT_FALSE(view->isProfilePicChanged());
        EXPECT_TRUE(view->shownPicture().isNull());
    }

    // A picture is kept when a later pick is cancelled.
    const QString picture = pickPicture(view);
    view->grpPic_clickHandler();
    pick("NOT_CAPTURED");
    EXPECT_EQ(view->grpProfilePicName(), picture);

    next(view, "Trip", 0);
    bridge.clearCalls();
    // The same picture has two uses: on the title step a click picks a new one, on the member step
    // it opens the viewer.
    view->grpPicSmall()->click();
    EXPECT_TRUE(bridge.callsTo("Camera").isEmpty()) << "no pick on the member step";
    auto *viewer = qobject_cast<PicDisplayPopup *>(model.topPopup());
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isSinglePicView);
    ASSERT_TRUE(viewer->myImage());
    // QImage compares by content, so this holds whether the viewer shares the image or has a copy.
    EXPECT_EQ(viewer->myImage()->source().value<QImage>(), view->shownPicture());
}

TEST_F(BroadcastListViewTest, WithoutAPictureTheMemberStepPictureDoesNothing)
{
    BroadcastListView *view = open();
    ASSERT_TRUE(view);
    next(view, "Trip", 0);
    // With nothing to show, the click must neither open an empty viewer nor fall back to picking.
    view->grpPicSmall()->click();
    EXPECT_FALSE(model.hasPopups());
    EXPECT_TRUE(bridge.callsTo("Camera").isEmpty());
}

// --- Bus, pushed notices and leaving ---------------------------------------------

TEST_F(BroadcastListViewTest, PushedNoticesFollowTheTableWithTheFieldZeroRule)
{
    // A message table with one unread row, so that the notice for group 12 finds a real group.
    alertExec("CREATE TABLE GRP_12 (GMID PRIMARY KEY, isViewed BOOLEAN)");
    alertExec("INSERT INTO GRP_12 VALUES ('a', 0)");
    // The four texts after the screen name are what the next screen is handed. They are left
    // empty, and not compared, when the tested screen stays.
    struct Case
    {
        QString text;
        QString screen; // active afterwards
        QString mode, type, action, option;
        int screens; // stack length afterwards
    };
    const QString me = "BroadcastListView";
    // The first field alone selects the action, so "NOTE^MESSAGE^..." is no message. A bare
    // CONTACT_REQUEST opens the buddy requests, but with an address after it the screen stays.
    // Fields are checked before use: "../etc" is not taken as an address, nor "12a" as a group id.
    const Case cases[] {
        { "GROUP_MESSAGE^12^bob@example.org^Bob", me, {}, {}, {}, {}, 3 },
        { "SEND_GROUP_MESSAGE^bob@example.org^Bob", me, {}, {}, {}, {}, 3 },
        { "CONTACT_REQUEST", kShareCentral, "SHOW_CONTACTS", {}, "Buddy Requests", {}, 2 },
        { "CONTACT_REQUEST^bob@example.org", me, {}, {}, {}, {}, 3 },
        { "CONTACT_REQUEST_ACCEPTED^bob@example.org^Bob", kChat, {}, "bob@example.org", "Bob", {},
            4 },
        { "MESSAGE^bob@example.org^Bob", kChat, {}, "bob@example.org", "Bob", {}, 4 },
        { "CONTACT_UNFRIEND^bob@example.org^Bob", kChat, {}, "bob@example.org", "Bob", {}, 4 },
        { "NOTE^MESSAGE^bob@example.org", me, {}, {}, {}, {}, 3 },
        { "MESSAGE^../etc^Bob", me, {}, {}, {}, {}, 3 },
        { "RETRIEVE_SHARED_NOTE^5", kShareCentral, "SHARED_NOTES", {}, {}, {}, 2 },
        { "OPEN_GROUP^12", kChat, "GROUP", "12", "GET_GROUP_INFO", "GET_GROUP_INFO", 4 },
        { "OPEN_GROUP^12a", me, {}, {}, {}, {}, 3 },
        { "DROPBOX_LINKED^x", me, {}, {}, {}, {}, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Rebuilds the two-screen stack, because the previous case may have left a chat on top or
        // replaced Share Central.
        stage->screens()->popToFirstScreen();
        stage->screens()->pushScreen([] { return new PlaceholderScreen(kShareCentral); });
        ASSERT_TRUE(open());
        answers.clear();
        push(c.text);
        EXPECT_EQ(activeName(), c.screen);
        EXPECT_EQ(stage->screens()->length(), c.screens);
        if (c.screen != me) {
            const OptionDataClass data = activeData();
            EXPECT_EQ(data.Mode, c.mode);
            EXPECT_EQ(data.Type, c.type);
            EXPECT_EQ(data.Action, c.action);
            EXPECT_EQ(data.Option, c.option);
        }
        deferredDeletes();
    }
}

TEST_F(BroadcastListViewTest, PushedLocationGpsAndMergeNotices)
{
    BroadcastListView *view = open();
    ASSERT_TRUE(view);
    push("LATEST_LOCATION_NAME^Oslo");
    EXPECT_EQ(model.strSelectedLocation, "Oslo");
    // Receiving a location name also marks GPS as on; the status notice then turns it off again.
    EXPECT_TRUE(model.isGpsOn);
    push("GPS_STATUS^OFF");
    EXPECT_FALSE(model.isGpsOn);

    answers.clear();
    alertExec("CREATE TABLE GRP_12 (GMID PRIMARY KEY, isViewed BOOLEAN)");
    alertExec("INSERT INTO GRP_12 VALUES ('a', 0)");
    push("GROUP_MESSAGE^12");
    // The count is broadcast on the bus instead of shown by this screen. It is 1 because GRP_12
    // has one row with isViewed 0.
    const auto counted = answersFor("GRP_CHAT_MSG_COUNT");
    ASSERT_EQ(counted.size(), 1);
    // value(0) gives an invalid QVariant for an empty list, which reads as 0 and fails the check
    // instead of crashing.
    EXPECT_EQ(counted.first().data.resultArr.value(0).toMap().value("ChatMsgCount").toInt(), 1);

    // With a merge under way the notice that otherwise leads to Share Central is refused with a
    // toast, and the screen stays.
    model.isMergingShareDB = true;
    push("RETRIEVE_SHARED_NOTE^5");
    EXPECT_EQ(toasts().count("Another shared note retrieval in process.. "), 1);
    EXPECT_EQ(activeName(), "BroadcastListView");
}

TEST_F(BroadcastListViewTest, BusCommandsNavigateAndALeftScreenHearsNothing)
{
    struct Case
    {
        QString action, mode, option;
        QString screen; // active afterwards
        int screens;
    };
    const QString me = "BroadcastListView";
    // Going back or through the navigator ends with two screens, the tested one gone. Creating a
    // note pushes on top and keeps it, hence 4. The rows that expect the tested screen itself are
    // commands it must ignore.
    const Case cases[] {
        { "BACK_CLICKED", {}, {}, kShareCentral, 2 },
        { "OPTION_CLICKED", "NOTE_EDIT", "NewNote", "CreateNoteView", 4 },
        { "OPTION_CLICKED", "NOTE_EDIT", "Done", me, 3 },
        { "NAVIGATOR_CLICKED", "SHOW_ALL_TODO", {}, "ShowAllView", 2 },
        { "NAVIGATOR_CLICKED", "SHOW_ALL_NOTEBOOK", {}, "NotebookContextView", 2 },
        { "NAVIGATOR_CLICKED", "SHOW_SHARED_NOTE", {}, kShareCentral, 2 },
        { "NAVIGATOR_CLICKED", "SHOW_ALL_TAG", {}, "ContextClueView", 2 },
        { "NAVIGATOR_CLICKED", "SHOW_WEEK_SCHEDULE", {}, "DayWeekView", 2 },
        { "NAVIGATOR_CLICKED", "SHOW_LOCATIONS", {}, me, 3 },
        { "REFRESH_DATA", "ITEM_DELETED_UPDATED", {}, me, 3 },
    };
    // Used as the target of a new note, so the create-note case expects exactly these two values
    // in its data.
    model.defaultNotebookID = "NB1";
    model.defaultNotebookTitle = "Inbox";
    // Counts the signal that ends the voice mode. The listener holds this by reference, so it has
    // to outlive the listener.
    int unloads = 0;
    QObject owner;
    model.addEventListener(
        QStringLiteral("unloadListenIn"), &owner, [&unloads](const AppModelEvent &) { ++unloads; });
    for (const Case &c : cases) {
        SCOPED_TRACE((c.action + " " + c.mode + " " + c.option).toStdString());
        stage->screens()->popToFirstScreen();
        stage->screens()->pushScreen([] { return new PlaceholderScreen(kShareCentral); });
        ASSERT_TRUE(open());
        // Set after open(), so what is measured below comes from the command and not from opening
        // the screen.
        model.isScreenLoading = false;
        unloads = 0;
        OptionDataClass d;
        d.Action = c.action;
        d.Mode = c.mode;
        d.Option = c.option;
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, d);
        EXPECT_EQ(activeName(), c.screen);
        EXPECT_EQ(stage->screens()->length(), c.screens);
        // Covering the screen with the note editor counts as leaving too, although it stays on the
        // stack.
        EXPECT_EQ(unloads, c.screen == me ? 0 : 1) << "leaving stops the voice mode";
        if (c.screen == "CreateNoteView") {
            const auto nav
                = stage->screens()->activeScreen()->data().value<NoteNavigationDataClass>();
            EXPECT_EQ(nav.Action, "CREATE_NOTE");
            EXPECT_EQ(nav.Type, "NOTE");
            EXPECT_EQ(nav.notebookID, "NB1");
            EXPECT_EQ(nav.notebookName, "Inbox");
            EXPECT_EQ(nav.noteID, "");
        } else if (c.screen == "ShowAllView") {
            EXPECT_TRUE(model.isScreenLoading);
            EXPECT_EQ(activeData().Mode, "SHOW_ALL_TODO");
        } else if (c.screen == "DayWeekView") {
            // The week view is pushed without data, unlike the other navigator targets, which are
            // told the mode that led to them.
            EXPECT_FALSE(stage->screens()->activeScreen()->data().isValid());
        } else if (c.screen != me && c.action == "NAVIGATOR_CLICKED") {
            EXPECT_EQ(activeData().Mode, c.mode);
        }
        if (c.screen != me) {
            // Gone: neither the bus nor a pushed notice reaches it.
            const int screens = stage->screens()->length();
            // Placeholders react to neither call, so a changed stack would mean that the old
            // screen is still listening. Deletions have not been flushed yet, so it must have
            // stopped listening on leaving, not on destruction.
            push("MESSAGE^bob@example.org^Bob");
            backKey();
            EXPECT_EQ(stage->screens()->length(), screens);
            EXPECT_EQ(activeName(), c.screen);
        }
        deferredDeletes();
    }
}

TEST_F(BroadcastListViewTest, ErrorsOnTheBusOpenTheErrorDialog)
{
    BroadcastListView *view = open();
    ASSERT_TRUE(view);
    // Any sender on the bus can raise this error; the screen has to show its text unchanged.
    // TearDown clears the dialog from the model.
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, ErrorDataClass { "disk full" });
    auto *error = qobject_cast<ErrorPopup *>(model.topPopup());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->labErrorMsg()->text(), "disk full");
}

} // namespace
