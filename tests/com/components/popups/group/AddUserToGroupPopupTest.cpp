/*
 * Drives the group member picker through a real stage and database, checking what it lists, how it
 * looks, how its search behaves and what it broadcasts. A test writes share history rows, opens
 * the pop-up by its registered name over a placeholder screen, then clicks, taps or sets text as a
 * user would. Results are read back from the pop-up's records and widgets, and from the answers
 * and toasts that the base fixture collects. The history must be written before the pop-up opens,
 * because the list is loaded on opening. The application model is a singleton, so its flags and
 * pop-up stack are put back around each test.
 */
#include "com/components/popups/group/AddUserToGroupPopup.h"

#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/model/ResolutionManager.h"
#include "support/SocialDbFixture.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

using P = AddUserToGroupPopup;

const QString kGroupInfo = "GroupInfoView";
// The capitals matter: searches must match this address whatever its case, while the broadcast
// must carry it exactly as stored.
const QString kAnn = "Ann@Example.org";
const QString kBob = "bob@example.org";
const QString kCara = "cara@example.org";
const QString kDev = "dev@example.org";

// Common ground for the tests: a clean model, a shown stage, and helpers that write history, work
// the pop-up and count what it sent.
class AddUserToGroupPopupTest : public SocialDbFixture
{
protected:
    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;
    // Numbers the rows written by partner(). GoogleTest builds a new fixture object for each test,
    // so it starts at 0 every time.
    int historyRows = 0;

    void SetUp() override
    {
        SocialDbFixture::SetUp();
        model.clearPopups();
        model.deviceRes = ResolutionManager::HIGH;
        // One flag is enough to be online. With the other left false, a test goes offline by
        // clearing this one alone.
        model.bWIFIConnected = true;
        model.bNetConnected = false;
        model.gcmRegisteredEmailID = "me@example.org";
        model.gcmRegisteredUsername = "Me";
        // Must come before open(), which creates the pop-up by name through the registry.
        P::registerWithUi();
        makeStage();
    }

    void TearDown() override
    {
        // The stage goes first and pending deletions are run next, so the widgets are gone before
        // the model is reset and the base fixture takes the database down.
        stage.reset();
        deferredDeletes();
        model.clearPopups();
        model.bWIFIConnected = model.bNetConnected = false;
        model.deviceRes = ResolutionManager::HIGH;
        model.gcmRegisteredEmailID.clear();
        model.gcmRegisteredUsername.clear();
        SocialDbFixture::TearDown();
    }

