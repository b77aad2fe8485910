/*
 * Opens the real search pop-up on a test stage and drives it with taps, typed text and scrolls,
 * against a test database and a scripted native bridge. A phone-book Find runs a query whose
 * answer comes later and is let in by drain(). A server Find goes out through the bridge, and its
 * answer comes only when a test calls reply(). Tests then compare the rows held, the notices
 * shown, the busy strip, the calls sent and the listeners left behind. The model and the event
 * channel are shared by all tests, so the fixture sets the model up before each one and puts it
 * back afterwards.
 */
#include "com/components/popups/GCM_Share/FindUserPopup.h"

#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "skins/SkinStyle.h"
#include "support/DrawnColour.h"
#include "support/FingerTarget.h"
#include "support/SocialDbFixture.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace {

using P = FindUserPopup;

// The registered user's own address. Both searches are expected to leave this record out of the
// rows, and it decides which side sent a request.
const QString kMe = "me@tovra.test";

// Fixture for the tests below. SetUp gives an online, registered user, an unread phone book and a
// low-density stage. A test that needs another starting point changes the model first and then
// opens the pop-up.
class FindUserPopupTest : public SocialDbFixture
{
protected:
    // The one application-wide model, so anything a test writes here outlives it unless TearDown
    // puts it back.
    AppModel &model = AppModel::getInstance();
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        SocialDbFixture::SetUp();
        model.clearPopups();
        // While this is false, the first phone-book Find asks the native side to fill the table.
        // Tests that only want the query set it to true themselves.
        model.isPhonebookLoaded = false;
        model.gcmRegisteredEmailID = kMe;
        model.gcmRegisteredUsername = "Me";
        // One live connection is enough for a server search to be sent, so Wi-Fi alone makes every
        // test start online.
        model.bWIFIConnected = true;
        model.bNetConnected = false;
        makeStage("phone-low");
        model.renewGcmLib(); // on this test's native double
        // openPopup() creates the pop-up by name, so the name must be registered before a test
        // body runs.
        P::registerWithUi();
    }

    void TearDown() override
    {
        // The stage goes first, then the deletions still queued are delivered by hand, so widgets
        // on their way out are gone before the model they use is cleared.
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.clearPopups();
        model.isPhonebookLoaded = false;
        model.gcmRegisteredEmailID.clear();
        model.gcmRegisteredUsername.clear();
        model.bWIFIConnected = model.bNetConnected = false;
        // Density is part of the shared model too. Without this, a profile chosen by one test
        // would set the sizes in the next.
        model.deviceRes = ResolutionManager::HIGH;
        SocialDbFixture::TearDown();
    }

    // May be called again within a test to change the phone. It returns void because the ASSERT
    // macros can only be used in such functions, and a failed one leaves this helper, not the
    // calling test.
    void makeStage(const char *profile)
    {
        // Emptied before the new stage is built. Assigning over the old one would construct the
        // second window while the first was still alive.
        stage.reset();
        const DeviceProfile p = DeviceProfile::byName(profile);
        stage = std::make_unique<Stage>(p);
        ResolutionManager resolution(stage->profile());
        PopupStackBinding::bind(*stage);
        // A screen has to be active before any pop-up opens, because openPopup() passes
        // activeScreen() as the owner.
        stage->screens()->pushScreen([] { return new PlaceholderScreen("SharedNoteView"); });
        stage->show();
        // Geometry, focus and scroll ranges are checked later, and these are only dependable once
        // the window is really on display.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    // Opened as Share Central opens it: by name, no data, over the screen.
    QPointer<P> openPopup()
    {
        // The cast gives null both when nothing answers to the name and when an object of another
        // class does, so the check below covers the two cases. The returned QPointer turns null by
        // itself once the pop-up is deleted, which lets tests look at it after a close.
        auto *popup = qobject_cast<P *>(UiRegistry::createPopup(QString(P::NAME)));
        EXPECT_NE(popup, nullptr) << "the real pop-up answers to its name";
        if (!popup)
            return nullptr;
        popup->open(stage->screens()->activeScreen(), true);
        // Lets the layout and the focus change settle, so callers can measure the pop-up at once.
        QCoreApplication::processEvents();
        return popup;
    }

    // The address doubles as the row's ID, so two contacts in one test need different addresses.
    void addContact(const QString &name, const QString &email)
    {
        addRow("PhoneBook",
            { { "ID", email }, { "Name", name }, { "Email", email }, { "EmailType", "HOME" } });
    }
    // n contacts "Contact 00" ... in name order.
    void addContacts(int n)
    {
        // The number is padded to two digits so that text order equals numeric order: "Contact 02"
        // sorts before "Contact 10", while "Contact 2" would sort after it. This holds for up to
        // 100 contacts.
        for (int i = 0; i < n; ++i)
            addContact(
                QString("Contact %1").arg(i, 2, 10, QChar('0')), QString("c%1@mail.test").arg(i));
    }

    // A tap on Find, and the phone book's answer, read off the UI thread,
    // let in.
    void find(P *popup, const QString &text)
    {
        // Goes through the field and the button, so trimming, the blank check and the choice of
        // search are all exercised. With the server chosen, the busy strip is still up on return,
        // since only reply() brings that answer.
        popup->txtSearchField()->setText(text);
        popup->btnFind()->click();
        ASSERT_TRUE(drain());
    }

    // Reads the records held by the pop-up, not the widgets drawn. A column missing from a record
    // comes out as an empty string, so a gap still takes its place in the list.
    static QStringList shown(const P *popup, const QString &column = "Email")
    {
        QStringList out;
        for (const QVariant &row : popup->rows())
            out << row.toMap().value(column).toString();
        return out;
    }

    // Keeps the calls in the order they were made, counted since the last bridge.clearCalls().
    // Tests that don't clear see the running total.
    QList<ScriptedNativeBridge::Call> gcmCalls(const QString &function) const
    {
        QList<ScriptedNativeBridge::Call> out;
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function == function)
                out << call;
        return out;
    }
    // The whole request text of each server search, so one comparison checks the command word, the
    // fields and the number of searches.
    QStringList sentSearches() const
    {
        QStringList out;
        for (const auto &call : gcmCalls("Register"))
            out << call.text();
        return out;
    }

    // The wrapper's reply, and a phone-book query it starts, answered.
    void reply(const QString &text)
    {
        // Server results and the end of a phone-book fill arrive as the same REGISTER event; only
        // the text tells them apart. The drain is needed for CONTACTS_DONE, which makes the pop-up
        // start a query of its own.
        bridge.notify("GCM", "REGISTER", text);
        ASSERT_TRUE(drain());
    }

    // Asks whether the strip itself was hidden, not whether it is visible on screen, so the answer
    // doesn't depend on the state of the widgets around it.
    static bool busyShown(const P *popup) { return !popup->hgLoading()->isHidden(); }

    // What the user sees right after each phone-book answer lands: the rows'
    // addresses, and "busy" while the busy strip stays up.
    std::shared_ptr<QStringList> seenAtEachAnswer(const P *popup)
    {
        auto seen = std::make_shared<QStringList>();
        TovraEvent::getInstance().addEventListener(
            QString(TovraEvent::PHONEBOOK_EVENT), &listener,
            [seen, popup = QPointer<const P>(popup)](const TovraAbstractEvent &) {
                // The event may still fire after the pop-up has been deleted; the guarded pointer
                // then skips the entry.
                if (popup)
                    *seen << shown(popup).join(u',') + (busyShown(popup) ? " busy" : "");
            },
            -1); // after the pop-up's own handler
        return seen;
    }
    // The pop-up open over the phone book, read, showing what a Find of
    // text found.
    QPointer<P> openShowing(const QString &text)
    {
        // Marks the table as already filled, so the Find queries it directly. Contacts must be
        // added before this call.
        model.isPhonebookLoaded = true;
        QPointer<P> popup = openPopup();
        if (popup)
            find(popup, text);
        return popup;
    }
    // A tap on Find, its answer still to come.
    static void tapFind(P *popup, const QString &text)
    {
        // Unlike find(), this doesn't drain, so a test can look at the pop-up or act on it while
        // the query is still running.
        popup->txtSearchField()->setText(text);
        popup->btnFind()->click();
    }

    // Scrolls the list to its very end, as a user's flick would.
    static void scrollToEnd(P *popup)
    {
        QScrollBar *bar = popup->rList()->scrollBar();
        // A scroll bar reports only a change of value. When no rows were added since the last
        // call, the end is where it was and the pop-up hears nothing.
        bar->setValue(bar->maximum());
    }
};

