/*
 * Drives the real share dialog in a shown window and checks what the user sees, what the native
 * side is asked to send and what lands in the ShareHistory table. A test seeds partners as history
 * rows, builds a stage with a placeholder screen, then opens the dialog by name; the screen
 * beneath and the fields passed in decide its mode. Clicks go to its widgets, while the test plays
 * the native side by passing answers to the bridge double. The application model is a singleton,
 * so the fixture sets its state before a test and puts it back afterwards. Stage first, dialog
 * second is the order the helpers need.
 */
#include "com/components/popups/GCM_Share/ShareNotePopup.h"

#include "com/TOVRA.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/GCM_Share/ChatShareSend.h"
#include "com/components/popups/GCM_Share/NoteShareSend.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/sharedNotes/ContactsRenderer.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/MediaFolder.h"
#include "network/NetworkChangeNotice.h"
#include "support/SocialDbFixture.h"
#include "ui/ListRenderer.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <memory>

namespace {

// The dialog acts differently by the name of the screen under it: over the chat its header button
// opens a search, over the note editor it leads to the look-up of new contacts.
const QString kNoteEditor = "CreateNoteView";
const QString kChat = "UserChatView";
const QString kShareCentral = "SharedNoteView";

// Common ground of the tests: a known signed-in user, a seeded history and helpers that read the
// dialog back as plain lists. What the tests change in the model outlives the fixture object,
// hence the matching resets in SetUp and TearDown.
class ShareNotePopupTest : public SocialDbFixture
{
protected:
    AppModel &model = AppModel::getInstance();
    // Owns the window. The dialog is held in a QPointer instead, because it goes away by itself
    // when closed.
    std::unique_ptr<Stage> stage;
    // Numbers the seeded rows. GoogleTest builds a new fixture object for each test, so the count
    // starts at 0 again.
    int historyRows = 0;

    // The base fixture is set up first, since the native library renewed further down has to
    // attach to the double belonging to this test.
    void SetUp() override
    {
        SocialDbFixture::SetUp();
        model.clearPopups();
        model.deviceRes = ResolutionManager::HIGH;
        // Online through WIFI alone: with the other flag false, a test takes the dialog offline by
        // clearing this single one.
        model.bWIFIConnected = true;
        model.bNetConnected = false;
        model.gcmRegisteredEmailID = "me@example.org";
        model.gcmRegisteredUsername = "Me";
        model.gcmRegisteredUserID = "U1";
        model.gcmRegistrationID = "REG1";
        model.noteID = "N1";
        model.isSharingNote = false;
        model.renewGcmLib(); // on this test's native double
        ShareNotePopup::registerWithUi();
    }

    // Takes things down from the outside in: window, pending deletions, model state, and the base
    // fixture last, so widgets still being deleted find the fixture's services in place.
    void TearDown() override
    {
        stage.reset();
        // deleteLater() normally waits for the event loop, which does not run between tests.
        // Without this flush a closed dialog could live on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.clearPopups();
        model.isSharingNote = false;
        model.deviceRes = ResolutionManager::HIGH;
        model.gcmRegisteredEmailID.clear();
        model.gcmRegisteredUserID.clear();
        model.gcmRegistrationID.clear();
        model.noteID.clear();
        SocialDbFixture::TearDown();
    }