    // The group info screen (a stand-in of its name) is the active screen.
    void makeStage()
    {
        // Destroys the old stage before the new one is built; assigning from make_unique alone
        // would have both alive for a moment.
        stage.reset();
        stage = std::make_unique<Stage>(DeviceProfile::byName("phone-high"));
        // The binding is made for this stage before any pop-up opens on it; the tests then read
        // the stack through the model's topPopupName().
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen([] { return new PlaceholderScreen(kGroupInfo); });
        stage->show();
        // A failure here leaves only this helper, but as it happens during SetUp, GoogleTest then
        // skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    // Opened as the group info screen opens it: by name, over itself.
    QPointer<P> open(const QString &excluded = {})
    {
        auto *popup = qobject_cast<P *>(UiRegistry::createPopup(
            QString(P::NAME), QVariantMap { { "excludedUserEmailIds", excluded } }));
        // An EXPECT with a null return, because ASSERT macros need a function returning void.
        // Callers assert on the result themselves.
        EXPECT_NE(popup, nullptr) << "the real pop-up answers to its name";
        if (!popup)
            return nullptr;
        popup->open(stage->screens()->activeScreen(), true);
        // Lets posted layout and show events run, so that geometry and visibility can be read as
        // soon as this returns.
        QCoreApplication::processEvents();
        // The QPointer turns null when the pop-up is destroyed, which is how the tests see that it
        // has closed for good.
        return popup;
    }

    // A partner of the one-to-one history, one text at "HH:MM" on 1 March.
    void partner(const QString &email, const QString &name, const QString &time)
    {
        // Counted up before use, so the first row gets SH-1 and ShareID 101. Both identifiers stay
        // distinct even when the names or times are alike.
        ++historyRows;
        addShareHistory({
            { "ShareHistoryID", QString("SH-%1").arg(historyRows) },
            { "ShareID", 100 + historyRows },
            { "ByName", "Me" },
            { "FriendsEmailID", email },
            { "FriendsName", name },
            { "ShareType", "SHARED" },
            { "NotificationType", "TEXT" },
            { "NoteTitle", QString("message %1").arg(historyRows) },
            { "isViewed", 1 },
            { "isDeleted", 0 },
            { "isContactUnfriended", 0 },
            { "SharedOn", "2026-03-01 " + time + ":00" },
        });
    }

    // Newest first: Ann, Bob, Cara, Dev.
    void fourPartners()
    {
        // Written out of time order on purpose: a list in insertion order would begin with Cara
        // and fail the newest-first checks.
        partner(kCara, "Cara Moss", "10:00");
        partner(kAnn, "Ann Lee", "12:00");
        partner(kDev, "Dev Patel", "09:00");
        partner(kBob, "Bob Stone", "11:00");
    }

    // Reads one field from the pop-up's records, not from the widgets. Values are turned into
    // text, so ticks compare as "true" and "false", and an absent field gives an empty string.
    static QStringList column(P *popup, const char *field)
    {
        QStringList out;
        for (const QVariant &row : std::as_const(popup->pickRecords()))
            out << row.toMap().value(field).toString();
        return out;
    }

    // What the rows on screen show as names.
    static QStringList shownNames(const P *popup)
    {
        // Takes the text from the labels, so it can catch rows that were not redrawn although the
        // records are right. Renderers of another type are skipped.
        QStringList out;
        for (ListItemRenderer *row : popup->rList()->visibleRenderers())
            if (auto *contact = qobject_cast<ContactsRenderer *>(row))
                out << contact->nameLabel()->text();
        return out;
    }

    // Gives null when the renderer is not a contact row, so callers assert before using it.
    static ContactsRenderer *row(P *popup, int index)
    {
        return qobject_cast<ContactsRenderer *>(popup->rList()->rendererAt(index));
    }

    // A finger on the row, away from its check box.
    static void tap(P *popup, int index)
    {
        // Each tap toggles the tick, so a second one on the same row clears it. A missing row ends
        // only this helper; the calling test runs on with the failure recorded.
        ContactsRenderer *r = row(popup, index);
        ASSERT_TRUE(r) << "no row " << index;
        QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(3, 3));
    }

    // setText changes the whole text in one step, so a test word causes one change signal instead
    // of one per letter. Setting the same text again would signal nothing.
    static void typeSearch(P *popup, const QString &text) { popup->txtSearch()->setText(text); }

    // Counts the answers to partner queries so far. Opening the pop-up already adds one, so later
    // checks compare with a count taken just before the action.
    int phoneBookAnswers() const
    {
        int n = 0;
        for (const Answer &a : answers)
            n += a.type == TovraEvent::PHONEBOOK_EVENT;
        return n;
    }

    // Matches on both event type and action, so other messages on the same channel are not taken
    // for an add.
    QList<OptionDataClass> addMessages() const
    {
        QList<OptionDataClass> out;
        for (const Answer &a : answers)
            if (a.type == TovraEvent::TOVRA_EVENT && a.data.Action == "ADD_USER_TO_GROUP")
                out << a.data;
        return out;
    }

    // Counts toasts equal to the whole text, line breaks included; a toast that merely contains it
    // does not count.
    int toastCount(const QString &text) const { return int(toasts().count(text)); }