TEST_F(FindUserPopupTest, TakesTheWholeStageAndTheFocusAndGoesOnTheStack)
{
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->geometry(), QRect(QPoint(0, 0), stage->size()));
    EXPECT_EQ(model.topPopupName(), "FindUserPopup");
    EXPECT_TRUE(popup->txtSearchField()->hasFocus());
    EXPECT_TRUE(popup->isPhonebookSelected());
    EXPECT_TRUE(popup->rbPhonebook()->isChecked());
    EXPECT_FALSE(popup->rbGlobal()->isChecked());
    EXPECT_FALSE(busyShown(popup));

    // The pop-up must follow the stage while open, not merely copy its size on opening.
    stage->resize(600, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(popup->geometry(), QRect(0, 0, 600, 900));

    popup->btnClose()->click();
    QCoreApplication::processEvents();
    EXPECT_NE(model.topPopupName(), "FindUserPopup");
}

TEST_F(FindUserPopupTest, SizesFollowTheVeryVeryHighDensity)
{
    makeStage("phone-very-very-high");
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->txtSearchField()->height(), 95);
    EXPECT_EQ(popup->btnFind()->height(), 95);
    EXPECT_EQ(popup->btnFind()->font().pixelSize(), 30);
    EXPECT_EQ(popup->txtSearchField()->font().pixelSize(), 36);
    EXPECT_EQ(popup->labelGlobal()->font().pixelSize(), 36);
    EXPECT_EQ(popup->title()->font().pixelSize(), 40);
    EXPECT_EQ(popup->subtitle()->font().pixelSize(), 36);
    EXPECT_GE(popup->rList()->height(), 600);
    // The size table can be asked for any density without building a stage, so the medium logo is
    // checked directly.
    EXPECT_EQ(P::sizesFor(ResolutionManager::MEDIUM).logoKey, QLatin1StringView("TovraIconMed"));
}

// On the smallest phone the close control and both choices are a finger's
// target: a tap on a choice's row at its top edge, beside the drawn circle,
// picks it; a tap at the close control's edge, off its picture, closes.
TEST_F(FindUserPopupTest, TheCloseControlAndTheChoicesAreFingersTargetsAtLow)
{
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(FingerTarget::isAFingersTarget(popup->btnClose()));
    // A child widget gets no taps outside its parent, so a button enlarged past the parent's edge
    // would lose part of its target.
    EXPECT_TRUE(popup->btnClose()->parentWidget()->rect().contains(popup->btnClose()->geometry()));
    for (QWidget *row : { popup->hgPhonebook(), popup->hgGlobal() }) {
        SCOPED_TRACE(row->objectName().toStdString());
        EXPECT_GE(row->height(), ReadableSize::LOW_TARGET_PX);
        auto *mark = row->findChild<QRadioButton *>();
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(FingerTarget::isAFingersTarget(mark));
    }

    const auto tapTopEdge = [](QWidget *row) {
        // One pixel below the row's top and halfway across, which is away from the round mark. The
        // event goes to the row widget itself.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 1));
    };
    // The phone book is the choice on opening, so the server is tapped first; starting with the
    // phone book would pass even if taps did nothing.
    tapTopEdge(popup->hgGlobal());
    EXPECT_FALSE(popup->isPhonebookSelected());
    EXPECT_TRUE(popup->rbGlobal()->isChecked());
    tapTopEdge(popup->hgPhonebook());
    EXPECT_TRUE(popup->isPhonebookSelected());

    // The helper counts the clicks the button gives when pressed beside its picture. The stack
    // check after it shows that the click also closed the pop-up.
    EXPECT_EQ(FingerTarget::clicksOffTheContent(popup->btnClose()), 1);
    QCoreApplication::processEvents();
    EXPECT_NE(model.topPopupName(), "FindUserPopup");
}