    // Shorthand for the named profiles; the overload below also takes a profile made up by a test.
    void makeStage(const QString &screen, const char *profile = "phone-high")
    {
        makeStage(screen, DeviceProfile::byName(profile));
    }
    // Replaces the window, so a loop over cases can call it once per case. A failed ASSERT leaves
    // just this helper, not the calling test.
    void makeStage(const QString &screen, const DeviceProfile &profile)
    {
        // The old window goes before the new one is built; the assignment alone would construct
        // the second stage while the first still existed.
        stage.reset();
        stage = std::make_unique<Stage>(profile);
        PopupStackBinding::bind(*stage);
        // The factory holds its own copy of the name, so it does not depend on how long the
        // caller's string lives.
        stage->screens()->pushScreen([screen] { return new PlaceholderScreen(screen); });
        stage->show();
        // Checks on isVisible(), focus and geometry mean something only once the window is really
        // on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    // Opened as the openers do: by name with the fields of its mode, over
    // the active screen.
    QPointer<ShareNotePopup> open(const QVariantMap &fields = {})
    {
        // Goes through the registry, so the name, the registration made in SetUp and the passing
        // of the fields are covered along with the dialog itself.
        Popup *made = UiRegistry::createPopup(QString(ShareNotePopup::NAME), fields);
        auto *popup = qobject_cast<ShareNotePopup *>(made);
        // An EXPECT does not stop the function, so the null check after it is what keeps open()
        // from being called on nothing. Callers then stop at their own ASSERT on the returned
        // pointer.
        EXPECT_NE(popup, nullptr) << "the real dialog answers to its name";
        if (!popup)
            return nullptr;
        popup->open(stage->screens()->activeScreen(), true);
        return popup;
    }

    // A conversation partner with one text at "HH:MM" UTC on 1 March 2026.
    void partner(const QString &email, const QString &name, const QString &time)
    {
        // Counted up before use: the first partner gets SH-1, ShareID 101 and "message 1", the
        // third SH-3, ShareID 103 and "message 3". The identifiers stay distinct within a test.
        ++historyRows;
        // There is no separate contact table to fill here: the dialog draws its partners from this
        // history. The row is marked viewed, not deleted and not unfriended, so it stands for an
        // ordinary live conversation.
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

    // Seeded in an order that is neither by time nor by name. Most recent first gives Ann, Cara,
    // Bob, while insertion order would give Bob, Ann, Cara and the alphabet Ann, Bob, Cara, so a
    // wrong sort shows.
    void threePartners()
    {
        partner("bob@example.org", "Bob Stone", "09:00");
        partner("ann@example.org", "Ann Lee", "11:00");
        partner("cara@example.org", "Cara Moss", "10:00");
    }

    // The answers the list queries gave on "PhoneBook_Event" so far.
    int phoneBookAnswers() const
    {
        // The total runs over the whole test, so callers note it before an action and look at the
        // difference.
        int n = 0;
        for (const Answer &a : answers)
            n += a.type == TovraEvent::PHONEBOOK_EVENT;
        return n;
    }

    // Reads one field of the dialog's records, in list order, as text. Booleans come out as "true"
    // or "false", and a field that is absent gives an empty string, which makes a wrong field name
    // visible in the comparison.
    static QStringList column(ShareNotePopup *popup, const char *field)
    {
        QStringList out;
        // as_const keeps the range-for from detaching, and so copying, the dialog's own list.
        for (const QVariant &row : std::as_const(popup->pickRecords()))
            out << row.toMap().value(field).toString();
        return out;
    }

    // What the rows on screen show as names.
    static QStringList shownNames(const ShareNotePopup *popup)
    {
        // Reads the labels of the row widgets rather than the records behind them, so it notices
        // when the data is right but the rows were not refreshed.
        QStringList out;
        for (ListItemRenderer *row : popup->rList()->visibleRenderers())
            if (auto *contact = qobject_cast<ContactsRenderer *>(row))
                out << contact->nameLabel()->text();
        return out;
    }

    // Counts exact matches among the toasts gathered in the whole test; loops over cases therefore
    // compare before and after.
    int toastCount(const QString &text) const { return int(toasts().count(text)); }

    // Lets a closed dialog really disappear, which is what turns a QPointer to it null. Needed
    // before any check that the dialog is gone, since closing merely schedules the deletion.
    static void deferredDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The mode comes from the screen and the flags together. Forwarding chat entries has no share bar,
// as a tap on a row sends at once; a PDF share carries the forwarding flag too, yet looks like a
// note share with an extra notice.
TEST_F(ShareNotePopupTest, EachModeShowsItsOwnControls)
{
    const QVariantMap pdfEntry { { "FileName", "Trip.pdf" }, { "FileSize", 2048 },
        { "ServerFileID", "0" }, { "Title", "Trip" }, { "Type", "FILE" } };
    struct Case
    {
        const char *mode;
        QString screen;
        QVariantMap fields;
        bool shareBar;
        QString title;
        bool pdfNotice;
    };
    const Case cases[] {
        { "single note", kNoteEditor, { { "noteTitle", "Trip notes" } }, true,
            QString(ShareNotePopup::TITLE), false },
        { "multiple notes", kShareCentral,
            { { "isMultipleNoteShare", true }, { "selectedNoteIDs", "A^B" },
                { "selectedNoteTitles", "a^b" } },
            true, QString(ShareNotePopup::TITLE), false },
        { "forwarding", kChat,
            { { "isChatSelectionShare", true },
                { "selectedChatArr", QVariantList { QVariantMap { { "Type", "MESSAGE" } } } } },
            false, QString(ShareNotePopup::CHAT_TITLE), false },
        { "pdf", kNoteEditor,
            { { "isChatSelectionShare", true }, { "isPdfChatShare", true },
                { "selectedChatArr", QVariantList { pdfEntry } } },
            true, QString(ShareNotePopup::TITLE), true },
    };
    // One partner is enough to keep the dialog out of its no-buddies state, in which the share
    // button would carry another text.
    partner("ann@example.org", "Ann Lee", "11:00");
    QSet<qint64> headerPictures; // the search over the chat, the look-up elsewhere
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        makeStage(c.screen);
        // A leftover value makes the later check for an empty status prove that opening resets it,
        // not that it happened to be empty.
        model.SyncStatus = "left from before";
        // The toasts of earlier cases are still in the list, so the notice is counted as a
        // difference.
        const int noticesBefore = toastCount(QString(ShareNotePopup::PDF_NOTICE));
        QPointer<ShareNotePopup> popup = open(c.fields);
        ASSERT_TRUE(popup);
        EXPECT_EQ(model.topPopupName(), "GCMSharePopup");
        EXPECT_EQ(model.SyncStatus, "");
        EXPECT_EQ(popup->label1()->text(), c.title);
        EXPECT_EQ(popup->shareHg()->isVisible(), c.shareBar);
        EXPECT_EQ(popup->btnBarShare()->text(), "Share");
        EXPECT_TRUE(popup->btnSearch()->isVisible());
        EXPECT_FALSE(popup->txtSearch()->isVisible());
        EXPECT_FALSE(popup->hgLoading()->isVisible());
        EXPECT_EQ(
            toastCount(QString(ShareNotePopup::PDF_NOTICE)) - noticesBefore, c.pdfNotice ? 1 : 0);
        // Its answer came on the picker channel, with the dialog on top.
        EXPECT_EQ(column(popup, "MyFriendsEmailID"), QStringList { "ann@example.org" });
        EXPECT_EQ(popup->geometry(), QRect(QPoint(0, 0), stage->size()));
        // Icons cannot be compared directly, so the picture is rendered and its pixels are hashed.
        const QImage picture
            = popup->btnSearch()->icon().pixmap(popup->btnSearch()->iconSize()).toImage();
        headerPictures.insert(qHashBits(picture.constBits(), picture.sizeInBytes()));
        popup->close();
    }
    // Four openings, two pictures: one for the chat and one shared by the other three modes. A
    // count of 1 would mean the chat lost its own icon, 3 or more that modes meant to look alike
    // differ.
    EXPECT_EQ(headerPictures.size(), 2);
}

// Checks the sizes mostly on the widgets, as the dialog applies them, and the remaining ones on
// the size table itself.
TEST_F(ShareNotePopupTest, TakesItsSizesFromTheDensityClass)
{
    struct Case
    {
        QLatin1StringView density;
        int titleFont;
        int shareFont;
        int headerHeight;
        int buttonWidth;
    };
    const Case cases[] {
        { ResolutionManager::LOW, 24, 18, 60, 58 },
        { ResolutionManager::MEDIUM, 24, 18, 70, 70 },
        { ResolutionManager::HIGH, 26, 20, 80, 75 },
        { ResolutionManager::VERY_HIGH, 30, 22, 90, 80 },
        { ResolutionManager::VERY_VERY_HIGH, 40, 28, 110, 110 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.density.data());
        // Has to be set before the dialog opens, which takes its sizes from here. The window
        // profile is the same in all five cases, so differences between them come from this value
        // alone.
        model.deviceRes = QString(c.density);
        // Wide enough for the title at every class's size (a narrow one
        // makes it smaller).
        makeStage(kChat, "phone-very-very-high");
        QPointer<ShareNotePopup> popup = open();
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->label1()->font().pixelSize(), c.titleFont);
        EXPECT_EQ(popup->txtSearch()->font().pixelSize(), c.titleFont);
        EXPECT_EQ(popup->btnBarShare()->font().pixelSize(), c.shareFont);
        // The header button is as tall as the header: 75 by 80 for HIGH, 110 by 110 for
        // VERY_VERY_HIGH.
        EXPECT_EQ(popup->btnSearch()->size(), QSize(c.buttonWidth, c.headerHeight));
        popup->close();
    }
    // These values are asked of the table without a dialog. LOW and MEDIUM share their fonts, so
    // the logo name is one of the things that tells them apart.
    const ShareNotePopup::Sizes vvh = ShareNotePopup::sizesFor("VERY_VERY_HIGH");
    EXPECT_EQ(vvh.shareHeight, 95);
    EXPECT_EQ(vvh.searchHeight, 95);
    EXPECT_EQ(vvh.searchBoxMaxHeight, 100);
    EXPECT_EQ(ShareNotePopup::sizesFor("MEDIUM").logo, "TovraIconMed");
    EXPECT_EQ(ShareNotePopup::sizesFor("LOW").logo, "TovraIcon");
}

// The desktop's window is a narrow phone: the title there gets smaller rather
// than cut; where it fits it keeps the size of its density class.
TEST_F(ShareNotePopupTest, TheTitleReadsWholeOnANarrowStage)
{
    // The two cases guard both directions: the title has to shrink where it does not fit, and must
    // not shrink where it does.
    const struct
    {
        DeviceProfile profile;
        QLatin1StringView density;
        bool keepsItsSize;
    } cases[] {
        // A small phone narrower than any profile of the tour.
        { { "narrow-phone", QSize(360, 640), 240 }, ResolutionManager::LOW, false },
        { DeviceProfile::byName("phone-high"), ResolutionManager::HIGH, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profile.name.toStdString());
        model.deviceRes = QString(c.density);
        makeStage(kNoteEditor, c.profile);
        QPointer<ShareNotePopup> popup = open();
        ASSERT_TRUE(popup);
        // Runs the event loop for a moment, so that pending layout and resize events are handled
        // before the title is measured.
        QTest::qWait(50);
        QLabel *title = popup->label1();
        ASSERT_EQ(title->text(), QString(ShareNotePopup::TITLE));
        // Measures the text in the font the label ended up with. The advance must not exceed the
        // label's width, or the title would be cut.
        EXPECT_LE(QFontMetrics(title->font()).horizontalAdvance(title->text()), title->width())
            << "font " << title->font().pixelSize() << ", width " << title->width();
        // The table's font is the upper limit. For LOW it is 24 pixels, so the narrow phone must
        // show something below 24, while phone-high must stay at exactly 26.
        const int densityFont = ShareNotePopup::sizesFor(QString(c.density)).titleFont;
        if (c.keepsItsSize)
            EXPECT_EQ(title->font().pixelSize(), densityFont);
        else
            EXPECT_LT(title->font().pixelSize(), densityFont);
        popup->close();
    }
}

// The order must hold both in the records and in the rows drawn from them, and nobody starts out
// ticked.
TEST_F(ShareNotePopupTest, ShowsThePartnersMostRecentFirst)
{
    threePartners();
    makeStage(kNoteEditor);
    QPointer<ShareNotePopup> popup = open({ { "noteTitle", "Trip notes" } });
    ASSERT_TRUE(popup);
    const QStringList emails { "ann@example.org", "cara@example.org", "bob@example.org" };
    EXPECT_EQ(column(popup, "MyFriendsEmailID"), emails);
    EXPECT_EQ(column(popup, "Selected"), QStringList({ "false", "false", "false" }));
    EXPECT_EQ(shownNames(popup), QStringList({ "Ann Lee", "Cara Moss", "Bob Stone" }));
    EXPECT_TRUE(popup->rList()->isVisible());
    EXPECT_EQ(toastCount(QString(ShareNotePopup::NO_BUDDY)), 0);
}

// Two ways lead to the contact look-up: the share button, which becomes "Add Tovra buddy" when the
// list is empty, and the header button, which works with partners present too. Both must end in
// the same popup.
TEST_F(ShareNotePopupTest, WithNoBuddiesOffersTheLookUp)
{
    struct Case
    {
        const char *how;
        bool withPartner;
        bool offline;
        bool throughShare;
    };
    const Case cases[] {
        { "Add Tovra buddy, no partners", false, false, true },
        { "Add Tovra buddy, offline first", false, true, true },
        { "header button beside the partners", true, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        if (c.withPartner)
            partner("ann@example.org", "Ann Lee", "11:00");
        makeStage(kNoteEditor);
        // Cut before the dialog opens, so the notice about missing buddies is shown to appear
        // without a connection as well.
        model.bWIFIConnected = !c.offline;
        const int before = toastCount(QString(ShareNotePopup::NO_BUDDY));
        QPointer<ShareNotePopup> popup = open({ { "noteTitle", "Trip notes" } });
        ASSERT_TRUE(popup);
        if (!c.withPartner) {
            EXPECT_EQ(toastCount(QString(ShareNotePopup::NO_BUDDY)) - before, 1);
            EXPECT_FALSE(popup->rList()->isVisible());
            // Hiding alone is not enough here: a minimum height left behind could still claim room
            // in the layout, so both heights must be 0.
            EXPECT_EQ(popup->rList()->height(), 0);
            EXPECT_EQ(popup->rList()->minimumHeight(), 0);
            EXPECT_EQ(popup->btnBarShare()->text(), "Add Tovra buddy");
            const QRect bar = popup->shareHg()->rect();
            const QRect button = popup->btnBarShare()->geometry();
            // The button takes 70 percent of the bar less 20 pixels. For a bar 500 wide that is
            // 480 * 70 / 100 = 336. One pixel of tolerance covers integer rounding in the layout.
            EXPECT_NEAR(button.width(), (bar.width() - 20) * 70 / 100, 1);
            EXPECT_NEAR(button.center().x(), bar.center().x(), 1);
        }
        if (c.offline) {
            // Offline, Share stops at its notice even here.
            QTest::mouseClick(popup->btnBarShare(), Qt::LeftButton);
            EXPECT_EQ(toasts().last(), QString(ShareNotePopup::OFFLINE));
            EXPECT_TRUE(popup->isOpen());
            model.bWIFIConnected = true;
        }
        // The cast gives both branches of the conditional one pointer type. In the offline case
        // this is the second click on the button, now with the connection back.
        QTest::mouseClick(
            c.throughShare ? static_cast<QWidget *>(popup->btnBarShare()) : popup->btnSearch(),
            Qt::LeftButton);
        deferredDeletes();
        EXPECT_TRUE(popup.isNull());
        EXPECT_EQ(model.topPopupName(), "AddContactsPopup");
        // Exactly one entry: the look-up takes the dialog's place instead of being stacked on top
        // of it.
        ASSERT_EQ(model.popupArray.size(), 1);
        auto *lookUp = qobject_cast<PlaceholderPopup *>(model.topPopup());
        ASSERT_TRUE(lookUp);
        EXPECT_TRUE(lookUp->data().toMap().isEmpty());
        lookUp->close();
        // Removes the seeded partner, so a case cannot hand its history to the next one, which may
        // rely on an empty list.
        alertExec("DELETE FROM ShareHistory");
    }
}

// Follows one search from opening to closing, checking after each change of text how many queries
// ran, which rows remain and which notice appeared.
TEST_F(ShareNotePopupTest, SearchesThePartnersOverTheChat)
{
    threePartners();
    makeStage(kChat);
    QPointer<ShareNotePopup> popup = open({ { "isChatSelectionShare", true } });
    ASSERT_TRUE(popup);
    const QStringList all { "ann@example.org", "cara@example.org", "bob@example.org" };
    ASSERT_EQ(column(popup, "MyFriendsEmailID"), all);

    // Opening the search swaps the header: title and button go, the text field and the back image
    // come, and the field takes the focus so that typing can begin at once.
    QTest::mouseClick(popup->btnSearch(), Qt::LeftButton);
    ASSERT_TRUE(popup->isSearchOpen());
    EXPECT_FALSE(popup->label1()->isVisible());
    EXPECT_FALSE(popup->btnSearch()->isVisible());
    EXPECT_TRUE(popup->txtSearch()->isVisible());
    EXPECT_TRUE(popup->bckImg()->isVisible());
    EXPECT_TRUE(popup->txtSearch()->hasFocus());

    struct Step
    {
        const char *what;
        QString text;
        bool asks;
        QStringList emails;
        QString notice;
    };
    // The steps build on each other, as each starts from the text the previous one left. Blanks
    // after an emptied field ask nothing, since surrounding blanks do not count; "   bo " searches
    // for "bo" and finds Bob. "CARA@" matches the stored lower-case address.
    const Step steps[] {
        { "no match", "zzz", true, {}, QString(ShareNotePopup::NO_RELATED_BUDDY) },
        { "cleared", "", true, all, {} },
        { "blanks", "   ", false, all, {} },
        { "typing on after blanks", "   bo ", true, { "bob@example.org" }, {} },
        { "by address, any case", "CARA@", true, { "cara@example.org" }, {} },
        { "a quote and a percent", "o'%", true, {}, QString(ShareNotePopup::NO_RELATED_BUDDY) },
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        // Both counters are read before the text changes, so each step judges just its own query
        // and its own notice.
        const int asked = phoneBookAnswers();
        const int toastsBefore = int(toasts().size());
        // setText() emits the change signal at once, and the check follows without running the
        // event loop, so the query has to be answered within this call.
        popup->txtSearch()->setText(s.text);
        EXPECT_EQ(phoneBookAnswers() - asked, s.asks ? 1 : 0);
        EXPECT_EQ(column(popup, "MyFriendsEmailID"), s.emails);
        const QStringList shown = toasts().mid(toastsBefore);
        EXPECT_EQ(shown, s.notice.isEmpty() ? QStringList() : QStringList { s.notice });
        EXPECT_TRUE(popup->rList()->isVisible()) << "a search never hides the list";
    }
    // The quote typed in the last step must reach the database as plain text. Had it ended the SQL
    // string early, an error would be listed here.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // The back area closes the search and brings the partners back.
    const int asked = phoneBookAnswers();
    QTest::mouseClick(popup->backArea(), Qt::LeftButton);
    EXPECT_FALSE(popup->isSearchOpen());
    EXPECT_TRUE(popup->label1()->isVisible());
    EXPECT_TRUE(popup->btnSearch()->isVisible());
    EXPECT_FALSE(popup->txtSearch()->isVisible());
    EXPECT_FALSE(popup->bckImg()->isVisible());
    // Closing empties the field, which is itself a text change. The dialog must not take it for
    // another search.
    EXPECT_EQ(popup->txtSearch()->text(), "");
    EXPECT_EQ(phoneBookAnswers() - asked, 1) << "one query, none for the cleared text";
    EXPECT_EQ(column(popup, "MyFriendsEmailID"), all);

    // Closed, the field no longer asks; the back area does nothing more.
    popup->txtSearch()->setText("ann");
    // Compared against the same starting count as before: still 1, so neither the text set in the
    // closed field nor this second click has asked again.
    QTest::mouseClick(popup->backArea(), Qt::LeftButton);
    EXPECT_EQ(phoneBookAnswers() - asked, 1);
}

// Press, slide off and release outside are played one by one, because a plain click would end
// before the highlight could be looked at.
TEST_F(ShareNotePopupTest, TheHeaderButtonAndBackAreaShowAPressedHighlight)
{
    makeStage(kChat);
    QPointer<ShareNotePopup> popup = open({ { "isChatSelectionShare", true } });
    ASSERT_TRUE(popup);
    const struct
    {
        QPushButton *button;
        QWidget *highlight;
    } parts[] { { popup->btnSearch(), popup->rectSearch() },
        { popup->backArea(), popup->rectBack() } };
    for (const auto &p : parts) {
        SCOPED_TRACE(p.button->objectName().toStdString());
        const QPoint inside = p.button->rect().center();
        QTest::mousePress(p.button, Qt::LeftButton, {}, inside);
        EXPECT_TRUE(p.highlight->isVisible());
        // Sliding off takes it down; lifting elsewhere taps nothing.
        QMouseEvent leave(QEvent::MouseMove, QPointF(-50, -50),
            p.button->mapToGlobal(QPointF(-50, -50)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        // The event is built by hand as a drag: no button changed, the left one still held, and a
        // position outside the widget. It is delivered directly, so it does not depend on the real
        // pointer.
        QCoreApplication::sendEvent(p.button, &leave);
        EXPECT_FALSE(p.highlight->isVisible());
        QTest::mouseRelease(p.button, Qt::LeftButton, {}, QPoint(-50, -50));
        EXPECT_FALSE(p.highlight->isVisible());
    }
    // Had the release outside counted as a tap on the header button, the search would now be open.
    EXPECT_FALSE(popup->isSearchOpen());
}

// Runs the checks that come before a share starts, together with the tidying of the picked
// recipients that happens on the way.
TEST_F(ShareNotePopupTest, ShareChecksTheConnectionAndTheRecipients)
{
    partner("ann@example.org", "Ann Lee", "11:00");
    struct Case
    {
        const char *what;
        bool online;
        QList<ShareRecipient> picked;
        QString notice;
        QList<ShareRecipient> kept;
    };
    const ShareRecipient ann { "ann@example.org", "Ann Lee", {} };
    const Case cases[] {
        { "offline", false, { ann }, QString(ShareNotePopup::OFFLINE), { ann } },
        { "nobody ticked", true, {}, QString(ShareNotePopup::SELECT_RECIPIENT), {} },
        { "a blank address", true, { { "  ", "Ann Lee", {} } },
            QString(ShareNotePopup::SELECT_RECIPIENT), {} },
        { "two blank addresses", true, { { " ", "A", {} }, { "\t", "B", {} } },
            QString(ShareNotePopup::SELECT_RECIPIENT), {} },
        { "padded", true, { { " ann@example.org ", " Ann Lee ", {} }, { " ", "B", {} } }, {},
            { ann } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        makeStage(kNoteEditor);
        QPointer<ShareNotePopup> popup = open({ { "noteTitle", "Trip notes" } });
        ASSERT_TRUE(popup);
        // Changed after opening: the connection that matters is the one at the moment of the
        // click.
        model.bWIFIConnected = c.online;
        popup->setPicked(c.picked);
        const int toastsBefore = int(toasts().size());
        QTest::mouseClick(popup->btnBarShare(), Qt::LeftButton);
        const QStringList shown = toasts().mid(toastsBefore);
        // An empty notice means the share may go ahead and show toasts of its own, so just the
        // absence of the complaint is checked. Where a notice is expected, it must be the single
        // toast.
        if (c.notice.isEmpty())
            EXPECT_FALSE(shown.contains(QString(ShareNotePopup::SELECT_RECIPIENT)));
        else
            EXPECT_EQ(shown, QStringList { c.notice });
        EXPECT_EQ(popup->recipients(), c.kept);
        EXPECT_TRUE(popup->isOpen());
        EXPECT_EQ(model.noteID, "N1");
        popup->close();
        deferredDeletes();
        model.bWIFIConnected = true;
    }
}

// A multiple share gets its ids and titles as two lists joined by "^" and matched by position:
// "n1^n2^n3" with "First^Second^Third" starts with n1 and "First" as 1 of 3. The current note of
// the model follows along.
TEST_F(ShareNotePopupTest, AMultipleShareStartsOnItsFirstNoteAndForgetsItOnClosing)
{
    partner("ann@example.org", "Ann Lee", "11:00");
    struct Case
    {
        const char *what;
        QVariantMap fields;
        QString notice;
        QString noteIDWhileOpen;
        QString noteTitle;
        QString noteIDAfter;
    };
    const Case cases[] {
        { "three notes",
            { { "isMultipleNoteShare", true }, { "selectedNoteIDs", "n1^n2^n3" },
                { "selectedNoteTitles", "First^Second^Third" } },
            "Sharing Note 1 of 3 selected notes...", "n1", "First", "" },
        { "one note",
            { { "isMultipleNoteShare", true }, { "selectedNoteIDs", "n7" },
                { "selectedNoteTitles", "Only" } },
            "Sharing Note 1 of 1 selected notes...", "n7", "Only", "" },
        { "single share", { { "noteTitle", "Trip notes" } }, {}, "N1", "Trip notes", "N1" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, because closing a multiple share leaves it empty.
        model.noteID = "N1";
        // The single share has no progress notice, so an empty notice also picks the screen it is
        // opened from.
        makeStage(c.notice.isEmpty() ? kNoteEditor : kShareCentral);
        QPointer<ShareNotePopup> popup = open(c.fields);
        ASSERT_TRUE(popup);
        popup->setPicked({ { "ann@example.org", "Ann Lee", {} } });
        const int toastsBefore = int(toasts().size());
        QTest::mouseClick(popup->btnBarShare(), Qt::LeftButton);
        const QStringList shown = toasts().mid(toastsBefore);
        if (!c.notice.isEmpty()) {
            // An ASSERT and not an EXPECT, since first() must not be called on an empty list.
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_EQ(shown.first(), c.notice);
        }
        EXPECT_EQ(model.noteID, c.noteIDWhileOpen);
        EXPECT_EQ(popup->noteTitle, c.noteTitle);
        // However it goes, closing is the same.
        model.isSharingNote = true;
        // Closed with the sharing flag raised, so the check that follows proves that closing
        // lowers it even in the middle of a share.
        popup->close();
        // After a multiple share the note id was merely the one being sent, so it is emptied. A
        // single share works on the note open in the editor, and N1 has to survive for it.
        EXPECT_EQ(model.noteID, c.noteIDAfter);
        EXPECT_FALSE(model.isSharingNote);
        EXPECT_NE(model.topPopupName(), "GCMSharePopup");
        deferredDeletes();
    }
}

// Runs the same closing twice, without and with a registered address. The ids are dropped in the
// first run and kept in the second, so a signed-in user stays registered.
TEST_F(ShareNotePopupTest, ClosingForgetsTheDeviceIdentityOnlyWhenNobodyIsSignedIn)
{
    for (const QString &signedIn : { QString(), QString("me@example.org") }) {
        SCOPED_TRACE(signedIn.toStdString());
        makeStage(kNoteEditor);
        // Comes before open(), so the dialog lives its whole life in the state under test.
        model.gcmRegisteredEmailID = signedIn;
        model.gcmRegistrationID = "REG1";
        model.gcmRegisteredUserID = "U1";
        QPointer<ShareNotePopup> popup = open();
        ASSERT_TRUE(popup);
        popup->close();
        EXPECT_EQ(model.gcmRegistrationID, signedIn.isEmpty() ? "" : "REG1");
        EXPECT_EQ(model.gcmRegisteredUserID, signedIn.isEmpty() ? "" : "U1");
        EXPECT_TRUE(model.popupArray.isEmpty());
        deferredDeletes();
    }
}

// Uses a small and a large profile, as a fixed size that fits one would show on the other.
TEST_F(ShareNotePopupTest, StaysFullScreenWhenTheDeviceTurns)
{
    for (const char *profile : { "phone-low", "phone-very-very-high" }) {
        SCOPED_TRACE(profile);
        makeStage(kNoteEditor, profile);
        QPointer<ShareNotePopup> popup = open();
        ASSERT_TRUE(popup);
        // Turns to landscape and then to portrait, so the dialog has to follow more than one
        // change. Its geometry is compared with the stage's size after each turn.
        for (Qt::Orientation o : { Qt::Horizontal, Qt::Vertical }) {
            stage->setOrientation(o);
            EXPECT_EQ(popup->geometry(), QRect(QPoint(0, 0), stage->size())) << o;
        }
        popup->close();
    }
}

// What the send flows drive of the dialog.
TEST_F(ShareNotePopupTest, TheFlowsDriveTheStripTheControlsAndTheClosing)
{
    // With a partner the list is visible and has an area of its own, which the strip's position is
    // measured against further down.
    partner("ann@example.org", "Ann Lee", "11:00");
    makeStage(kNoteEditor);
    QPointer<ShareNotePopup> popup = open();
    ASSERT_TRUE(popup);
    // From here the dialog is driven through the interface the send flows use, while the effects
    // are read on the dialog itself.
    ShareSendHost *host = popup.data();
    EXPECT_EQ(host->hostWidget(), popup.data());
    EXPECT_EQ(host->hgLoading(), popup->hgLoading());

    host->setStripShown(true);
    EXPECT_TRUE(popup->hgLoading()->isVisible());
    const QRect strip = popup->hgLoading()->geometry();
    const QRect list = popup->rList()->geometry();
    EXPECT_NEAR(strip.center().x(), list.center().x(), 1) << "centred over the list";
    EXPECT_NEAR(strip.center().y(), list.center().y(), 1);
    host->setStripShown(false);
    EXPECT_FALSE(popup->hgLoading()->isVisible());

    // Pairs each setter with the widget it must affect. Both directions are tried, since a control
    // left disabled after a failed send would lock the user out.
    const QList<std::pair<void (ShareSendHost::*)(bool), QWidget *>> controls {
        { &ShareSendHost::setListEnabled, popup->rList() },
        { &ShareSendHost::setHeaderButtonEnabled, popup->btnSearch() },
        { &ShareSendHost::setShareEnabled, popup->btnBarShare() },
    };
    for (const auto &[set, widget] : controls) {
        SCOPED_TRACE(widget->objectName().toStdString());
        (host->*set)(false);
        EXPECT_FALSE(widget->isEnabled());
        (host->*set)(true);
        EXPECT_TRUE(widget->isEnabled());
    }

    // The flow's way to end a share: the dialog must be closed and also off the popup stack.
    host->closeShare();
    EXPECT_FALSE(popup->isOpen());
    EXPECT_TRUE(model.popupArray.isEmpty());
}

// Share through the real note path: the copy, the builder's package upload
// (answered by the native double), the NOTE message and one row per buddy.
TEST_F(ShareNotePopupTest, ShareSendsEachNoteToThePickedBuddiesAndRecordsThem)
{
    // The reply is the native answer to the send, with one share id per buddy after the "^".
    struct Note
    {
        QString id;
        QString title;
        QString reply;
    };
    struct Case
    {
        const char *what;
        QString screen;
        QVariantMap fields;
        QList<Note> notes;
        QString notice;
        QString noteIDAfter;
    };
    // The first case shares the note named by the model, the second two notes from the joined
    // lists. The closing notice differs between one note and several, and so does the note id left
    // in the model.
    const Case cases[] {
        { "the open note", kNoteEditor, { { "noteTitle", "Trip notes" } },
            { { "N1", "Trip notes", "NOTE_SHARED^501,502" } }, QString(NoteShareSend::NOTE_SHARED),
            "N1" },
        { "two ticked notes", kShareCentral,
            { { "isMultipleNoteShare", true }, { "selectedNoteIDs", "N2^N3" },
                { "selectedNoteTitles", "Second^Third" } },
            { { "N2", "Second", "NOTE_SHARED^601,602" }, { "N3", "Third", "NOTE_SHARED^603,604" } },
            QString(NoteShareSend::NOTES_SHARED), "" },
    };
    partner("ann@example.org", "Ann Lee", "11:00");
    partner("bob@example.org", "Bob Stone", "10:00");
    // The notes must exist in the database, as the share copies them into a package before
    // anything is uploaded.
    for (const char *id : { "N1", "N2", "N3" })
        addNote(id, "2026-03-01 08:00:00.000");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        model.noteID = "N1";
        makeStage(c.screen);
        QPointer<ShareNotePopup> popup = open(c.fields);
        ASSERT_TRUE(popup);
        // As the rows hand over the two ticked buddies.
        popup->setPicked(
            { { "ann@example.org", "Ann Lee", {} }, { "bob@example.org", "Bob Stone", {} } });
        QTest::mouseClick(popup->btnBarShare(), Qt::LeftButton);
        EXPECT_TRUE(model.isSharingNote);
        EXPECT_TRUE(popup->hgLoading()->isVisible());
        EXPECT_EQ(popup->hgLoading()->loadingLbl()->text(), "Sharing Note ...");
        EXPECT_FALSE(popup->rList()->isEnabled());
        EXPECT_FALSE(popup->btnSearch()->isEnabled());
        EXPECT_FALSE(popup->btnBarShare()->isEnabled());

        for (const Note &n : c.notes) {
            SCOPED_TRACE(n.id.toStdString());
            // Collects the texts of the calls to one native function, filtered by how they end,
            // because that last field tells the kinds of transfer and message apart.
            const auto sent = [this](const QString &function, const QString &ending) {
                QStringList out;
                for (const auto &call : bridge.callsTo("GCM"))
                    if (call.function == function && call.text().endsWith(ending))
                        out << call.text();
                return out;
            };
            // Calls of earlier notes and cases stay recorded in the double. Waiting for the number
            // to grow past this mark picks out the call made for the present note.
            const qsizetype uploads = sent("FileTransfer", "^UPLOAD").size();
            const qsizetype messages = sent("SendMessage", "^NOTE").size();
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return sent("FileTransfer", "^UPLOAD").size() > uploads; }, kWaitMs))
                << "the package of " << n.id.toStdString() << " never went up";
            // Answers the upload with a file id. The message may go out only after this, so the
            // next wait would time out if the flow did not react.
            bridge.notify("GCM", "FILE_TRANSFER", "FILE_UPLOADED^77");
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return sent("SendMessage", "^NOTE").size() > messages; }, kWaitMs));
            // The message is one text of nine fields parted by "^". Names and addresses are lists
            // joined by ";" in the same order, so the first name belongs to the first address.
            const QStringList fields = sent("SendMessage", "^NOTE").last().split('^');
            ASSERT_EQ(fields.size(), 9);
            EXPECT_EQ(fields[0], "Ann Lee;Bob Stone");
            EXPECT_EQ(fields[3], "ann@example.org;bob@example.org");
            EXPECT_EQ(fields[4], n.id);
            EXPECT_EQ(fields[5], n.title);
            EXPECT_EQ(fields[6], model.sharedDbName);
            // Confirms the send. This both writes the history rows queried next and, with notes
            // left, lets the next one begin.
            bridge.notify("GCM", "SEND_MESSAGE", n.reply);
            const QList<QVariantMap> rows
                = alertQuery("SELECT ShareID, FriendsEmailID, NoteTitle FROM ShareHistory "
                             "WHERE NoteID = ? AND NotificationType = 'NOTE' ORDER BY ShareID",
                    { n.id });
            ASSERT_EQ(rows.size(), 2);
            // "NOTE_SHARED^501,502" gives 501 and 502, matched to the buddies by position: 501
            // belongs to Ann, 502 to Bob. The query sorts by ShareID, so the rows come in that
            // same order.
            const QStringList ids = n.reply.section('^', 1).split(',');
            EXPECT_EQ(rows[0].value("ShareID").toString(), ids[0]);
            EXPECT_EQ(rows[0].value("FriendsEmailID"), "ann@example.org");
            EXPECT_EQ(rows[1].value("ShareID").toString(), ids[1]);
            EXPECT_EQ(rows[1].value("FriendsEmailID"), "bob@example.org");
            EXPECT_EQ(rows[1].value("NoteTitle"), n.title);
        }
        // After the last confirmation the dialog closes by itself; the test never calls close()
        // here.
        deferredDeletes();
        EXPECT_TRUE(popup.isNull());
        EXPECT_TRUE(model.popupArray.isEmpty());
        EXPECT_FALSE(model.isSharingNote);
        EXPECT_TRUE(toasts().contains(c.notice));
        EXPECT_EQ(model.noteID, c.noteIDAfter);
    }
}