    // Runs pending deleteLater() calls. processEvents() does not do this when called outside a
    // running event loop, and these tests never enter one.
    static void deferredDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(AddUserToGroupPopupTest, ListsThePartnersOutsideTheGroupOverTheWholeStage)
{
    fourPartners();
    QPointer<P> popup = open(kBob + "^" + kDev);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->excludedUserEmailIds(), kBob + "^" + kDev);
    EXPECT_EQ(model.topPopupName(), "AddUserToGroupPopup");
    EXPECT_EQ(column(popup, "MyFriendsEmailID"), QStringList({ kAnn, kCara }))
        << "members left out, newest exchange first";
    EXPECT_EQ(shownNames(popup), QStringList({ "Ann Lee", "Cara Moss" }));
    EXPECT_EQ(column(popup, "Selected"), QStringList({ "false", "false" }));
    // Opening must query once; a second answer would mean the list was loaded twice.
    EXPECT_EQ(phoneBookAnswers(), 1);
    EXPECT_TRUE(answersFor({}, "GET_TOVRA_CONTACTS").size() == 1);
    EXPECT_TRUE(popup->isSrchDataFetched());

    EXPECT_EQ(popup->btnBarAdd()->text(), "Add to Group");
    EXPECT_TRUE(popup->rList()->isVisible());
    EXPECT_TRUE(popup->label1()->isVisible());
    EXPECT_TRUE(popup->btnSearch()->isVisible());
    EXPECT_FALSE(popup->txtSearch()->isVisible());
    EXPECT_FALSE(popup->bckImg()->isVisible());
    ContactsRenderer *ann = row(popup, 0);
    ASSERT_TRUE(ann);
    EXPECT_TRUE(ann->checkBox()->isVisible());
    // isHidden() holds only for a widget hidden explicitly, so this is stricter than checking that
    // it is not visible.
    EXPECT_TRUE(ann->button()->isHidden());
    EXPECT_EQ(ann->secondText(), kAnn);

    EXPECT_EQ(popup->geometry(), QRect(QPoint(0, 0), stage->size()));
    stage->resize(600, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(popup->geometry(), QRect(0, 0, 600, 900));

    popup->close();
    deferredDeletes();
    EXPECT_TRUE(popup.isNull());
    EXPECT_TRUE(model.popupArray.isEmpty());
    // Queries directly after the pop-up is destroyed. A listener still registered for it would be
    // called on a dead object here.
    const int before = phoneBookAnswers();
    ShareDAO().getGroupOutsideUsers(QString());
    EXPECT_EQ(phoneBookAnswers(), before + 1) << "the bus goes on without the pop-up";
}

TEST_F(AddUserToGroupPopupTest, SizesFollowTheDensityClass)
{
    struct Case
    {
        QLatin1StringView density;
        int titleFont, addFont, searchWidth, searchHeight, headerHeight;
        // Only the highest class has a fixed height to compare; for the others the layout decides
        // and the check is skipped.
        int addHeight; // 0: as laid out
    };
    const Case cases[] {
        { ResolutionManager::HIGH, 26, 20, 75, 60, 80, 0 },
        { ResolutionManager::VERY_HIGH, 30, 22, 80, 70, 90, 0 },
        { ResolutionManager::VERY_VERY_HIGH, 40, 28, 110, 95, 110, 95 },
    };
    partner(kAnn, "Ann Lee", "12:00");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.density.data());
        // Set before open(), so each pass measures a new pop-up built for that density.
        model.deviceRes = QString(c.density);
        QPointer<P> popup = open();
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->label1()->font().pixelSize(), c.titleFont);
        EXPECT_EQ(popup->txtSearch()->font().pixelSize(), c.titleFont);
        EXPECT_EQ(popup->btnBarAdd()->font().pixelSize(), c.addFont);
        EXPECT_EQ(popup->btnSearch()->width(), c.searchWidth);
        EXPECT_EQ(popup->txtSearch()->height(), c.searchHeight);
        EXPECT_EQ(popup->btnSearch()->height(), c.headerHeight);
        if (c.addHeight) {
            EXPECT_EQ(popup->btnBarAdd()->height(), c.addHeight);
        }
        popup->close();
        deferredDeletes();
    }
    // The size table is also asked directly, which covers the low and medium classes that the loop
    // does not open. Medium is the one class with a different logo.
    EXPECT_EQ(P::sizesFor(ResolutionManager::MEDIUM).logo, QLatin1StringView("TovraIconMed"));
    for (const auto density : { ResolutionManager::LOW, ResolutionManager::HIGH,
             ResolutionManager::VERY_HIGH, ResolutionManager::VERY_VERY_HIGH })
        EXPECT_EQ(P::sizesFor(QString(density)).logo, QLatin1StringView("TovraIcon"));
    EXPECT_EQ(P::sizesFor(ResolutionManager::LOW).searchButtonWidth, 58);
    EXPECT_EQ(P::sizesFor(ResolutionManager::MEDIUM).searchButtonWidth, 70);
}