// The pop-up's own sheet must not cost its choices the skin: each round mark
// is drawn as a radio mark with no sheet is on the same phone, picked or not.
TEST_F(FindUserPopupTest, TheChoicesMarksAreTheSkinsOnEveryDensity)
{
    // The app's own style, as the window runs it.
    QApplication::setStyle(new SkinStyle);
    // The style belongs to the whole application. The guard puts Fusion back even when an ASSERT
    // leaves the test early, so later tests don't run in the skin.
    const auto plainAgain = qScopeGuard([] { QApplication::setStyle(QStringLiteral("Fusion")); });
    for (const char *profile : { "phone-low", "phone-high", "phone-very-very-high" }) {
        SCOPED_TRACE(profile);
        makeStage(profile);
        const QPointer<P> popup = openPopup();
        ASSERT_TRUE(popup);
        for (QRadioButton *mark : { popup->rbPhonebook(), popup->rbGlobal() }) {
            SCOPED_TRACE(mark->objectName().toStdString());
            // A parent with no style sheet, so its radio button is painted by the application
            // style alone. Size and checked state are copied from the real mark, leaving the
            // pop-up's sheet as the difference under test.
            QWidget plain;
            auto *same = new QRadioButton(&plain);
            same->setChecked(mark->isChecked());
            same->resize(mark->size());
            plain.resize(mark->size());
            const QRect skin = drawnInkBox(same);
            // Two empty pictures would compare as equal, so the reference must first prove that
            // something was painted.
            ASSERT_GE(skin.width(), 20) << "the skin draws a mark";
            const QRect drawn = drawnInkBox(mark);
            // Only the size of the painted area is compared, since its position within the widget
            // may differ. The crops below then compare pixel by pixel.
            EXPECT_EQ(drawn.size(), skin.size());
            // The same picture: the skin's rim and face, not a plain circle.
            EXPECT_EQ(mark->grab().toImage().copy(drawn), same->grab().toImage().copy(skin));
        }
        popup->close();
        QCoreApplication::processEvents();
    }
}

// Turned, the list of a found twenty stays on the stage, so a scroll reaches
// its last row; upright it keeps its class's least height, and it gets that
// back when the phone is turned up again.
TEST_F(FindUserPopupTest, TheListStaysOnTheStageUprightAndTurned)
{
    model.isPhonebookLoaded = true;
    addContacts(20);
    for (const char *profile :
        { "phone-low", "phone-high", "phone-very-high", "phone-very-very-high", "tablet-medium" }) {
        SCOPED_TRACE(profile);
        makeStage(profile);
        const QPointer<P> popup = openPopup();
        ASSERT_TRUE(popup);
        find(popup, "Contact");
        // Read after makeStage(), because the least height depends on the density of the current
        // profile.
        const int least = P::sizesFor(model.deviceRes).listMinHeight;
        // Checks the list's rectangle in stage coordinates and returns its height, so the caller
        // decides whether the least height applies in that orientation.
        const auto listOnStage = [&] {
            QCoreApplication::processEvents();
            const QRect list(
                popup->rList()->mapTo(stage.get(), QPoint()), popup->rList()->size());
            EXPECT_TRUE(stage->rect().contains(list))
                << list.y() << "+" << list.height() << " on " << stage->height();
            return list.height();
        };
        EXPECT_GE(listOnStage(), least);
        stage->setOrientation(Qt::Horizontal);
        // Turned sideways, only staying on the stage is required; the height may fall below the
        // class's least value, so the result is ignored.
        listOnStage();
        stage->setOrientation(Qt::Vertical);
        EXPECT_GE(listOnStage(), least);
        popup->close();
        // Delivers the queued deletion now, so the closed pop-up is gone before the next round
        // replaces the stage it was opened on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FindUserPopupTest, BlankTextAsksForANameAndSearchesNothing)
{
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    model.isPhonebookLoaded = true;
    // The text check comes before the choice of search, so both choices must give the same notice
    // and start nothing.
    for (const bool phonebook : { true, false }) {
        phonebook ? popup->hgPhonebook_clickHandler() : popup->hgGlobal_clickHandler();
        for (const QString text : { "", "   ", " \t \n " }) {
            SCOPED_TRACE(text.toStdString() + (phonebook ? " phone book" : " server"));
            // Both logs are emptied for each text, so exactly one notice and no query have to come
            // from this Find alone.
            bridge.clearCalls();
            answers.clear();
            find(popup, text);
            EXPECT_EQ(toasts(), QStringList { QString(P::NEEDS_TEXT) });
            EXPECT_TRUE(bridge.callsTo("GCM").isEmpty());
            EXPECT_TRUE(answersFor({}, QString(ShareDAO::GET_PHONEBOOK_CONTACTS)).isEmpty());
            EXPECT_FALSE(busyShown(popup));
        }
    }
}

TEST_F(FindUserPopupTest, PhoneBookIsFilledOncePerRunThenQueriedDirectly)
{
    QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    // The table outlives a run while the loaded flag doesn't, so the first Find must empty it, or
    // contacts since removed from the device would still be found.
    addContact("Stale Row", "stale@mail.test"); // left from an earlier run

    find(popup, "ann");
    // The fill has only been requested here. The busy strip stays up until reply() reports the end
    // of it.
    ASSERT_EQ(gcmCalls("GetAllContactEmails").size(), 1);
    EXPECT_TRUE(busyShown(popup));
    EXPECT_EQ(popup->loadingLbl()->text(), "Loading...");
    EXPECT_EQ(alertScalar("SELECT COUNT(*) FROM PhoneBook").toInt(), 0) << "emptied first";

    // The native side writes the device's contacts, then answers; the field
    // has changed meanwhile, and its text of that moment is searched.
    addContact("Ann Lee", "ann@mail.test");
    addContact("Bob Annan", "bob@mail.test");
    addContact("Carl", "carl@mail.test");
    // "annan" matches Bob Annan alone, while the "ann" that was tapped would also match Ann Lee.
    // One row therefore proves that the field is read again when the fill ends, trimmed and
    // without regard to case.
    popup->txtSearchField()->setText("  annan ");
    reply("CONTACTS_DONE");
    EXPECT_TRUE(model.isPhonebookLoaded);
    EXPECT_EQ(shown(popup), QStringList { "bob@mail.test" });
    EXPECT_FALSE(busyShown(popup));
    EXPECT_FALSE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));

    // The table is now marked as filled, so this goes straight to the query. "ann" is found inside
    // "Annan" as well as at the start of a name.
    find(popup, "ann");
    EXPECT_EQ(shown(popup), (QStringList { "ann@mail.test", "bob@mail.test" }));

    popup->close();
    QCoreApplication::processEvents();
    popup = openPopup();
    ASSERT_TRUE(popup);
    find(popup, "carl");
    EXPECT_EQ(shown(popup), QStringList { "carl@mail.test" });
    // The call log was never cleared, so a count of one covers all three searches and the second
    // pop-up.
    EXPECT_EQ(gcmCalls("GetAllContactEmails").size(), 1) << "the device is read once per run";
}