// The contact rows of the list, tapped as a user taps them.
TEST_F(ShareNotePopupTest, TappedRowsPickTheRecipientsOrForwardAtOnce)
{
    // Stored with capitals on purpose: the ticked list keeps this spelling, while the forwarded
    // message further down carries the address in lower case.
    partner("Ann@Example.org", "Ann Lee", "11:00");
    partner("bob@example.org", "Bob Stone", "10:00");
    partner("cara@example.org", "Cara Moss", "09:00");
    // Clicks near the row's corner, away from its middle, so that the row as a whole is shown to
    // react and not just its check box. An ASSERT is allowed here because the lambda returns
    // nothing.
    const auto tap = [](ShareNotePopup *popup, int index) {
        auto *row = qobject_cast<ContactsRenderer *>(popup->rList()->rendererAt(index));
        ASSERT_TRUE(row) << "no row " << index;
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(3, 3));
    };
    {
        SCOPED_TRACE("over the note editor: ticks");
        makeStage(kNoteEditor);
        QPointer<ShareNotePopup> popup = open({ { "noteTitle", "Trip notes" } });
        ASSERT_TRUE(popup);
        // The indexes follow the most recent first order: 0 is Ann, 1 is Bob, 2 is Cara.
        tap(popup, 0);
        tap(popup, 2);
        EXPECT_EQ(popup->txtShareEmailID(), "Ann@Example.org;cara@example.org")
            << "the addresses as stored";
        EXPECT_EQ(popup->strShareFriendNames(), "Ann Lee;Cara Moss");
        // A second tap takes the tick back, and the address and the name must leave their lists
        // together or the two would no longer match by position.
        tap(popup, 0);
        EXPECT_EQ(popup->txtShareEmailID(), "cara@example.org");
        EXPECT_EQ(popup->strShareFriendNames(), "Cara Moss");
        auto *cara = qobject_cast<ContactsRenderer *>(popup->rList()->rendererAt(2));
        ASSERT_TRUE(cara);
        EXPECT_TRUE(cara->checkBox()->isVisible());
        EXPECT_TRUE(cara->checkBox()->isChecked());
        EXPECT_EQ(column(popup, "Selected"), QStringList({ "false", "false", "true" }));
        EXPECT_FALSE(model.isSharingNote) << "a tick sends nothing";
        popup->close();
        deferredDeletes();
    }
    {
        SCOPED_TRACE("over the chat: one tap forwards");
        // Stands in for the chat screen as listener of the event telling it to drop its selection.
        QObject chatScreen;
        int selectionCleared = 0;
        model.addEventListener(
            "deleteSelectedChats", &chatScreen, [&](const AppModelEvent &) { ++selectionCleared; });
        makeStage(kChat);
        QPointer<ShareNotePopup> popup = open({ { "isChatSelectionShare", true },
            { "selectedChatArr",
                QVariantList { QVariantMap { { "Type", "MESSAGE" }, { "Title", "See you" } } } } });
        ASSERT_TRUE(popup);
        auto *ann = qobject_cast<ContactsRenderer *>(popup->rList()->rendererAt(0));
        ASSERT_TRUE(ann);
        EXPECT_FALSE(ann->checkBox()->isVisible());
        // Forgets what opening the dialog may have asked of the native side, so the calls counted
        // below stem from the tap.
        bridge.clearCalls();
        tap(popup, 0);
        QStringList messages;
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function == "SendMessage")
                messages << call.text();
        ASSERT_EQ(messages.size(), 1);
        // The whole message is compared: sender, recipient in lower case, the entry's title as the
        // text, and the entry's type as the last field. The title also becomes the dialog's
        // noteTitle.
        EXPECT_EQ(
            messages[0], "0^me@example.org^Me^ann@example.org^U1^See you^Ann Lee^REG1^MESSAGE");
        EXPECT_EQ(popup->noteTitle, "See you");
        // The 9 in this answer is the share id, which must turn up again in the history row
        // checked at the end. The same answer closes the dialog and clears the chat's selection
        // once.
        bridge.notify("GCM", "SEND_MESSAGE", "MESSAGE_SENT^9");
        deferredDeletes();
        EXPECT_TRUE(popup.isNull());
        EXPECT_EQ(selectionCleared, 1);
        EXPECT_EQ(toasts().last(), QString(NoteShareSend::ITEMS_SHARED));
        EXPECT_EQ(alertScalar("SELECT ShareID FROM ShareHistory WHERE NotificationType = "
                              "'MESSAGE' AND FriendsEmailID = 'ann@example.org'")
                      .toInt(),
            9);
    }
}