TEST_F(AddUserToGroupPopupTest, WithEveryPartnerAMemberTheButtonLeadsToTheLookUp)
{
    partner(kAnn, "Ann Lee", "12:00");
    partner(kBob, "Bob Stone", "11:00");
    QPointer<P> popup = open(kAnn + "^" + kBob);
    ASSERT_TRUE(popup);
    EXPECT_EQ(toasts(),
        QStringList { "\n\nNo Tovra buddy found....\nPlease add a buddy to share note \n\n" });
    EXPECT_FALSE(popup->rList()->isVisible());
    EXPECT_TRUE(popup->pickRecords().isEmpty());
    // QRect::bottom() is top plus height minus 1, so a bar ending flush in a pop-up 800 high
    // reports 799.
    EXPECT_EQ(popup->addHg()->geometry().bottom(), popup->height() - 1)
        << "the add bar stays at the bottom";
    EXPECT_EQ(popup->btnBarAdd()->text(), "Add Tovra buddy");
    // The button takes 70 percent of the bar after a 10 pixel margin on each side: a contents
    // width of 480 leaves 460, giving 322 in whole-number division. The centre may be one pixel
    // off through rounding.
    const QRect bar = popup->addHg()->contentsRect().adjusted(10, 10, -10, -10);
    const QRect button = popup->btnBarAdd()->geometry();
    EXPECT_EQ(button.width(), bar.width() * 70 / 100);
    EXPECT_LE(qAbs(button.center().x() - bar.center().x()), 1) << "centred";

    // Both connection flags are now false. The click must give the notice and leave the pop-up
    // open, so that the user can try again.
    model.bWIFIConnected = false;
    popup->btnBarAdd()->click();
    EXPECT_EQ(toastCount("\nNo internet connection..Please connect & try again...\n"), 1);
    EXPECT_FALSE(popup.isNull());
    EXPECT_EQ(model.topPopupName(), "AddUserToGroupPopup");

    // The other flag alone brings the connection back, so the same button now leads on.
    model.bNetConnected = true;
    QTest::mouseClick(popup->btnBarAdd(), Qt::LeftButton);
    deferredDeletes();
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(model.topPopupName(), "AddContactsPopup");
    auto *lookUp = qobject_cast<PlaceholderPopup *>(model.topPopup());
    ASSERT_TRUE(lookUp);
    EXPECT_TRUE(lookUp->data().toMap().isEmpty()) << "none of its fields set";
    // The owner has to be the screen, since the pop-up that opened the look-up has been destroyed
    // by now.
    EXPECT_EQ(lookUp->owner(), stage->screens()->activeScreen()) << "over the group info screen";
    EXPECT_TRUE(addMessages().isEmpty());
}