TEST_F(FindUserPopupTest, AFillAnsweredAfterASwitchToTheServerShowsNoPhoneBookRows)
{
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    find(popup, "ann");
    addContact("Ann Lee", "ann@mail.test");
    // The switch comes between the request and its answer. The fill is still worth keeping, but
    // its rows belong to a choice no longer selected.
    popup->hgGlobal_clickHandler();

    reply("CONTACTS_DONE");
    EXPECT_TRUE(model.isPhonebookLoaded) << "the table is filled all the same";
    EXPECT_TRUE(popup->rows().isEmpty());
    EXPECT_FALSE(busyShown(popup));
    EXPECT_FALSE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));
}

TEST_F(FindUserPopupTest, PhoneBookRowsComeInNameOrderWithTheirStatusAndWithoutTheUser)
{
    model.isPhonebookLoaded = true;
    addContact("zoe", "zoe@mail.test");
    // Differs from the registered address only in case, so the user's own record is dropped only
    // if the comparison ignores case.
    addContact("Me Myself", kMe.toUpper());
    addContact("Bea", "bea@mail.test");
    // Small and capital initials are mixed on purpose. A case-sensitive sort would put Bea and Cid
    // ahead of amy.
    addContact("amy", "amy@mail.test");
    addContact("Cid", "cid@mail.test");
    addContact("dan", "dan@mail.test");
    // The status of a row comes from other tables. A contact with Status 1 gives FRIEND; a request
    // gives SENT when the user is the sender and RECEIVED when the user is the addressee; an
    // invitation from the user gives INVITED; with no entry, as for zoe, it is NO.
    addRow("TOVRAContacts", { { "EmailID", "bea@mail.test" }, { "Status", 1 } });
    addRow("TOVRAInvitesRequests",
        { { "FromEmailID", kMe }, { "ToEmailID", "amy@mail.test" },
            { "InviteRequestType", "REQUEST" }, { "Message", "Hi Amy" } });
    addRow("TOVRAInvitesRequests",
        { { "FromEmailID", "cid@mail.test" }, { "ToEmailID", kMe },
            { "InviteRequestType", "REQUEST" }, { "Message", "Hi from Cid" } });
    addRow("TOVRAInvitesRequests",
        { { "FromEmailID", kMe }, { "ToEmailID", "dan@mail.test" },
            { "InviteRequestType", "INVITATION" }, { "Message", "Try it" } });
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);

    find(popup, "m"); // every name or address holds an "m"
    EXPECT_EQ(shown(popup),
        (QStringList {
            "amy@mail.test", "bea@mail.test", "cid@mail.test", "dan@mail.test", "zoe@mail.test" }));
    EXPECT_EQ(shown(popup, "RequestStatus"),
        (QStringList { "SENT", "FRIEND", "RECEIVED", "INVITED", "NO" }));
    EXPECT_EQ(shown(popup, "RequestMessage"),
        (QStringList { "Hi Amy", "", "Hi from Cid", "Try it", "" }));
    EXPECT_EQ(shown(popup, "TYPE"), QStringList(5, "SEARCH_PHONEBOOK"));
    // pbResArr holds the whole answer and rows() the part shown so far. Five rows fit in the first
    // page, so here the two are equally long.
    EXPECT_EQ(popup->pbResArr().size(), 5);
    EXPECT_FALSE(busyShown(popup));
    EXPECT_TRUE(toasts().isEmpty());

    // Drawn by the contact row, one record each.
    const auto drawn = popup->rList()->visibleRenderers();
    ASSERT_EQ(drawn.size(), 5);
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        const auto *row = qobject_cast<ContactsRenderer *>(drawn.at(i));
        ASSERT_TRUE(row);
        // Each drawn row must hold the record at the same index, so that a tap acts on the person
        // the user sees.
        EXPECT_EQ(row->record(), popup->rows().at(i).toMap());
    }
}