// A PDF on its way when the dialog goes: the upload, the send and the rows
// go on without it.
TEST_F(ShareNotePopupTest, ClosingDuringAPdfUploadLetsThePdfFinish)
{
    // The order of these two times sets no recipients; it is setPicked() further down that fixes
    // Ann before Bob.
    partner("ann@example.org", "Ann Lee", "11:00");
    partner("bob@example.org", "Bob Stone", "10:00");
    // The upload needs a real file in the media folder, which may not exist yet on the test
    // machine.
    QDir().mkpath(MediaFolder::folder());
    QFile pdf(QDir(MediaFolder::folder()).filePath("Trip.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    // 18 bytes with the line break, matching the FileSize given in the entry below.
    pdf.write("%PDF-1.4 exported\n");
    pdf.close();

    makeStage(kNoteEditor);
    QPointer<ShareNotePopup> popup
        = open({ { "isChatSelectionShare", true }, { "isPdfChatShare", true },
            { "selectedChatArr",
                QVariantList { QVariantMap { { "FileName", "Trip.pdf" }, { "FileSize", 18 },
                    { "ServerFileID", "0" }, { "Title", "Trip" }, { "Type", "FILE" } } } } });
    ASSERT_TRUE(popup);
    popup->setPicked(
        { { "ann@example.org", "Ann Lee", {} }, { "bob@example.org", "Bob Stone", {} } });
    // Cleared just before the click, so the upload found afterwards is the whole list and can be
    // compared as such.
    bridge.clearCalls();
    QTest::mouseClick(popup->btnBarShare(), Qt::LeftButton);
    const auto sent = [this](const QString &function) {
        QStringList out;
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function == function)
                out << call.text();
        return out;
    };
    ASSERT_EQ(
        sent("FileTransfer"), QStringList { "Trip.pdf^Trip.pdf^me@example.org^UPLOAD_ALL_FILES" });
    EXPECT_TRUE(popup->hgLoading()->isVisible());
    // isHidden() asks whether the bar itself was hidden, whatever the state of its parents.
    EXPECT_FALSE(popup->hgLoading()->hgProgress()->isHidden());

    // The critical moment: the upload has been asked for and not yet answered. From here the flow
    // has to live without the dialog, and the next check proves that the dialog is really
    // destroyed.
    popup->close();
    deferredDeletes();
    ASSERT_TRUE(popup.isNull());
    // The file id of this answer, 4455, must head the message that follows, and both recipients
    // must still be known although the dialog that held them is gone.
    bridge.notify("GCM", "FILE_TRANSFER", "FILE_UPLOADED^4455");
    ASSERT_EQ(sent("SendMessage").size(), 1);
    EXPECT_TRUE(sent("SendMessage")[0].startsWith(
        "4455^me@example.org^Me^ann@example.org;bob@example.org^"));
    bridge.notify("GCM", "SEND_MESSAGE", "PDF_SENT^11,12");
    EXPECT_EQ(toasts().last(), QString(ChatShareSend::PDF_SENT));
    // The rows need not be there as soon as the answer is handled, so the test waits for both
    // instead of reading once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return alertScalar("SELECT COUNT(*) FROM ShareHistory WHERE NotificationType = 'FILE'")
                       .toInt()
                == 2;
        },
        kWaitMs));
    // Folds both rows into one text, sorted by the inner query, so a single comparison shows that
    // 11 went to Ann and 12 to Bob.
    EXPECT_EQ(alertScalar("SELECT GROUP_CONCAT(ShareID || ':' || FriendsEmailID, ' ') FROM "
                          "(SELECT * FROM ShareHistory WHERE NotificationType = 'FILE' "
                          "ORDER BY ShareID)")
                  .toString(),
        "11:ann@example.org 12:bob@example.org");
}