TEST_F(AddUserToGroupPopupTest, SearchFiltersByUpperCasedNameOrAddress)
{
    fourPartners();
    struct Case
    {
        const char *text;
        QStringList emails; // empty: the no-match notice
    };
    // The excluded members stay out of the search too: "EXAMPLE.ORG" fits all four addresses but
    // lists two, and "stone" fits only Bob, who is excluded, so it counts as no match.
    const Case cases[] {
        { "ann", { kAnn } }, // the name "Ann Lee" and the address "Ann@Example.org"
        { "EXAMPLE.ORG", { kAnn, kCara } },
        { "  moss ", { kCara } }, // trimmed
        { "stone", {} }, // a member
        { "zoe", {} },
    };
    QPointer<P> popup = open(kBob + "^" + kDev);
    ASSERT_TRUE(popup);
    QTest::mouseClick(popup->btnSearch(), Qt::LeftButton);
    EXPECT_TRUE(popup->isSearchOpen());
    EXPECT_FALSE(popup->label1()->isVisible());
    EXPECT_FALSE(popup->btnSearch()->isVisible());
    EXPECT_TRUE(popup->txtSearch()->isVisible());
    EXPECT_TRUE(popup->bckImg()->isVisible());
    EXPECT_TRUE(popup->txtSearch()->hasFocus());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Toasts pile up over the cases, so each one is compared with the count before it: one
        // more when nothing matches, none otherwise.
        const int noMatch = toastCount(QString(P::NO_MATCH));
        typeSearch(popup, c.text);
        EXPECT_EQ(column(popup, "MyFriendsEmailID"), c.emails);
        EXPECT_EQ(toastCount(QString(P::NO_MATCH)), noMatch + (c.emails.isEmpty() ? 1 : 0));
        EXPECT_TRUE(popup->isSrchDataFetched());
        EXPECT_TRUE(popup->rList()->isVisible()) << "an empty list, not the no-buddy form";
        // The label stays as it is even when the list is empty; what a click does depends on the
        // rows, as the end of this test shows.
        EXPECT_EQ(popup->btnBarAdd()->text(), "Add to Group");
    }
    EXPECT_EQ(toastCount(QString(P::NO_BUDDY)), 0);

    // No match listed, so the add button leads to the look-up.
    QTest::mouseClick(popup->btnBarAdd(), Qt::LeftButton);
    deferredDeletes();
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(model.topPopupName(), "AddContactsPopup");
}

TEST_F(AddUserToGroupPopupTest, BlankOrClearedSearchTextAndTheBackArea)
{
    fourPartners();
    QPointer<P> popup = open(kDev);
    ASSERT_TRUE(popup);
    const QStringList all { kAnn, kBob, kCara };

    // The back area does nothing while no search is open.
    int before = phoneBookAnswers();
    QTest::mouseClick(popup->backArea(), Qt::LeftButton);
    EXPECT_EQ(phoneBookAnswers(), before);

    popup->btnSearch()->click();
    // Counted after the search is opened, so only the effect of the text is measured.
    before = phoneBookAnswers();
    typeSearch(popup, "   ");
    EXPECT_EQ(phoneBookAnswers(), before) << "blanks start no query";
    EXPECT_TRUE(popup->isSrchDataFetched());
    EXPECT_EQ(column(popup, "MyFriendsEmailID"), all);
    // Trimmed to "c", which occurs in neither the names nor the addresses of Ann and Bob, so Cara
    // alone is left.
    typeSearch(popup, "   c");
    EXPECT_EQ(phoneBookAnswers(), before + 1) << "the next letter searches at once";
    EXPECT_EQ(column(popup, "MyFriendsEmailID"), QStringList { kCara });

    // Unlike blanks, a fully emptied field does query again: the list goes from Cara alone back to
    // three people.
    typeSearch(popup, "");
    EXPECT_EQ(column(popup, "MyFriendsEmailID"), all) << "no text: every candidate";

    // The back area ends the search and reloads.
    typeSearch(popup, "bob");
    // Ending the search also empties the field. That change must not start its own query, so the
    // count may rise by one only.
    before = phoneBookAnswers();
    QTest::mouseClick(popup->backArea(), Qt::LeftButton);
    EXPECT_FALSE(popup->isSearchOpen());
    EXPECT_TRUE(popup->label1()->isVisible());
    EXPECT_TRUE(popup->btnSearch()->isVisible());
    EXPECT_FALSE(popup->txtSearch()->isVisible());
    EXPECT_FALSE(popup->bckImg()->isVisible());
    EXPECT_FALSE(popup->txtSearch()->hasFocus());
    EXPECT_EQ(popup->txtSearch()->text(), "");
    EXPECT_EQ(phoneBookAnswers(), before + 1) << "one reload, none from clearing the text";
    EXPECT_EQ(column(popup, "MyFriendsEmailID"), all);
    typeSearch(popup, "ann");
    EXPECT_EQ(column(popup, "MyFriendsEmailID"), all) << "text changes no longer followed";

    // Deleting the text when nobody is left: the no-match notice.
    popup->btnSearch()->click();
    // The field needs some text first, or setting it to empty below would be no change and start
    // no query.
    typeSearch(popup, "a");
    alertExec("DELETE FROM ShareHistory");
    typeSearch(popup, "");
    EXPECT_TRUE(popup->pickRecords().isEmpty());
    EXPECT_EQ(toastCount(QString(P::NO_MATCH)), 1);
    EXPECT_EQ(toastCount(QString(P::NO_BUDDY)), 0);
}