TEST_F(FindUserPopupTest, RowsOfBothSearchesAreDrawnAndTappedByTheContactRow)
{
    model.isPhonebookLoaded = true;
    // The mixed case matters twice: the row shows the address as stored, while the look-up opened
    // by "Add" is given it in lower case.
    addContact("Amy", "Amy@Mail.test");
    addContact("Bea", "bea@mail.test");
    addRow("TOVRAInvitesRequests",
        { { "FromEmailID", kMe }, { "ToEmailID", "bea@mail.test" },
            { "InviteRequestType", "REQUEST" }, { "Message", "Hi Bea" } });
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    find(popup, "mail");
    auto drawn = popup->rList()->visibleRenderers();
    ASSERT_EQ(drawn.size(), 2);
    auto *amy = qobject_cast<ContactsRenderer *>(drawn.at(0));
    auto *bea = qobject_cast<ContactsRenderer *>(drawn.at(1));
    ASSERT_TRUE(amy && bea);
    EXPECT_EQ(amy->nameText(), "Amy");
    EXPECT_EQ(amy->secondText(), "Amy@Mail.test");
    EXPECT_EQ(amy->button()->text(), "Add");
    EXPECT_TRUE(amy->button()->isEnabled());
    EXPECT_EQ(bea->button()->text(), "Sent");
    EXPECT_FALSE(bea->button()->isEnabled());

    // "Add" checks the address first, over this pop-up.
    amy->onButton_Click();
    ASSERT_EQ(model.topPopupName(), "AddContactsPopup");
    auto *lookUp = qobject_cast<PlaceholderPopup *>(model.topPopup());
    ASSERT_TRUE(lookUp);
    EXPECT_EQ(lookUp->data().toMap().value("srchEmail"), "amy@mail.test");
    // Closed again so that the search pop-up is back on top before the test goes on with it.
    lookUp->close();
    QCoreApplication::processEvents();

    popup->hgGlobal_clickHandler();
    find(popup, "lee");
    // Records are separated by "^$" and the fields within one by "^^", in the order address, name,
    // location. "Add location" is the server's text for an unset location, which the row draws as
    // "Location unknown".
    reply("ann.lee@x.org^^Ann Lee^^Add location^$bo@x.org^^Bo Lee^^Pune");
    drawn = popup->rList()->visibleRenderers();
    ASSERT_EQ(drawn.size(), 2);
    auto *ann = qobject_cast<ContactsRenderer *>(drawn.at(0));
    auto *bo = qobject_cast<ContactsRenderer *>(drawn.at(1));
    ASSERT_TRUE(ann && bo);
    EXPECT_EQ(ann->nameText(), "Ann Lee");
    EXPECT_EQ(ann->secondText(), "Location unknown");
    EXPECT_EQ(bo->secondText(), "Pune");
    EXPECT_TRUE(ann->button()->isHidden());
}

TEST_F(FindUserPopupTest, ATapOnABuddyClosesTheSearchAndOpensTheChat)
{
    model.isPhonebookLoaded = true;
    addContact("Bea", "Bea@Mail.test");
    addRow("TOVRAContacts", { { "EmailID", "Bea@Mail.test" }, { "Status", 1 } });
    QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    find(popup, "bea");
    const auto drawn = popup->rList()->visibleRenderers();
    ASSERT_EQ(drawn.size(), 1);
    auto *bea = qobject_cast<ContactsRenderer *>(drawn.first());
    ASSERT_TRUE(bea);
    // The chat opens for a friend, so the status is confirmed first; otherwise a failure below
    // could come from the test data.
    ASSERT_EQ(bea->record().value("RequestStatus"), "FRIEND");

    bea->onCheckBox_Click();
    QCoreApplication::processEvents();
    // The pop-up may be closed but not yet deleted, or already gone with the pointer null. Either
    // counts as closed.
    EXPECT_FALSE(popup && popup->isOpen());
    EXPECT_FALSE(model.popupArray.contains(popup.data()));
    EXPECT_EQ(stage->screens()->activeScreenName(), "UserChatView");
}

TEST_F(FindUserPopupTest, NoMatchingContactsEmptiesTheListWithANotice)
{
    model.isPhonebookLoaded = true;
    addContact("Ann Lee", "ann@mail.test");
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    // Fills the list first, so that the empty list after the second Find is a real change.
    find(popup, "ann");
    ASSERT_EQ(shown(popup).size(), 1);

    find(popup, "nobody");
    EXPECT_TRUE(popup->rows().isEmpty());
    EXPECT_TRUE(popup->pbResArr().isEmpty());
    EXPECT_EQ(toasts(), QStringList { QString(P::NO_CONTACTS) });
    EXPECT_FALSE(busyShown(popup));
}

TEST_F(FindUserPopupTest, AFailedPhoneBookQueryHidesTheBusyStrip)
{
    model.isPhonebookLoaded = true;
    // With the table gone the query itself fails. That path must also take the busy strip down, or
    // the pop-up would look busy for good.
    alertExec("DROP TABLE PhoneBook");
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    find(popup, "ann");
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts().first().startsWith(ShareDAO::TOAST_PREFIX))
        << toasts().first().toStdString();
    EXPECT_FALSE(busyShown(popup));
    EXPECT_TRUE(popup->rows().isEmpty());
}

// The phone book is read off the UI thread: the list keeps its rows while
// an answer is on its way, and of answers that come after a newer Find only
// the newest is shown, the busy strip up until it comes.
TEST_F(FindUserPopupTest, AnAnswerForAnOlderTextIsNotShown)
{
    addContact("Ann Lee", "ann@mail.test");
    addContact("Bob Annan", "bob@mail.test");
    addContact("Carl", "carl@mail.test");
    const QPointer<P> popup = openShowing("carl");
    ASSERT_TRUE(popup);
    ASSERT_EQ(shown(popup), QStringList { "carl@mail.test" });
    // Attached after the first answer, so only the answers to the two taps below are recorded.
    const auto seen = seenAtEachAnswer(popup);

    tapFind(popup, "ann");
    tapFind(popup, "bob"); // typed on before the first answer came
    EXPECT_EQ(shown(popup), QStringList { "carl@mail.test" }) << "no empty list meanwhile";
    EXPECT_TRUE(busyShown(popup));
    ASSERT_TRUE(drain());
    // The "ann" answer lands first and changes nothing: Carl's row stays and the strip is still up
    // for "bob". Only the second answer replaces the row and ends the wait.
    EXPECT_EQ(*seen, (QStringList { "carl@mail.test busy", "bob@mail.test" }));
    EXPECT_EQ(popup->pbResArr().size(), 1);
    EXPECT_TRUE(toasts().isEmpty());
}