// The application's back key, as TOVRA registers it.
class ShareNotePopupBackKeyTest : public ShareNotePopupTest
{
protected:
    // Declared before the application, which is given its address. Members are destroyed in
    // reverse order, so it outlives its user.
    NetworkChangeNotice notice { NetworkChangeNotice::Source::Manual };
    std::unique_ptr<TOVRA> app;

    void TearDown() override
    {
        // The application refers to the stage, which the base TearDown destroys, so it has to go
        // first.
        app.reset();
        ShareNotePopupTest::TearDown();
    }
};

TEST_F(ShareNotePopupBackKeyTest, DoesNothingWhileANoteIsBeingShared)
{
    partner("ann@example.org", "Ann Lee", "11:00");
    makeStage(kNoteEditor);
    // The application gets an empty list of network interfaces and a notice worked by hand, so the
    // machine's real network does not enter into the test.
    app = std::make_unique<TOVRA>(
        *stage, TOVRA::Parts { [] { return QList<NetworkManager::Interface> {}; }, &notice });
    // Comes before the key presses, as the back key is handled by the application on the stage.
    app->addedToStage();
    QPointer<ShareNotePopup> popup = open({ { "noteTitle", "Trip notes" } });
    ASSERT_TRUE(popup);

    // The flag is raised directly, without a share running, so nothing but the flag can be what
    // holds the key back.
    model.isSharingNote = true;
    stage->pressKey(Qt::Key_Back);
    deferredDeletes();
    ASSERT_FALSE(popup.isNull());
    EXPECT_TRUE(popup->isOpen());
    EXPECT_EQ(model.topPopupName(), "GCMSharePopup");
    EXPECT_EQ(stage->screens()->activeScreenName(), kNoteEditor);

    // The same key with the flag lowered is the counter-check: it closes the dialog and goes no
    // further, so the screen beneath stays active.
    model.isSharingNote = false;
    stage->pressKey(Qt::Key_Back);
    deferredDeletes();
    EXPECT_TRUE(popup.isNull());
    EXPECT_TRUE(model.popupArray.isEmpty());
    EXPECT_EQ(stage->screens()->activeScreenName(), kNoteEditor);
}

} // namespace