TEST_F(AddUserToGroupPopupTest, SoftKeyboardNeitherMovesNorResizesIt)
{
    partner(kAnn, "Ann Lee", "12:00");
    stage->setResizesForSoftKeyboard(true);
    // A keyboard 300 pixels high along the bottom edge, on a stage set to make room for it; the
    // pop-up must still fill the full stage.
    stage->setSoftKeyboardGeometryForTesting(QRect(0, stage->height() - 300, stage->width(), 300));
    QPointer<P> popup = open();
    ASSERT_TRUE(popup);
    popup->btnSearch()->click();
    QCoreApplication::processEvents();
    // Without an open keyboard the geometry check below would pass without proving anything.
    ASSERT_TRUE(stage->isSoftKeyboardOpen());
    EXPECT_EQ(popup->geometry(), QRect(QPoint(0, 0), stage->size()));
    stage->clearKeyboardFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup->txtSearch()->hasFocus());
    // Losing the focus, as when the keyboard is put away, does not end the search.
    EXPECT_TRUE(popup->isSearchOpen());
}

TEST_F(AddUserToGroupPopupTest, TicksAreLostWithEveryNewList)
{
    fourPartners();
    QPointer<P> popup = open();
    ASSERT_TRUE(popup);
    tap(popup, 0);
    tap(popup, 2);
    EXPECT_EQ(column(popup, "Selected"), QStringList({ "true", "false", "true", "false" }));
    ASSERT_TRUE(row(popup, 0));
    EXPECT_TRUE(row(popup, 0)->checkBox()->isChecked());

    popup->btnSearch()->click();
    // An "a" occurs in "example.org", so all four people still match. The ticks are therefore lost
    // because the list is new, not because rows were filtered out.
    typeSearch(popup, "a");
    EXPECT_EQ(column(popup, "MyFriendsEmailID"), QStringList({ kAnn, kBob, kCara, kDev }));
    EXPECT_EQ(column(popup, "Selected"), QStringList(4, "false"));
    ASSERT_TRUE(row(popup, 0));
    EXPECT_FALSE(row(popup, 0)->checkBox()->isChecked());

    tap(popup, 1);
    // The reload drops Bob's tick as well. The device is online, so the add button gets as far as
    // asking for a selection and sends nothing.
    popup->backArea()->click();
    EXPECT_EQ(column(popup, "Selected"), QStringList(4, "false"));
    QTest::mouseClick(popup->btnBarAdd(), Qt::LeftButton);
    EXPECT_EQ(toastCount("\nPlease select a buddy..\n"), 1);
    EXPECT_FALSE(popup.isNull());
    EXPECT_TRUE(addMessages().isEmpty());
}