// Another screen's phone-book search answers on the same channel with the
// same action: the pop-up takes none of it, idle or awaiting its own.
TEST_F(FindUserPopupTest, AnotherScreensPhoneBookAnswerIsNotTaken)
{
    addContact("Ann Lee", "ann@mail.test");
    addContact("Carl", "carl@mail.test");
    const QPointer<P> popup = openShowing("ann");
    ASSERT_TRUE(popup);
    ASSERT_EQ(shown(popup), QStringList { "ann@mail.test" });
    const auto seen = seenAtEachAnswer(popup);
    ShareDAO elsewhere;

    // One foreign search carries no tag and the other a fresh tag that isn't the pop-up's. Neither
    // may be taken while the pop-up is idle.
    elsewhere.getSearchContacts("carl"); // untagged
    elsewhere.getSearchContacts("carl", ShareDAO::newSearchTag());
    ASSERT_TRUE(drain());
    EXPECT_EQ(*seen, (QStringList { "ann@mail.test", "ann@mail.test" }));

    // Asked for before the pop-up's own, so it lands while that is awaited.
    seen->clear();
    elsewhere.getSearchContacts("carl", ShareDAO::newSearchTag());
    tapFind(popup, "lee");
    ASSERT_TRUE(drain());
    // "lee" finds the same Ann Lee row as before, so the rows alone prove little. The word "busy"
    // in the first entry shows that the foreign answer didn't end the pop-up's own wait.
    EXPECT_EQ(*seen, (QStringList { "ann@mail.test busy", "ann@mail.test" }));
    EXPECT_EQ(popup->pbResArr().size(), 1);
}

// A failure reaches the user as before, whatever the pop-up showed: the
// DAO's notice with the database's text, the busy strip down, the rows kept.
TEST_F(FindUserPopupTest, AFailedQueryReportsAsBeforeAndKeepsTheRowsShown)
{
    addContact("Ann Lee", "ann@mail.test");
    const QPointer<P> popup = openShowing("ann");
    ASSERT_TRUE(popup);
    ASSERT_EQ(shown(popup), QStringList { "ann@mail.test" });

    // Each phone-book row takes its request status from this table, so the query fails although
    // PhoneBook itself is intact.
    alertExec("DROP TABLE TOVRAInvitesRequests");
    tapFind(popup, "ann");
    EXPECT_TRUE(busyShown(popup));
    ASSERT_TRUE(drain());
    EXPECT_EQ(toasts(), QStringList { "ShareDAO Error... no such table: TOVRAInvitesRequests" });
    EXPECT_FALSE(busyShown(popup));
    // A failure brings no rows, and the earlier ones stay, unlike a search that succeeds and finds
    // nothing.
    EXPECT_EQ(shown(popup), QStringList { "ann@mail.test" });
}

TEST_F(FindUserPopupTest, APhoneBookAnswerOnItsWayAfterASwitchToTheServerIsNotShown)
{
    model.isPhonebookLoaded = true;
    addContact("Ann Lee", "ann@mail.test");
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    tapFind(popup, "ann");
    ASSERT_TRUE(busyShown(popup));
    // The query can't be recalled, so the switch takes the strip down at once and the answer is
    // ignored when it lands.
    popup->hgGlobal_clickHandler();
    EXPECT_FALSE(busyShown(popup)) << "nothing is awaited for the server choice";
    ASSERT_TRUE(drain());
    EXPECT_TRUE(popup->rows().isEmpty());
    EXPECT_TRUE(popup->pbResArr().isEmpty());
    EXPECT_FALSE(busyShown(popup));
}

TEST_F(FindUserPopupTest, PhoneBookPagesGrowByFiveNearTheEnd)
{
    struct Case
    {
        // Number of contacts in the phone book, all of which match the search.
        int held;
        QList<int> growth; // rows shown after the answer, then after each scroll to the end
    };
    // The first page holds 20 rows and each scroll to the end adds up to 5. With 27 held, the list
    // goes 20, 25, 27 and then stays at 27, as nothing is left to add.
    const QList<Case> cases {
        { 20, { 20, 20, 20 } },
        { 21, { 20, 21, 21 } },
        { 25, { 20, 25, 25 } },
        { 27, { 20, 25, 27, 27 } },
    };
    model.isPhonebookLoaded = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.held);
        alertExec("DELETE FROM PhoneBook");
        addContacts(c.held);
        const QPointer<P> popup = openPopup();
        ASSERT_TRUE(popup);
        find(popup, "contact");
        ASSERT_EQ(popup->pbResArr().size(), c.held);
        // Without an overflow the bar's range would be zero, and scrolling to the end would send
        // no change to react to.
        ASSERT_GT(popup->rList()->scrollBar()->maximum(), 0) << "20 rows overflow the list";
        QList<int> growth { int(popup->rows().size()) };
        // Starts at 1 because entry 0 is the count straight after the answer, before any scroll.
        for (qsizetype step = 1; step < c.growth.size(); ++step) {
            scrollToEnd(popup);
            growth << int(popup->rows().size());
        }
        EXPECT_EQ(growth, c.growth);
        // The shown rows must be the leading part of the full answer in the same order, so that
        // growing neither skips nor repeats a contact.
        for (qsizetype i = 0; i < popup->rows().size(); ++i)
            EXPECT_EQ(popup->rows().at(i), popup->pbResArr().at(i));
        popup->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(FindUserPopupTest, PositionsShortOfTheEndOrAtTheSameValueDoNotExtend)
{
    model.isPhonebookLoaded = true;
    addContacts(40);
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    // Short rows in a short list: five more rows add less than the margin, so
    // the position of an extension is still near the end after it.
    popup->rList()->setMinimumHeight(0);
    popup->rList()->setFixedHeight(30);
    // With 3-pixel rows in a 30-pixel list, 20 rows scroll by about 30 and 25 rows by about 45.
    // Position 30 is then only 15 from the new end, still inside the margin of 20.
    popup->rList()->setItemExtent(3);
    QCoreApplication::processEvents();
    find(popup, "contact");
    ASSERT_EQ(popup->rows().size(), 20);
    const int end = popup->rList()->scrollBar()->maximum();
    ASSERT_GT(end, P::END_MARGIN);

    // The handler is called directly to hit exact positions. This one lies a single pixel outside
    // the margin.
    popup->propertyChangeHandler(end - P::END_MARGIN - 1);
    EXPECT_EQ(popup->rows().size(), 20) << "more than 20 pixels before the end";

    popup->propertyChangeHandler(end);
    EXPECT_EQ(popup->rows().size(), 25);
    EXPECT_EQ(popup->lastNewValue(), end);
    // Confirms that the old position still counts as near the end, so that only the remembered
    // value can stop the next call from adding rows.
    ASSERT_GE(end, popup->rList()->scrollBar()->maximum() - P::END_MARGIN);

    popup->propertyChangeHandler(end);
    EXPECT_EQ(popup->rows().size(), 25) << "the same position extends once";

    // A new position near the end extends again, so remembering the last value blocks repeats and
    // not further pages.
    popup->propertyChangeHandler(popup->rList()->scrollBar()->maximum());
    EXPECT_EQ(popup->rows().size(), 30);
}