TEST_F(AddUserToGroupPopupTest, AddBroadcastsTheTickedPeopleInListOrderThenCloses)
{
    fourPartners();
    QPointer<P> popup = open(kBob);
    ASSERT_TRUE(popup);
    ASSERT_EQ(column(popup, "MyFriendsEmailID"), QStringList({ kAnn, kCara, kDev }));

    // Offline: only the notice.
    model.bWIFIConnected = false;
    // With Ann ticked, the missing connection is the only thing that stops the add. Her tick
    // survives the refusal, which is why the later tap clears it.
    tap(popup, 0);
    QTest::mouseClick(popup->btnBarAdd(), Qt::LeftButton);
    EXPECT_EQ(toastCount(QString(P::OFFLINE)), 1);
    EXPECT_TRUE(addMessages().isEmpty());
    ASSERT_FALSE(popup.isNull());
    EXPECT_EQ(model.topPopupName(), "AddUserToGroupPopup");
    tap(popup, 0); // Ann unticked again

    // The group info screen hears it while the pop-up is still on top.
    QString topWhenHeard;
    QObject groupInfo;
    // Records the top pop-up at the moment of the broadcast. If the pop-up closed before sending,
    // the name noted here would differ.
    TovraEvent::getInstance().addEventListener(TovraEvent::TOVRA_EVENT, &groupInfo,
        [&](const TovraAbstractEvent &) { topWhenHeard = model.topPopupName(); });
    model.bNetConnected = true;
    tap(popup, 2);
    tap(popup, 2); // Dev ticked and unticked
    tap(popup, 1); // Cara, then Ann
    tap(popup, 0);
    QTest::mouseClick(popup->btnBarAdd(), Qt::LeftButton);
    const auto sent = addMessages();
    ASSERT_EQ(sent.size(), 1);
    // The two fields are parallel lists joined by ";": the first address belongs to the first
    // name, and so on.
    EXPECT_EQ(sent[0].Option, kAnn + ";" + kCara) << "list order, addresses as stored";
    EXPECT_EQ(sent[0].Mode, "Ann Lee;Cara Moss");
    EXPECT_EQ(topWhenHeard, "AddUserToGroupPopup");
    deferredDeletes();
    EXPECT_TRUE(popup.isNull());
    EXPECT_TRUE(model.popupArray.isEmpty());
}

TEST_F(AddUserToGroupPopupTest, NamesCannotShiftThePairingWithAddresses)
{
    // The name holds both separators, ";" and "^". Left in, "Lee; Ann^x;Bob Stone" would split at
    // ";" into three names against two addresses.
    partner(kAnn, "Lee; Ann^x", "12:00");
    partner(kBob, "Bob Stone", "11:00");
    QPointer<P> popup = open();
    ASSERT_TRUE(popup);
    tap(popup, 0);
    tap(popup, 1);
    QTest::mouseClick(popup->btnBarAdd(), Qt::LeftButton);
    const auto sent = addMessages();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].Option, kAnn + ";" + kBob);
    // The separators are swapped for similar-looking characters, U+FF1B and U+02C6, so the name
    // stays readable and the split gives two parts.
    EXPECT_EQ(sent[0].Mode, QString("Lee\uFF1B Ann\u02C6x;Bob Stone"));
    EXPECT_EQ(sent[0].Mode.split(';').size(), sent[0].Option.split(';').size());
}

TEST_F(AddUserToGroupPopupTest, AFailedSearchKeepsTheRowsAndTheNextChangeSearches)
{
    fourPartners();
    QPointer<P> popup = open();
    ASSERT_TRUE(popup);
    popup->btnSearch()->click();
    // Renaming the table makes the next query fail with a real SQL error and keeps the rows for
    // the second half of the test.
    alertExec("ALTER TABLE ShareHistory RENAME TO ShareHistoryGone");
    typeSearch(popup, "a");
    EXPECT_EQ(toasts().filter("ShareDAO Error... ").size(), 1);
    EXPECT_EQ(column(popup, "MyFriendsEmailID").size(), 4) << "the list keeps its rows";
    // The flag must be true again after the failure as well, since the next text change is
    // expected to search.
    EXPECT_TRUE(popup->isSrchDataFetched());

    alertExec("ALTER TABLE ShareHistoryGone RENAME TO ShareHistory");
    // "an" differs from "a", so it is a real change, and it occurs only in Ann's name and address.
    typeSearch(popup, "an");
    EXPECT_EQ(column(popup, "MyFriendsEmailID"), QStringList({ kAnn }));
}

} // namespace