TEST_F(FindUserPopupTest, ServerSearchSendsTheTextByAddressOrByName)
{
    struct Case
    {
        QString typed;
        QString sent;
        // The text of the busy strip, which also depends on whether the search goes by address or
        // by name.
        QLatin1StringView busy;
    };
    const QList<Case> cases {
        { "  ann@example.org ",
            "SEARCH_USER_BY_EMAIL^ann@example.org^ann@example.org^ann@example.org",
            P::SEARCHING_BY_EMAIL },
        { "Ann.Lee@Mail.Example.COM",
            "SEARCH_USER_BY_EMAIL^Ann.Lee@Mail.Example.COM^Ann.Lee@Mail.Example.COM^Ann.Lee@Mail."
            "Example.COM",
            P::SEARCHING_BY_EMAIL },
        { "Ann Lee", "SEARCH_USER_BY_NAME^Ann Lee^Ann Lee^Ann Lee", P::SEARCHING },
        // A typed caret cannot split the request's fields.
        { "Ann^Lee", QString("SEARCH_USER_BY_NAME^Ann%1Lee^Ann%1Lee^Ann%1Lee").arg(QChar(0x02C6)),
            P::SEARCHING },
        { "ann@example.music",
            "SEARCH_USER_BY_NAME^ann@example.music^ann@example.music^ann@"
            "example.music",
            P::SEARCHING },
    };
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    popup->hgGlobal_clickHandler();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        bridge.clearCalls();
        find(popup, c.typed);
        EXPECT_EQ(sentSearches(), QStringList { c.sent });
        EXPECT_TRUE(busyShown(popup));
        EXPECT_EQ(popup->loadingLbl()->text(), QString(c.busy));
        // Ends the wait, so each case starts with the strip down and no listener attached.
        reply("NO_MATCHING_RESULTS_FOUND");
    }
    EXPECT_TRUE(gcmCalls("GetAllContactEmails").isEmpty());
}

TEST_F(FindUserPopupTest, ServerRepliesEachHaveTheirOutcome)
{
    struct Case
    {
        const char *what;
        QString reply;
        QStringList toasts;
        QStringList emails; // the rows shown afterwards
        QStringList names;
        QStringList locations;
    };
    const QString noData(P::NO_DATA_CONNECTION), error(P::NETWORK_ERROR), none(P::NO_RESULTS);
    // Rows shown before each reply under test. The first three cases expect them to be kept; "no
    // matches" and a reply holding only the user's own record must clear them.
    const QStringList before { "old@mail.test" };
    const QList<Case> cases {
        { "no connection", "NO_INTERNET_CONNECTION", { noData }, before, {}, {} },
        { "an error word", "ERROR", { error }, before, {}, {} },
        { "ERROR inside a name", "a@x.org^^Mr ERRORS^^Pune", { error }, before, {}, {} },
        { "no matches", "NO_MATCHING_RESULTS_FOUND", { none }, {}, {}, {} },
        { "only the user's own record", kMe + "^^Me^^Pune^$", { none }, {}, {}, {} },
        { "records in reply order, empty ones skipped, the user dropped",
            "b@x.org^^Bea^^Pune^$^$" + kMe + "^^Me^^Home^$a@x.org^^Ann^^Add location^$", {},
            { "b@x.org", "a@x.org" }, { "Bea", "Ann" }, { "Pune", "Add location" } },
        { "fewer fields", "a@x.org^^Ann^$c@x.org", {}, { "a@x.org", "c@x.org" }, { "Ann", "" },
            { "", "" } },
    };
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    popup->hgGlobal_clickHandler();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the same old row in place before every case, so that keeping the list and emptying
        // it can be told apart.
        find(popup, "ann@x.org");
        reply("old@mail.test^^Old^^Goa");
        ASSERT_EQ(shown(popup), before);
        // The seeding search is not part of the case, so what it logged is dropped before notices
        // are compared.
        bridge.clearCalls();

        find(popup, "ann");
        reply(c.reply);
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_EQ(shown(popup), c.emails);
        // Names are listed only for cases that bring new records; for the others there is nothing
        // more to compare than the addresses.
        if (!c.names.isEmpty()) {
            EXPECT_EQ(shown(popup, "Name"), c.names);
            EXPECT_EQ(shown(popup, "Location"), c.locations);
            EXPECT_EQ(shown(popup, "TYPE"), QStringList(c.emails.size(), "SEARCH_GLOBAL"));
        }
        EXPECT_FALSE(busyShown(popup));
        // Any reply, error or not, ends the listening. A handler left attached would also take the
        // reply to a later search.
        EXPECT_FALSE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));
        bridge.clearCalls();
    }
}

TEST_F(FindUserPopupTest, NoPlayServicesOpensTheInstallDialog)
{
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    popup->hgGlobal_clickHandler();
    find(popup, "ann");
    reply("NO_GOOGLE_PLAY_SERVICES");
    EXPECT_FALSE(busyShown(popup));
    ASSERT_EQ(model.topPopupName(), "AlertPopup");
    // Falls back to an empty map when the top pop-up is of another class, so the checks below fail
    // with a message and don't use a null pointer.
    const QVariantMap data = qobject_cast<PlaceholderPopup *>(model.topPopup())
        ? qobject_cast<PlaceholderPopup *>(model.topPopup())->data().toMap()
        : QVariantMap {};
    EXPECT_EQ(data.value("itemType"), "Play Service");
    EXPECT_EQ(data.value("labMessage"),
        "Google Play Services not found on your device.\nPlease install it...");
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(FindUserPopupTest, OfflineServerSearchSendsNothing)
{
    model.bWIFIConnected = model.bNetConnected = false;
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    popup->hgGlobal_clickHandler();
    find(popup, "ann@example.org");
    EXPECT_EQ(toasts(), QStringList { QString(P::OFFLINE) });
    EXPECT_TRUE(sentSearches().isEmpty());
    EXPECT_FALSE(busyShown(popup));
    // The offline check must come before the listener is attached, since no reply would ever
    // arrive to remove it.
    EXPECT_FALSE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));

    // Mobile data alone is enough, with Wi-Fi still off. The same pop-up sends without being
    // reopened, so the connection is read at each Find.
    model.bNetConnected = true; // either connection counts
    find(popup, "ann@example.org");
    EXPECT_EQ(sentSearches().size(), 1);
}

TEST_F(FindUserPopupTest, SwitchingTheChoiceEmptiesTheListAndTheNextFindUsesIt)
{
    model.isPhonebookLoaded = true;
    // More than one page, so that the scroll below really extends the list and leaves a position
    // behind for the switch to reset.
    addContacts(25);
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    find(popup, "contact");
    scrollToEnd(popup);
    ASSERT_EQ(popup->rows().size(), 25);
    ASSERT_NE(popup->lastNewValue(), 0);

    // A tap on the selected row changes nothing.
    QTest::mouseClick(popup->labelPhonebook(), Qt::LeftButton);
    EXPECT_EQ(popup->rows().size(), 25);

    QTest::mouseClick(popup->labelGlobal(), Qt::LeftButton);
    EXPECT_FALSE(popup->isPhonebookSelected());
    EXPECT_TRUE(popup->rbGlobal()->isChecked());
    EXPECT_FALSE(popup->rbPhonebook()->isChecked());
    EXPECT_TRUE(popup->rows().isEmpty());
    EXPECT_TRUE(popup->pbResArr().isEmpty());
    // The handler ignores a position equal to the last one, so an old value kept here could
    // swallow the first scroll of the next result.
    EXPECT_EQ(popup->lastNewValue(), 0);
    EXPECT_TRUE(sentSearches().isEmpty()) << "a switch starts no search";

    find(popup, "contact");
    EXPECT_EQ(sentSearches(), QStringList { "SEARCH_USER_BY_NAME^contact^contact^contact" });
    reply("a@x.org^^Ann^^Pune");
    EXPECT_EQ(shown(popup), QStringList { "a@x.org" });

    QTest::mouseClick(popup->hgPhonebook(), Qt::LeftButton);
    EXPECT_TRUE(popup->isPhonebookSelected());
    EXPECT_TRUE(popup->rows().isEmpty());
    find(popup, "contact");
    EXPECT_EQ(popup->rows().size(), 20);
    // Still the one server search from before: back on the phone book, Find sends nothing, and the
    // list starts again at a first page of 20.
    EXPECT_EQ(sentSearches().size(), 1);
}

TEST_F(FindUserPopupTest, ServerResultsAreShownWholeWhateverTheScroll)
{
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    popup->hgGlobal_clickHandler();
    find(popup, "user");
    QStringList records;
    // Thirty records are more than a phone-book page, so a limit applied to server results would
    // show up at once.
    for (int i = 0; i < 30; ++i)
        records << QString("u%1@x.org^^User %1^^Pune").arg(i);
    reply(records.join("^$"));
    EXPECT_EQ(popup->rows().size(), 30);
    // Growing by pages is for the phone book only; a scroll over server results must leave the
    // count alone.
    scrollToEnd(popup);
    EXPECT_EQ(popup->rows().size(), 30);
}

TEST_F(FindUserPopupTest, ASecondFindWhileWaitingSendsAgainWithoutASecondHandler)
{
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    popup->hgGlobal_clickHandler();
    find(popup, "ann");
    // The first search is still waiting, so its listener is already attached. A second one would
    // handle the same reply twice.
    find(popup, "bea");
    EXPECT_EQ(sentSearches(),
        (QStringList { "SEARCH_USER_BY_NAME^ann^ann^ann", "SEARCH_USER_BY_NAME^bea^bea^bea" }));

    // One reply ends the wait for both searches: its rows are shown and the listener is removed.
    reply("a@x.org^^Ann^^Pune");
    EXPECT_EQ(shown(popup), QStringList { "a@x.org" });
    EXPECT_FALSE(busyShown(popup));
    reply("b@x.org^^Bea^^Pune");
    EXPECT_EQ(shown(popup), QStringList { "a@x.org" }) << "the later reply finds no handler";
}

TEST_F(FindUserPopupTest, RemovalStopsListeningEverywhere)
{
    model.isPhonebookLoaded = true;
    addContacts(3);
    const QPointer<P> popup = openPopup();
    ASSERT_TRUE(popup);
    // A pop-up normally goes away after closing. Keeping this one alive is what makes it possible
    // to see that it no longer reacts.
    popup->setDeleteOnClose(false); // kept, to see what it still hears
    find(popup, "contact");
    ASSERT_EQ(popup->rows().size(), 3);
    popup->hgGlobal_clickHandler();
    find(popup, "ann");
    // Makes sure that a server search is pending at the moment of closing, so the later check has
    // a listener to find removed.
    ASSERT_TRUE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));
    const QSize sizeBefore = popup->size();

    popup->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model.popupArray.contains(popup.data()));
    EXPECT_FALSE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));
    EXPECT_FALSE(popup->txtSearchField()->hasFocus());

    reply("a@x.org^^Ann^^Pune");
    EXPECT_TRUE(popup->rows().isEmpty());
    // Selects the phone book again, so the event below can't be turned away merely because the
    // server is chosen.
    popup->hgPhonebook_clickHandler();
    // Built like a phone-book answer, with its action, its mode and one row, and broadcast
    // directly on the shared channel.
    OptionDataClass late;
    late.Action = QString(ShareDAO::GET_PHONEBOOK_CONTACTS);
    late.Mode = QString(ShareDAO::PHONEBOOK);
    late.resultArr = { QVariantMap { { "Email", "late@mail.test" } } };
    TovraEvent::getInstance().broadcast(QString(TovraEvent::PHONEBOOK_EVENT), late);
    EXPECT_TRUE(popup->rows().isEmpty());

    // The width must really change, because an open pop-up takes on the stage's new size. The
    // closed one has to keep the size it had.
    stage->resize(sizeBefore.width() + 40, sizeBefore.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(popup->size(), sizeBefore);
}

} // namespace
