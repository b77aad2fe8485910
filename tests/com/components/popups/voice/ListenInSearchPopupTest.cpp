/*
 * Drives a real ListenInSearchPopup on a Stage and checks what it shows, how it reacts to model
 * events and what it leaves behind when it closes. A test usually adds notes to the database,
 * opens the pop-up through openWith(), then taps tabs and chips or dispatches an event on the
 * AppModel singleton. Search answers arrive through the event loop, so settle() or turnLoop()
 * comes before the list is read. Large answers are imitated by filling voiceTagSearchArr and
 * dispatching "voiceTagSearch". The pop-up takes an event only where nobody listens yet, so an
 * earlier pop-up or a test's own listener on its events must be gone before the next one opens.
 */
#include "com/components/popups/voice/ListenInSearchPopup.h"

#include "clock/Clock.h"
#include "com/components/controls/ButtonBar.h"
#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/voice/ListenInClueTab.h"
#include "com/components/renderers/NoteTileRenderer.h"
#include "com/components/renderers/TagScrollRenderer.h"
#include "com/components/renderers/contextScreen/ClueTagListRenderer.h"
#include "com/components/renderers/home/RecentItemsRenderer.h"
#include "com/components/renderers/recommendation/RecommendationItemRenderer.h"
#include "com/components/renderers/voice/VoiceCommandRenderer.h"
#include "com/events/AppModelEvent.h"
#include "com/model/DataModel/Search/NewSearchDAO.h"
#include "com/model/ResolutionManager.h"
#include "support/EdgeMarks.h"
#include "support/FingerTarget.h"
#include "support/MainDbFixture.h"
#include "support/ScrollToBuild.h"
#include "ui/ListRenderer.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCheckBox>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <memory>

namespace {

using Tab = ListenInSearchPopup::Tab;

// Checked as a set: each must have a listener once the pop-up is open and none after it has
// closed, whichever way it was closed.
const QStringList kFiveEvents { "showVoiceCommand", "voiceTagSearch", "voiceTagRecommendation",
    "getSelectedNote", "unloadListenInResult" };

// Marks the first word alone as selected, which is the word the pop-up searches on opening. With {
// "apple", "pear" } the rows are apple with UTagID 0 and Status true, then pear with UTagID 1 and
// Status false.
QVariantList clueWords(const QStringList &words)
{
    QVariantList rows;
    for (int i = 0; i < words.size(); ++i)
        rows << QVariantMap { { "UTagID", i }, { "Status", i == 0 }, { "TagName", words[i] } };
    return rows;
}

// Builds rows in the shape that model.notePics holds, one per text and in the given order; the
// command rows of the Actions tab follow that order.
QVariantList commands(const QStringList &texts)
{
    QVariantList rows;
    for (const QString &t : texts)
        rows << QVariantMap { { "StrCommand", t }, { "IsCommand", true } };
    return rows;
}

// Samples the widget as it is painted, so a colour from a style sheet counts too. The point lies
// three pixels in from the top left corner, past a thin border; a label or icon reaching that
// corner would spoil the reading.
QColor backgroundOf(QWidget *w)
{
    return w->grab().toImage().pixelColor(3, 3);
}

// Asks the palette instead of the pixels, because the edges of drawn letters are blended with the
// background and give no exact colour.
QColor textColourOf(QPushButton *tab)
{
    return tab->palette().color(QPalette::ButtonText);
}

// Holds the stage, the pinned clock and the helpers that open, feed and read the pop-up. The
// helpers that read the list look either at the row widgets or at the data in items(); the two
// differ while a long list is only partly built.
class ListenInSearchPopupTest : public MainDbFixture
{
protected:
    // The model is a singleton, so flags and lists left by an earlier test are overwritten here.
    // The stage comes last, so that the home screen is built with the model already in its
    // starting state.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        model.clearPopups();
        ClueTagListRenderer::resetQueries();
        model.srchAll = false;
        model.srchNote = true;
        model.notePics.clear();
        model.bListenInOn = false;
        model.boolSearchSelected = true;
        model.strRecommendationType.clear();
        useStage("phone-high");
    }

    // The home screen on a stage of that device profile.
    void useStage(const char *profile)
    {
        // The old stage is destroyed before the model's pop-up list is cleared and a new stage is
        // bound. A test may therefore call this again to change the device profile, but pop-ups
        // opened on the earlier stage must not be used afterwards.
        stage.reset();
        model.clearPopups();
        const DeviceProfile p = DeviceProfile::byName(profile);
        stage = std::make_unique<Stage>(p);
        PopupStackBinding::bind(*stage);
        ResolutionManager resolution(p);
        stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
        stage->show();
        // A failed ASSERT returns from this function only; the calling test would carry on with a
        // window that is not exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    // The stage goes first and the deferred deletions are run by hand, since no event loop runs
    // here to deliver them. Only then is the model reset, so destructors that still touch it
    // cannot undo the clean state. The base class comes last because the steps above still rely on
    // its set-up.
    void TearDown() override
    {
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model.clearPopups();
        model.srchNote = false;
        model.notePics.clear();
        model.voiceTagSearchArr.clear();
        model.bListenInOn = false;
        model.boolSearchSelected = true;
        model.strVoiceInput.clear();
        MainDbFixture::TearDown();
    }

    // The words and the screen name are set before open(), because opening already searches the
    // first selected word. The result is a QPointer since the pop-up deletes itself some time
    // after closing; tests check it for null instead of holding a dangling pointer.
    QPointer<ListenInSearchPopup> openWith(const QStringList &words)
    {
        auto *popup = new ListenInSearchPopup;
        popup->resultArr = clueWords(words);
        popup->screenName = "Homescreen";
        popup->open(stage->screens()->activeScreen(), true);
        popup->centerPopup();
        return popup;
    }

    // Notes whose titles hold the word ("Title apple1"), created at UTC stamps.
    void addNotes(const QString &word, const QStringList &createdUtc)
    {
        // Numbers follow the order of the stamps passed in, not the dates, and start at 1. Passing
        // a later date second makes "word2" the newer note, which lets a test tell sorting from
        // insertion order.
        int n = 0;
        for (const QString &at : createdUtc)
            addNote(word + QString::number(++n), at);
    }

    // Counts the search answers from now on, beside the pop-up's own listener.
    void countAnswers()
    {
        // Call this after the pop-up is open. If this listener were there first, the pop-up would
        // leave "voiceTagSearch" to it and get no answers. The counter is not reset here, so a
        // test that calls this in a loop has to zero it and remove the listener itself.
        model.addEventListener(
            "voiceTagSearch", &listener, [this](const AppModelEvent &) { ++searchAnswers; });
    }

    // Reads the month rows that exist as widgets, each as "May 2025 / 1", and skips rows of
    // another kind. While a long list is still being built, the result is shorter than items().
    static QStringList headings(const ListenInSearchPopup &popup)
    {
        QStringList out;
        for (ListItemRenderer *row : popup.rowWidgets())
            if (auto *group = qobject_cast<TagScrollRenderer *>(row))
                out << group->heading() + " / " + group->countText();
        return out;
    }

    // Note titles of the groups, in list order.
    static QStringList titles(ListenInSearchPopup &popup)
    {
        // Each item is a list whose element 1 holds the notes of that month. The titles come from
        // this data and not from the cards, so notes whose cards are not made yet are included.
        QStringList out;
        for (const QVariant &group : std::as_const(popup.items()))
            for (const QVariant &row : group.toList().value(1).toList())
                out << row.toMap().value("NoteTitle").toString();
        return out;
    }

    // Reads the Status flags in the row data; whether the chips display the same is a separate
    // check through isSelected().
    static QVariantList selection(ListenInSearchPopup &popup)
    {
        QVariantList out;
        for (const QVariant &row : popup.clueWords()->rows())
            out << row.toMap().value("Status").toBool();
        return out;
    }

    // Taps by the shown word. A word without a chip taps nothing and reports nothing, so a
    // misspelt word shows up only in the expectations that follow.
    static void tapChip(ListenInSearchPopup &popup, const QString &word)
    {
        for (ClueTagListRenderer *chip : popup.clueWords()->chips())
            if (chip->tagName() == word)
                chip->tap();
    }

    // The commands must be in notePics before the event goes out, because the event carries no
    // data and the pop-up reads the model. Earlier commands are replaced, not added to.
    void announce(const QStringList &texts)
    {
        model.notePics = commands(texts);
        model.dispatchEvent(QString("showVoiceCommand"));
    }

    // Leaves out rows of other kinds, so an empty result means that no commands are shown, not
    // that the list is empty.
    static QList<VoiceCommandRenderer *> commandRows(const ListenInSearchPopup &popup)
    {
        QList<VoiceCommandRenderer *> out;
        for (ListItemRenderer *row : popup.rowWidgets())
            if (auto *command = qobject_cast<VoiceCommandRenderer *>(row))
                out << command;
        return out;
    }

    // One object for the whole test program; whatever a test changes here reaches the next test
    // unless SetUp() or TearDown() resets it.
    AppModel &model = AppModel::getInstance();
    // Fixes the time at noon on 1 June 2025 in UTC, so that month headings do not depend on the
    // machine's date or zone. Declared before the stage, it also outlives it on destruction.
    ScopedClock clock { QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC), "UTC" };
    // Replaced by each useStage() call, and null between the start of TearDown() and the next
    // set-up.
    std::unique_ptr<Stage> stage;
    // Each test gets a fresh fixture object, so this starts at 0; only a test that counts several
    // times has to set it back.
    int searchAnswers = 0;
};

// The first half checks what is already true when open() returns, before any event is processed;
// the answer of the opening search is looked at only after settle().
TEST_F(ListenInSearchPopupTest, OpensOnSearchWithTheFirstWordSearchedAtOnce)
{
    addNotes("apple", { "2025-05-10 09:00:00.000", "2025-04-02 09:00:00.000" });
    addNotes("pear", { "2025-05-11 09:00:00.000" });
    QPointer<ListenInSearchPopup> popup = openWith({ "apple", "pear" });

    // On the stack when open() returns: the voice controller looks right then.
    EXPECT_EQ(model.topPopupName(), "ListenInSearchPopup");
    EXPECT_EQ(model.topPopup(), popup.data());
    EXPECT_TRUE(model.bListenInOn);
    EXPECT_TRUE(model.boolSearchSelected);
    EXPECT_EQ(popup->selectedTab(), Tab::Search);
    for (const QString &event : kFiveEvents)
        EXPECT_TRUE(model.hasEventListener(event)) << event.toStdString();

    EXPECT_TRUE(popup->findChild<QLabel *>("listenInTitle")->isVisible());
    EXPECT_EQ(popup->findChild<QLabel *>("listenInTitle")->text(), "Listen In - Search");
    EXPECT_TRUE(popup->closeButton()->isVisible());
    EXPECT_FALSE(popup->closeButton()->icon().isNull());
    EXPECT_EQ(popup->searchTabButton()->text(), "Search in Tovra");
    EXPECT_EQ(popup->clueTabButton()->text(), "Clue");
    // The third tab does not exist until commands are announced, so the accessor returns null here
    // and two tabs share the width.
    EXPECT_EQ(popup->actionsTabButton(), nullptr);
    EXPECT_EQ(popup->searchTabButton()->width(), popup->clueTabButton()->width());
    // One pixel of tolerance covers a stage of odd width, where the halves cannot be equal to the
    // exact half.
    EXPECT_NEAR(popup->searchTabButton()->width(), popup->width() / 2, 1);

    EXPECT_EQ(backgroundOf(popup->searchTabButton()), QColor(0x0094A7));
    EXPECT_EQ(textColourOf(popup->searchTabButton()), QColor(0xFEFEFE));
    EXPECT_EQ(backgroundOf(popup->clueTabButton()), QColor(0xD6D0D0));
    EXPECT_EQ(textColourOf(popup->clueTabButton()), QColor(0x0094A7));

    EXPECT_TRUE(popup->clueWords()->isVisible());
    ASSERT_EQ(popup->clueWords()->chips().size(), 2);
    EXPECT_EQ(popup->clueWords()->chips()[0]->nameLabel()->text(), "apple");
    EXPECT_EQ(selection(*popup), (QVariantList { true, false }));
    // All chips on one line.
    EXPECT_EQ(popup->clueWords()->chips()[0]->y(), popup->clueWords()->chips()[1]->y());
    // The source row may be absent, in which case there is nothing to be hidden.
    if (QWidget *sources = popup->clueTab()->sourceRow()) {
        EXPECT_FALSE(sources->isVisible());
    }
    EXPECT_FALSE(popup->introText()->isVisible());
    EXPECT_FALSE(popup->introLine()->isVisible());
    EXPECT_FALSE(popup->bbRecom()->isVisible());
    EXPECT_FALSE(popup->bbRecom()->isEnabled());
    EXPECT_FALSE(popup->busyStrip()->isVisible());
    EXPECT_EQ(popup->bbRecom()->objectName(), "btnRecommendationAction");
    EXPECT_EQ(popup->itemList()->objectName(), "rList");

    settle();
    // Only apple is selected, so the pear note of 11 May must not be counted: May shows 1, not 2.
    EXPECT_EQ(headings(*popup), (QStringList { "May 2025 / 1", "April 2025 / 1" }));
    EXPECT_EQ(titles(*popup), (QStringList { "Title apple1", "Title apple2" }));
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(ListenInSearchPopupTest, ByNameItTakesTheWordsAndTheScreen)
{
    // The name has to be registered before the registry can build the pop-up from it.
    ListenInSearchPopup::registerWithUi();
    Popup *made = UiRegistry::createPopup("ListenInSearchPopup",
        QVariantMap { { "resultArr", clueWords({ "tea", "cake" }) }, { "screenName", "Notes" } });
    auto *popup = qobject_cast<ListenInSearchPopup *>(made);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->resultArr, clueWords({ "tea", "cake" }));
    EXPECT_EQ(popup->screenName, "Notes");
    // This pop-up was never opened, so nothing else disposes of it.
    delete popup;
}

// Grouping has to use the year as well as the month, and sort newest first both between and within
// groups. The notes are numbered by input: plum2 (25 March 2025) and plum5 (5 March 2025) form the
// first group, plum4 (15 March 2024) and plum1 (1 March 2024) the second, plum3 the last.
TEST_F(ListenInSearchPopupTest, MarchOfTwoYearsMakesTwoGroupsNewerFirst)
{
    addNotes("plum",
        { "2024-03-01 08:00:00.000", "2025-03-25 08:00:00.000", "2023-11-10 08:00:00.000",
            "2024-03-15 08:00:00.000", "2025-03-05 08:00:00.000" });
    QPointer<ListenInSearchPopup> popup = openWith({ "plum" });
    settle();
    EXPECT_EQ(headings(*popup),
        (QStringList { "March 2025 / 2", "March 2024 / 2", "November 2023 / 1" }));
    EXPECT_EQ(titles(*popup),
        (QStringList {
            "Title plum2", "Title plum5", "Title plum4", "Title plum1", "Title plum3" }));
}

TEST_F(ListenInSearchPopupTest, AnEmptyAnswerEmptiesTheListWithoutAMessage)
{
    addNotes("apple", { "2025-05-10 09:00:00.000" });
    QPointer<ListenInSearchPopup> popup = openWith({ "apple", "kiwi" });
    settle();
    // Makes sure there is something to empty; without a row here the checks after the tap would
    // pass for no reason.
    ASSERT_EQ(popup->rowWidgets().size(), 1);
    tapChip(*popup, "kiwi");
    settle();
    EXPECT_TRUE(popup->rowWidgets().isEmpty());
    EXPECT_TRUE(popup->items().isEmpty());
    EXPECT_EQ(selection(*popup), (QVariantList { false, true }));
    EXPECT_TRUE(toasts().isEmpty());
}

// The Search tab keeps the first selected word only and searches it; with
// none selected the list stays empty and nothing is searched. Tapping the
// selected tab again repeats the search.
TEST_F(ListenInSearchPopupTest, SelectingSearchSearchesTheFirstSelectedWord)
{
    addNotes("apple", { "2025-05-10 09:00:00.000" });
    addNotes("pear", { "2025-04-10 09:00:00.000", "2025-03-10 09:00:00.000" });
    // `before` is written into the word rows ahead of the tap and `after` is what the tap must
    // leave. `answers` counts searches caused by the tap alone, and `shown` holds the headings of
    // the resulting list.
    struct Case
    {
        const char *name;
        QVariantList before;
        QVariantList after;
        int answers;
        QStringList shown;
    };
    // In "first of two" pear and plum are both selected; pear comes first, so plum is switched off
    // and pear's two notes give the April and March rows. In "none" no answer comes, so the list
    // remains empty.
    const Case cases[] {
        { "again", { true, false, false }, { true, false, false }, 1, { "May 2025 / 1" } },
        { "first of two", { false, true, true }, { false, true, false }, 1,
            { "April 2025 / 1", "March 2025 / 1" } },
        { "none", { false, false, false }, { false, false, false }, 0, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<ListenInSearchPopup> popup = openWith({ "apple", "pear", "plum" });
        settle();
        // The earlier answer is still on show until the tap.
        ASSERT_EQ(popup->rowWidgets().size(), 1);
        // This is a reference to the pop-up's own rows, changed behind the chips' backs. Each map
        // is a copy taken out of its QVariant, so it has to be written back for the change to
        // count.
        QVariantList &rows = popup->clueWords()->rows();
        for (int i = 0; i < rows.size(); ++i) {
            QVariantMap r = rows[i].toMap();
            r["Status"] = c.before[i];
            rows[i] = r;
        }
        // Starts counting after the opening search has been answered, so that search is not part
        // of the expected number.
        countAnswers();
        QTest::mouseClick(popup->searchTabButton(), Qt::LeftButton);
        // The tab tap empties the list at once, before the new answer arrives. A chip tap does
        // not; there the old rows stay until an answer replaces them.
        EXPECT_TRUE(popup->rowWidgets().isEmpty());
        EXPECT_EQ(selection(*popup), c.after);
        // The chips must follow the changed data too, not just the Status flags.
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_EQ(popup->clueWords()->chips()[i]->isSelected(), c.after[i].toBool());
        settle();
        EXPECT_EQ(searchAnswers, c.answers);
        EXPECT_EQ(headings(*popup), c.shown);
        EXPECT_TRUE(model.boolSearchSelected);
        EXPECT_EQ(popup->selectedTab(), Tab::Search);
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The next round opens a new pop-up, which would not hear "voiceTagSearch" if this test's
        // listener were still registered.
        model.removeEventListeners(&listener);
        searchAnswers = 0;
    }
}

// Chips act in search mode until a tab changes, whatever tab the pop-up
// before was left in.
TEST_F(ListenInSearchPopupTest, ChipsSearchBeforeAnyTabChangeAfterAnEarlierPopup)
{
    addNotes("pear", { "2025-04-10 09:00:00.000" });
    struct Case
    {
        const char *name;
        Tab leftIn;
    };
    // Both cases leave the model's search flag false, which is the state that could leak into the
    // next pop-up through the singleton.
    for (const Case &c : { Case { "clue", Tab::Clue }, Case { "actions", Tab::Actions } }) {
        SCOPED_TRACE(c.name);
        {
            QPointer<ListenInSearchPopup> earlier = openWith({ "apple", "pear" });
            // The Actions tab exists only after an announcement, so the commands are announced
            // before either tab is tapped.
            announce({ "show me the map of paris" });
            if (c.leftIn == Tab::Clue)
                QTest::mouseClick(earlier->clueTabButton(), Qt::LeftButton);
            else
                QTest::mouseClick(earlier->actionsTabButton(), Qt::LeftButton);
            ASSERT_EQ(earlier->selectedTab(), c.leftIn);
            EXPECT_FALSE(model.boolSearchSelected);
            QTest::mouseClick(earlier->closeButton(), Qt::LeftButton);
            settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The earlier pop-up has to be really gone, with its listeners, or the next one would
            // be tested beside it.
            EXPECT_TRUE(earlier.isNull());
        }
        QPointer<ListenInSearchPopup> popup = openWith({ "apple", "pear" });
        settle();
        // Opening sets the flag back to true without any tab being tapped.
        EXPECT_TRUE(model.boolSearchSelected);
        tapChip(*popup, "pear");
        // In search mode a tap moves the selection: apple goes off as pear comes on. In clue mode
        // both words would stay selected.
        EXPECT_EQ(selection(*popup), (QVariantList { false, true }));
        settle();
        EXPECT_EQ(headings(*popup), QStringList { "April 2025 / 1" });
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Whoever starts a search while the pop-up is open, its answer comes here
// and replaces the list, whatever the tab.
TEST_F(ListenInSearchPopupTest, AnyAnswerReplacesTheListInAnyTab)
{
    addNotes("apple", { "2025-05-10 09:00:00.000" });
    QPointer<ListenInSearchPopup> popup = openWith({ "pear" });
    announce({ "call mara" });
    QTest::mouseClick(popup->actionsTabButton(), Qt::LeftButton);
    ASSERT_EQ(commandRows(*popup).size(), 1);
    // The search is started by a separate DAO object and for a word that is not among the chips,
    // so the pop-up can learn of it only through the event.
    NewSearchDAO().getSearchResult("apple");
    settle();
    EXPECT_EQ(popup->selectedTab(), Tab::Actions);
    EXPECT_TRUE(commandRows(*popup).isEmpty());
    EXPECT_EQ(headings(*popup), QStringList { "May 2025 / 1" });
    // While the pop-up is open the result goes to it, and no "SHOW_SEARCH_RESULTS" answer may
    // appear for the same word.
    EXPECT_TRUE(answersFor("apple", "SHOW_SEARCH_RESULTS").isEmpty());
}

// A failed search answers nothing: the list keeps what it showed.
TEST_F(ListenInSearchPopupTest, AFailedSearchLeavesTheListAsItWas)
{
    addNotes("apple", { "2025-05-10 09:00:00.000" });
    QPointer<ListenInSearchPopup> popup = openWith({ "apple", "pear" });
    settle();
    ASSERT_EQ(headings(*popup), QStringList { "May 2025 / 1" });
    // The table is broken only after a first good answer, so there is a row on show that the
    // failed search could wrongly remove.
    breakTable("Notes");
    tapChip(*popup, "pear");
    settle();
    EXPECT_EQ(headings(*popup), QStringList { "May 2025 / 1" });
    // The failure is still reported to the user, in contrast to an empty answer, which shows no
    // message.
    ASSERT_FALSE(toasts().isEmpty());
    EXPECT_TRUE(toasts().first().startsWith("New Search DAO Error..."));
}

TEST_F(ListenInSearchPopupTest, CommandsAddOneActionsTabCountedOnce)
{
    QPointer<ListenInSearchPopup> popup = openWith({ "paris" });
    settle();
    announce({ "show me the map of paris", "weather in paris", "call mara" });
    QPushButton *actions = popup->actionsTabButton();
    ASSERT_NE(actions, nullptr);
    const QString intro = "Tovra extracted 3 voice commands from the ListenIn voice "
                          "conversation. You can execute the commands below or edit & execute "
                          "as per your requirement ";
    EXPECT_EQ(actions->text(), "Actions (3)");
    EXPECT_EQ(popup->introText()->text(), intro);
    // The pop-up gives up this listener at the first announcement. That is what keeps the tab
    // single and its count fixed: the later dispatch no longer reaches it.
    EXPECT_FALSE(model.hasEventListener(QString("showVoiceCommand")));
    // The selected tab stays; the new one comes unselected, all three a third wide.
    EXPECT_EQ(popup->selectedTab(), Tab::Search);
    // Lets the layout give the three tabs their new widths and colours before they are measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(backgroundOf(actions), QColor(0xD6D0D0));
    EXPECT_EQ(backgroundOf(popup->searchTabButton()), QColor(0x0094A7));
    for (QPushButton *tab : { popup->searchTabButton(), popup->clueTabButton(), actions })
        EXPECT_NEAR(tab->width(), popup->width() / 3, 1);
    EXPECT_FALSE(popup->introText()->isVisible());

    // A second announcement with more commands changes nothing of the tab.
    model.notePics.append(commands({ "text mara saying hello" }));
    model.dispatchEvent(QString("showVoiceCommand"));
    // Looks the tab up by object name, so a second tab made by mistake would be found even though
    // actionsTabButton() returns just one.
    EXPECT_EQ(popup->findChildren<QPushButton *>("tabActions").size(), 1);
    EXPECT_EQ(actions->text(), "Actions (3)");
    EXPECT_EQ(popup->introText()->text(), intro);

    QTest::mouseClick(actions, Qt::LeftButton);
    EXPECT_EQ(popup->selectedTab(), Tab::Actions);
    EXPECT_FALSE(model.boolSearchSelected);
    EXPECT_TRUE(popup->introText()->isVisible());
    EXPECT_TRUE(popup->introLine()->isVisible());
    EXPECT_FALSE(popup->clueWords()->isVisible());
    EXPECT_FALSE(popup->bbRecom()->isVisible());
    if (QWidget *sources = popup->clueTab()->sourceRow()) {
        EXPECT_FALSE(sources->isVisible());
    }
    EXPECT_EQ(backgroundOf(actions), QColor(0x0094A7));
    EXPECT_EQ(textColourOf(actions), QColor(0xFEFEFE));
    EXPECT_EQ(backgroundOf(popup->searchTabButton()), QColor(0xD6D0D0));
    EXPECT_EQ(backgroundOf(popup->clueTabButton()), QColor(0xD6D0D0));
    // Every entry of the list as it is now, one command row each.
    QStringList shown;
    for (VoiceCommandRenderer *row : commandRows(*popup))
        shown << row->commandText();
    // The rows are made from notePics when the tab is opened, so the command added later is shown
    // as the fourth row while the label and the intro keep the number 3.
    EXPECT_EQ(shown,
        (QStringList { "show me the map of paris", "weather in paris", "call mara",
            "text mara saying hello" }));
    EXPECT_EQ(popup->rowWidgets().size(), 4);

    // Back to Search: the chip row returns, the commands go.
    QTest::mouseClick(popup->searchTabButton(), Qt::LeftButton);
    EXPECT_TRUE(popup->clueWords()->isVisible());
    EXPECT_FALSE(popup->introText()->isVisible());
    EXPECT_TRUE(commandRows(*popup).isEmpty());
}

// Three tabs a third of the stage wide each: every label reads whole.
TEST_F(ListenInSearchPopupTest, EveryTabLabelFitsItsTabOnEveryStage)
{
    // Each profile gets a new stage and a new pop-up; replacing the stage also disposes of the
    // pop-up of the round before.
    for (const char *profile :
        { "desktop", "phone-low", "phone-very-high", "phone-very-very-high", "phone-high" }) {
        SCOPED_TRACE(profile);
        useStage(profile);
        QPointer<ListenInSearchPopup> popup = openWith({ "paris" });
        settle();
        // Brings in the third tab, since the labels have least room when three share the width.
        announce({ "show me the map of paris" });
        QCoreApplication::processEvents();
        ASSERT_NE(popup->actionsTabButton(), nullptr);
        // Nine pixels are kept back from each tab, so a tab 120 wide leaves 111 for its text. The
        // lower limit on the font size stops a label from being made to fit by shrinking it beyond
        // reading.
        for (QPushButton *tab :
            { popup->searchTabButton(), popup->clueTabButton(), popup->actionsTabButton() }) {
            // Its side paddings and its border come off the room.
            EXPECT_LE(tab->fontMetrics().horizontalAdvance(tab->text()), tab->width() - 9)
                << tab->text().toStdString();
            EXPECT_GE(tab->font().pixelSize(), 10) << tab->text().toStdString();
        }
    }
}

// The words keep their chips' widths and the row has no bar: on the smallest
// phone the end that cuts a word off is marked until the row reaches it.
TEST_F(ListenInSearchPopupTest, TheWordRowMarksTheEndItCutsUntilThatEndIsReached)
{
    useStage("phone-low");
    // `cut` says whether the last chip runs past the right edge of the row. The sixth word,
    // "lighthouse", is what tips the row over on this stage.
    struct Case
    {
        QStringList words;
        bool cut;
    };
    for (const Case &c : { Case { { "harbour", "tides", "sailing", "weekend", "ferry" }, false },
             Case { { "harbour", "tides", "sailing", "weekend", "ferry", "lighthouse" }, true } }) {
        SCOPED_TRACE(c.words.join(' ').toStdString());
        QPointer<ListenInSearchPopup> popup = openWith(c.words);
        settle();
        auto *row = popup->findChild<QScrollArea *>(QStringLiteral("listenInWordRow"));
        ASSERT_TRUE(row);
        const QWidget *viewport = row->viewport();
        const ClueTagListRenderer *last = popup->clueWords()->chips().last();
        // Maps the right edge of the last chip into the viewport and compares it with the
        // viewport's width. This proves that the words really produce the wanted case before the
        // marks are judged.
        EXPECT_EQ(last->mapTo(viewport, QPoint(last->width(), 0)).x() > viewport->width(), c.cut);
        expectEndMarks(row, c.cut);
        popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// On the smallest phone the close button, the tabs, "Attach to Note" and a
// command's Confirm are each a finger's target, and a tap at an edge, off the
// text or picture, acts once.
TEST_F(ListenInSearchPopupTest, AtLowEveryButtonIsAFingersTargetAndItsEdgeTakesTheTap)
{
    useStage("phone-low");
    QPointer<ListenInSearchPopup> popup = openWith({ "paris" });
    settle();
    announce({ "show me the map of paris" });
    QCoreApplication::processEvents();
    ASSERT_NE(popup->actionsTabButton(), nullptr);
    // "Attach to Note" is hidden while the Search tab is selected, yet its size is checked here
    // along with the others.
    for (QAbstractButton *b :
        std::initializer_list<QAbstractButton *> { popup->closeButton(), popup->searchTabButton(),
            popup->clueTabButton(), popup->actionsTabButton(), popup->bbRecom() })
        EXPECT_TRUE(FingerTarget::isAFingersTarget(b));

    // The helper returns the number of clicks its taps caused, so 1 rules out both a dead edge and
    // a double action. The tabs that follow are checked the same way, each with the tab it
    // selects.
    EXPECT_EQ(FingerTarget::clicksOffTheContent(popup->actionsTabButton()), 1);
    EXPECT_EQ(popup->selectedTab(), Tab::Actions);
    const QList<VoiceCommandRenderer *> rows = commandRows(*popup);
    ASSERT_EQ(rows.size(), 1);
    ASSERT_EQ(rows[0]->buttonBar()->buttons().size(), 1);
    ButtonBarButton *confirm = rows[0]->buttonBar()->buttons().first();
    EXPECT_TRUE(FingerTarget::isAFingersTarget(confirm));
    QStringList executed;
    // Copies strVoiceInput while the event is being delivered, which is when the controller would
    // read it.
    model.addEventListener("executeVoiceCommand", &listener,
        [&](const AppModelEvent &) { executed << model.strVoiceInput; });
    EXPECT_EQ(FingerTarget::clicksOffTheContent(confirm), 1);
    EXPECT_EQ(executed, QStringList { "show me the map of paris" });

    EXPECT_EQ(FingerTarget::clicksOffTheContent(popup->clueTabButton()), 1);
    EXPECT_EQ(popup->selectedTab(), Tab::Clue);
    EXPECT_EQ(FingerTarget::clicksOffTheContent(popup->searchTabButton()), 1);
    EXPECT_EQ(popup->selectedTab(), Tab::Search);
    // Comes last because it closes the pop-up that the checks above use.
    EXPECT_EQ(FingerTarget::clicksOffTheContent(popup->closeButton()), 1);
    settle();
    // After settling the pop-up may be deleted or just hidden, so the null test has to come before
    // the call.
    EXPECT_TRUE(!popup || !popup->isVisible());
}

TEST_F(ListenInSearchPopupTest, TappingTheSelectedActionsTabAgainDoesNothing)
{
    QPointer<ListenInSearchPopup> popup = openWith({ "paris" });
    announce({ "show me the map of paris", "weather in paris" });
    QTest::mouseClick(popup->actionsTabButton(), Qt::LeftButton);
    QList<VoiceCommandRenderer *> rows = commandRows(*popup);
    ASSERT_EQ(rows.size(), 2);
    // The edit serves as a marker. If the second tap rebuilt the rows, the text would be back to
    // "weather in paris" and the row pointers would differ.
    rows[1]->textField()->setPlainText("weather in rome");
    QTest::mouseClick(popup->actionsTabButton(), Qt::LeftButton);
    EXPECT_EQ(commandRows(*popup), rows);
    EXPECT_EQ(rows[1]->commandText(), "weather in rome");
}

TEST_F(ListenInSearchPopupTest, ConfirmHandsTheEditedCommandToTheController)
{
    QPointer<ListenInSearchPopup> popup = openWith({ "paris" });
    announce({ "show me the map of paris", "weather in paris" });
    QTest::mouseClick(popup->actionsTabButton(), Qt::LeftButton);
    QStringList executed;
    model.addEventListener("executeVoiceCommand", &listener,
        [&](const AppModelEvent &) { executed << model.strVoiceInput; });
    QList<VoiceCommandRenderer *> rows = commandRows(*popup);
    ASSERT_EQ(rows.size(), 2);
    // Edits the text after the row was made, so the check below can tell the field's present text
    // from the announced one.
    rows[0]->textField()->setPlainText("show me the map of rome");
    QCoreApplication::processEvents();
    ASSERT_EQ(rows[0]->buttonBar()->buttons().size(), 1);
    QTest::mouseClick(rows[0]->buttonBar()->buttons().first(), Qt::LeftButton);
    EXPECT_EQ(executed, QStringList { "show me the map of rome" });
}

TEST_F(ListenInSearchPopupTest, ClueTabShowsItsRowsAndRowsTickTheAttachButton)
{
    QPointer<ListenInSearchPopup> popup = openWith({ "apple", "pie" });
    settle();
    QTest::mouseClick(popup->clueTabButton(), Qt::LeftButton);
    EXPECT_EQ(popup->selectedTab(), Tab::Clue);
    EXPECT_FALSE(model.boolSearchSelected);
    EXPECT_TRUE(popup->bbRecom()->isVisible());
    EXPECT_FALSE(popup->bbRecom()->isEnabled());
    EXPECT_EQ(popup->bbRecom()->text(), "Attach to Note");
    EXPECT_TRUE(popup->clueWords()->isVisible());
    EXPECT_FALSE(popup->introText()->isVisible());
    if (QWidget *sources = popup->clueTab()->sourceRow()) {
        EXPECT_TRUE(sources->isVisible());
    }
    EXPECT_EQ(backgroundOf(popup->clueTabButton()), QColor(0x0094A7));
    EXPECT_EQ(backgroundOf(popup->searchTabButton()), QColor(0xD6D0D0));
    EXPECT_TRUE(popup->rowWidgets().isEmpty());

    // In clue mode a chip chooses words and searches nothing.
    countAnswers();
    tapChip(*popup, "pie");
    settle();
    // The opening selected apple, and in clue mode the tap adds pie to it; the selected words are
    // joined with " + ".
    EXPECT_EQ(model.strRecommendationTag, "apple + pie");
    EXPECT_EQ(searchAnswers, 0);

    // Rows are handed straight to the pop-up, so the test needs no recommendation service. All
    // start unselected, which is why the button is still disabled.
    QVariantList rows;
    for (const char *title : { "Apple pie", "Pie crust", "Baking apples" })
        rows << QVariantMap { { "Title", title }, { "Url", "https://example.org/" },
            { "RecommendationType", "Web" }, { "AttachmentType", "RECOMMENDATION" },
            { "Selected", false } };
    popup->showClueRows(rows);
    QCoreApplication::processEvents();
    EXPECT_EQ(popup->items().size(), 3);
    auto *second = qobject_cast<RecommendationItemRenderer *>(popup->itemList()->rendererAt(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->titleText(), "Pie crust");
    second->toggleSelected();
    EXPECT_TRUE(popup->bbRecom()->isEnabled());
    // The tick is written back into the pop-up's items, not kept in the row widget alone.
    EXPECT_TRUE(popup->items().at(1).toMap().value("Selected").toBool());
    // Removing the last tick has to disable the button again.
    second->toggleSelected();
    EXPECT_FALSE(popup->bbRecom()->isEnabled());

    popup->clearItems();
    EXPECT_TRUE(popup->items().isEmpty());
    EXPECT_EQ(popup->itemList()->rendererAt(0), nullptr);
}

// Closing by the button or by "unloadListenInResult", from any tab: the
// commands go and nothing of the pop-up listens on.
TEST_F(ListenInSearchPopupTest, ClosingFromAnyTabEmptiesTheCommands)
{
    // Crosses the three tabs with both ways of closing. The tab matters because each leaves
    // different rows and a different search flag behind.
    struct Case
    {
        const char *name;
        Tab tab;
        bool byButton;
    };
    const Case cases[] {
        { "search, button", Tab::Search, true },
        { "clue, button", Tab::Clue, true },
        { "actions, button", Tab::Actions, true },
        { "search, event", Tab::Search, false },
        { "clue, event", Tab::Clue, false },
        { "actions, event", Tab::Actions, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<ListenInSearchPopup> popup = openWith({ "apple" });
        // Commands are announced in every case, also where the Actions tab is not opened;
        // otherwise notePics would be empty from the start and its emptying would prove nothing.
        announce({ "call mara", "weather in paris" });
        if (c.tab == Tab::Clue)
            QTest::mouseClick(popup->clueTabButton(), Qt::LeftButton);
        if (c.tab == Tab::Actions)
            QTest::mouseClick(popup->actionsTabButton(), Qt::LeftButton);
        ASSERT_EQ(popup->selectedTab(), c.tab);
        if (c.byButton)
            QTest::mouseClick(popup->closeButton(), Qt::LeftButton);
        else
            model.dispatchEvent(QString("unloadListenInResult"));
        // Deletion may be deferred, so directly after closing either a null pointer or a pop-up
        // that is no longer open is right. The checks on the model hold at once, without waiting
        // for the deletion.
        EXPECT_TRUE(popup.isNull() || !popup->isOpen());
        EXPECT_TRUE(model.notePics.isEmpty());
        EXPECT_FALSE(model.bListenInOn);
        EXPECT_FALSE(model.hasPopups());
        for (const QString &event : kFiveEvents)
            EXPECT_FALSE(model.hasEventListener(event)) << event.toStdString();
        // This event goes through TovraEvent, a dispatcher separate from the model, so the loop
        // over the model's events does not cover it.
        EXPECT_FALSE(TovraEvent::getInstance().hasEventListener("Clue_Option_Selected"));
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After the pending deletions have run the object itself must be gone as well.
        EXPECT_TRUE(popup.isNull());
    }
}

TEST_F(ListenInSearchPopupTest, TheCloseButtonActsOnlyOnTop)
{
    QPointer<ListenInSearchPopup> popup = openWith({ "apple" });
    auto *above = new PlaceholderPopup("SelectNotePopup", {});
    // Opened on top of the tested pop-up, which stays open below and is no longer the model's top
    // pop-up.
    above->open(popup, true);
    ASSERT_EQ(model.topPopupName(), "SelectNotePopup");
    // click() triggers the button directly. A mouse click could be stopped by the pop-up above,
    // and then the button's own test for being on top would not be exercised.
    popup->closeButton()->click();
    ASSERT_FALSE(popup.isNull());
    EXPECT_TRUE(popup->isOpen());
    EXPECT_TRUE(model.bListenInOn);
    above->close();
    // The same button works as soon as the pop-up is on top again, so the earlier click was
    // ignored and not queued or disabled for good.
    popup->closeButton()->click();
    EXPECT_TRUE(popup.isNull() || !popup->isOpen());
    EXPECT_FALSE(model.bListenInOn);
}

// The rule of one listener per event: an event somebody else hears already
// stays theirs.
TEST_F(ListenInSearchPopupTest, ListensOnlyWhereNobodyListensYet)
{
    int heard = 0;
    // Registered before the pop-up opens, so this event is already taken when the pop-up looks for
    // listeners.
    model.addEventListener(
        "unloadListenInResult", &listener, [&](const AppModelEvent &) { ++heard; });
    QPointer<ListenInSearchPopup> popup = openWith({ "apple" });
    model.dispatchEvent(QString("unloadListenInResult"));
    // The event reached this listener once, and the pop-up stayed open because it did not hear it.
    EXPECT_EQ(heard, 1);
    ASSERT_FALSE(popup.isNull());
    EXPECT_TRUE(popup->isOpen());
    popup->close();
    // Its own listeners went; the other stays.
    EXPECT_TRUE(model.hasEventListener(QString("unloadListenInResult")));
    EXPECT_FALSE(model.hasEventListener(QString("voiceTagSearch")));
}

TEST_F(ListenInSearchPopupTest, TurningTheDeviceKeepsItOverTheWholeStage)
{
    QPointer<ListenInSearchPopup> popup = openWith({ "apple" });
    EXPECT_EQ(popup->geometry(), stage->rect());
    // Turns back and forth, so returning to an orientation used before is covered too.
    for (Qt::Orientation o : { Qt::Horizontal, Qt::Vertical, Qt::Horizontal }) {
        stage->setOrientation(o);
        QCoreApplication::processEvents();
        EXPECT_EQ(popup->geometry(), stage->rect());
        // Confirms that the stage really turned; otherwise equal rectangles would say nothing.
        EXPECT_EQ(stage->width() > stage->height(), o == Qt::Horizontal);
    }
    // Its own layout pass keeps it there too.
    popup->resize(100, 100);
    // Puts the pop-up visibly out of place first, so that updateLayout() has something to correct.
    popup->move(20, 20);
    popup->updateLayout(stage->size());
    EXPECT_EQ(popup->geometry(), stage->rect());
}

// Notes of `word`, `perMonth` in each of `months` months back from May 2025,
// handed over oldest first; with the month headings and the titles of the
// newest month that the list should show.
struct ManyNotes
{
    QVariantList rows;
    QStringList headings;
    QStringList newestTitles;
};

// manyNotes("fig", 50, 100) gives 5000 rows from April 2021 (49 months back) to May 2025. Handing
// them over oldest first means that a list in the right order must have been sorted by the pop-up.
ManyNotes manyNotes(const QString &word, int months, int perMonth)
{
    ManyNotes out;
    const QDate may(2025, 5, 1);
    for (int m = months - 1; m >= 0; --m) {
        const QDate month = may.addMonths(-m);
        for (int k = 0; k < perMonth; ++k) {
            const QString title = QStringLiteral("%1 %2-%3").arg(word).arg(m).arg(k);
            // Notes of a month are one minute apart from midnight on the 1st, so their order is
            // definite. QTime wraps at midnight, so `perMonth` has to stay at 1440 or below for
            // the stamps to remain distinct.
            const QDateTime at(month, QTime(0, 0).addSecs(k * 60), Qt::UTC);
            out.rows << QVariantMap { { "UNoteID", title }, { "NoteTitle", title },
                { "CreatedDateTime", at }, { "LastModifiedDateTime", at } };
            // Prepending turns the oldest-first loop into the shown order: with 100 per month,
            // "fig 0-99" comes first and "fig 0-0" last.
            if (m == 0)
                out.newestTitles.prepend(title);
        }
    }
    // Counts up from the newest month, opposite to the loop above. The C locale gives English
    // month names whatever the machine's language.
    for (int m = 0; m < months; ++m)
        out.headings << QLocale::c().toString(may.addMonths(-m), "MMMM yyyy") + " / "
                + QString::number(perMonth);
    return out;
}

// A common word's thousands of rows: a few month rows and a few cards each
// are made at once, the rest as the user scrolls near an end, in order.
TEST_F(ListenInSearchPopupTest, ManyRowsAreMadeAsTheListIsScrolledInOrder)
{
    // No note holds this word, so the list is empty before the large answer is put in by hand.
    QPointer<ListenInSearchPopup> popup = openWith({ "zzz" });
    settle();
    const ManyNotes notes = manyNotes("fig", 50, 100);
    // The rows must be in the model before the event goes out, as the event itself carries none.
    // This skips the database, and the pop-up cannot tell the difference.
    model.voiceTagSearchArr = notes.rows;
    model.dispatchEvent(QString("voiceTagSearch"));
    turnLoop();

    const qsizetype made = popup->rowWidgets().size();
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 50);
    auto *newest = qobject_cast<TagScrollRenderer *>(popup->rowWidgets().value(0));
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->countText(), "100");
    EXPECT_GT(newest->cards().size(), 0);
    EXPECT_LT(newest->cards().size(), 100);
    // The data holds all 50 groups from the start; only the widgets are made bit by bit.
    EXPECT_EQ(popup->items().size(), 50);

    QScrollBar *down = popup->findChild<QScrollArea *>("listenInColumn")->verticalScrollBar();
    // Scrolls down until the last month row exists, and fails if that does not come about. Only
    // then can the complete order be compared.
    ASSERT_TRUE(scrollUntil(down, [&] { return popup->rowWidgets().size() == 50; }));
    EXPECT_EQ(headings(*popup), notes.headings);

    QScrollBar *sideways = stripBar(*newest);
    // The cards within a month are made in the same piecemeal way, driven by the strip's own
    // sideways scroll bar.
    ASSERT_TRUE(scrollUntil(sideways, [&] { return newest->cards().size() == 100; }));
    EXPECT_EQ(cardTitles(*newest), notes.newestTitles);
}

// Short rows whose first few leave the column unfilled change no scroll
// range: the rest are made all the same, with nothing scrolled.
TEST_F(ListenInSearchPopupTest, AnAnswerWhoseFirstRowsLeaveTheListUnfilledShowsEveryRow)
{
    QPointer<ListenInSearchPopup> popup = openWith({ "zzz" });
    settle();
    QVariantList rows;
    QStringList expected;
    const QDate may(2025, 5, 1);
    // Ten months with a single quick note each, oldest first; prepending the heading each time
    // gives the expected newest-first order.
    for (int m = 9; m >= 0; --m) {
        const QDateTime at(may.addMonths(-m), QTime(9, 0), Qt::UTC);
        rows << QVariantMap { { "AttachmentType", "QuickNote" },
            { "UNoteAttachmentID", QString("Q%1").arg(m) },
            { "AttachmentTitle", QString("fig %1").arg(m) }, { "CreatedDateTime", at } };
        expected.prepend(QLocale::c().toString(at.date(), "MMMM yyyy") + " / 1");
    }
    model.voiceTagSearchArr = rows;
    model.dispatchEvent(QString("voiceTagSearch"));
    turnLoop();
    EXPECT_EQ(headings(*popup), expected);
    // Shows that the rows were completed without any scrolling.
    EXPECT_EQ(popup->findChild<QScrollArea *>("listenInColumn")->verticalScrollBar()->value(), 0);
}

// A new answer while the old one is still being made: only the new rows,
// from the top.
TEST_F(ListenInSearchPopupTest, ASecondAnswerMidBuildShowsOnlyItsOwnRows)
{
    QPointer<ListenInSearchPopup> popup = openWith({ "zzz" });
    settle();
    model.voiceTagSearchArr = manyNotes("fig", 50, 100).rows;
    model.dispatchEvent(QString("voiceTagSearch"));
    turnLoop();
    QScrollBar *down = popup->findChild<QScrollArea *>("listenInColumn")->verticalScrollBar();
    // Scrolling to the end starts the making of further rows, so the second answer arrives in the
    // middle of that work and away from the top.
    down->setValue(down->maximum());
    QCoreApplication::processEvents();

    const ManyNotes pears = manyNotes("pear", 3, 30);
    model.voiceTagSearchArr = pears.rows;
    model.dispatchEvent(QString("voiceTagSearch"));
    // The position is reset while the event is being handled, not later with the new rows.
    EXPECT_EQ(down->value(), 0);
    turnLoop();
    ASSERT_TRUE(scrollUntil(down, [&] { return popup->rowWidgets().size() == 3; }));
    EXPECT_EQ(headings(*popup), pears.headings);
    for (ListItemRenderer *row : popup->rowWidgets()) {
        auto *group = qobject_cast<TagScrollRenderer *>(row);
        ASSERT_NE(group, nullptr);
        QScrollBar *sideways = stripBar(*group);
        ASSERT_TRUE(scrollUntil(sideways, [&] { return group->cards().size() == 30; }));
        // A leftover step of the first build would add "fig" cards to a group, so each strip is
        // scrolled to its end and every title is checked.
        for (const QString &title : cardTitles(*group))
            EXPECT_TRUE(title.startsWith("pear ")) << title.toStdString();
    }
    EXPECT_EQ(cardTitles(*qobject_cast<TagScrollRenderer *>(popup->rowWidgets().first())),
        pears.newestTitles);
}

// Grouped on the spot or on a worker, a large answer shows the same month
// rows and cards in the same order.
TEST_F(ListenInSearchPopupTest, AnAnswerGroupedOnAWorkerShowsTheSameRows)
{
    const ManyNotes notes = manyNotes("fig", 30, 40);
    // This is the largest number of rows grouped on the spot. The answer has 30 × 40 = 1200 rows:
    // a limit of 1,000,000 keeps it here, a limit of 0 sends it to the worker.
    for (const qsizetype groupHereUpTo : { qsizetype(1'000'000), qsizetype(0) }) {
        SCOPED_TRACE(groupHereUpTo);
        QPointer<ListenInSearchPopup> popup = openWith({ "zzz" });
        settle();
        popup->setGroupHereUpTo(groupHereUpTo);
        model.voiceTagSearchArr = notes.rows;
        model.dispatchEvent(QString("voiceTagSearch"));
        // Waits for the worker to finish; the turn of the event loop after it brings the finished
        // groups into the list.
        popup->waitForGrouping();
        turnLoop();
        QScrollBar *down
            = popup->findChild<QScrollArea *>("listenInColumn")->verticalScrollBar();
        ASSERT_TRUE(scrollUntil(down, [&] { return popup->rowWidgets().size() == 30; }));
        EXPECT_EQ(headings(*popup), notes.headings);
        EXPECT_EQ(popup->items().size(), 30);
        auto *newest = qobject_cast<TagScrollRenderer *>(popup->rowWidgets().value(0));
        ASSERT_NE(newest, nullptr);
        ASSERT_TRUE(scrollUntil(stripBar(*newest), [&] { return newest->cards().size() == 40; }));
        EXPECT_EQ(cardTitles(*newest), notes.newestTitles);
        // The pop-up has to be closed before the next round, or the next one would find the events
        // already taken.
        popup->close();
        settle();
    }
}

// A new answer while the old one is still being grouped: the old groups,
// ready only after it, never show.
TEST_F(ListenInSearchPopupTest, AnAnswerStillBeingGroupedIsDroppedForANewerOne)
{
    QPointer<ListenInSearchPopup> popup = openWith({ "zzz" });
    settle();
    // With this limit the first answer, 50 × 100 = 5000 rows, goes to the worker, while the
    // second, 3 × 30 = 90 rows, is grouped directly.
    popup->setGroupHereUpTo(1000);
    model.voiceTagSearchArr = manyNotes("fig", 50, 100).rows; // on the worker
    model.dispatchEvent(QString("voiceTagSearch"));
    popup->waitForGrouping(); // its groups wait in the event queue

    const ManyNotes pears = manyNotes("pear", 3, 30); // grouped at once
    model.voiceTagSearchArr = pears.rows;
    model.dispatchEvent(QString("voiceTagSearch"));
    turnLoop();
    QScrollBar *down = popup->findChild<QScrollArea *>("listenInColumn")->verticalScrollBar();
    ASSERT_TRUE(scrollUntil(down, [&] { return popup->rowWidgets().size() == 3; }));
    // Gives the outdated groups a further chance to arrive after the new rows are complete, so a
    // late replacement would be caught.
    turnLoop();
    EXPECT_EQ(headings(*popup), pears.headings);
    EXPECT_EQ(popup->items().size(), 3);
    for (ListItemRenderer *row : popup->rowWidgets())
        for (const QString &title : cardTitles(*qobject_cast<TagScrollRenderer *>(row)))
            EXPECT_TRUE(title.startsWith("pear ")) << title.toStdString();
}

// The colour most of a card shows, as the window draws it (whatever lies
// behind a card that paints no face of its own included).
QRgb faceColour(QWidget *card)
{
    // Takes only the part that is not clipped by a scroll area or covered; the full rectangle
    // could take in pixels of other widgets.
    const QRect seen = card->visibleRegion().boundingRect();
    const QImage drawn = card->window()
                             ->grab(QRect(card->mapTo(card->window(), seen.topLeft()), seen.size()))
                             .toImage();
    // Counts the pixels of each colour, so that text, icons and borders are outvoted by the larger
    // plain area.
    QHash<QRgb, int> counts;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            ++counts[drawn.pixel(x, y)];
    QRgb most = 0;
    // Starts below zero so that the first colour is accepted. With an empty picture the loop does
    // not run and the result is 0, a fully transparent black.
    int mostCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    return most;
}

// Over the home screen the list is a mid tone: a link or quick-text card in a
// month's strip shows the face the home screen's card gives it, not the list.
TEST_F(ListenInSearchPopupTest, LinkAndQuickTextCardsShowTheHomeCardsFace)
{
    const QDateTime at(QDate(2025, 5, 20), QTime(9, 0), Qt::UTC);
    // One card of each kind, with the same date. They are shown one at a time, so each answer
    // gives a single month row with a single card.
    const QVariantMap cards[] = {
        { { "AttachmentType", "Weblink" }, { "UNoteAttachmentID", "W1" }, { "UNoteID", "N1" },
            { "AttachmentTitle", "Lakes" }, { "OriginalFileName", "https://lakes.example.org" },
            { "CreatedDateTime", at } },
        { { "AttachmentType", "QuickNote" }, { "UNoteAttachmentID", "Q1" }, { "UNoteID", "N1" },
            { "AttachmentTitle", "fig jam" }, { "CreatedDateTime", at } },
    };
    // The colour of the list behind the cards, which a card without a face of its own would let
    // through.
    const QRgb listColour = QColor("#5D7A88").rgb();
    for (const char *profile : { "phone-low", "phone-very-very-high" }) {
        useStage(profile);
        // The home screen's clue card: a link card on the home screen's card.
        auto *section = new RecentItemsRenderer(stage->screens()->activeScreen());
        section->setData(QVariantMap { { "Type", "RECOMMENDATIONS" },
            { "arrRecentItems",
                QVariantList { QVariantMap { { "AttachmentType", "RECOMMENDATION" },
                    { "RecommendationType", "Web" }, { "URecommendationID", "C1" },
                    { "UNoteID", "N1" }, { "Title", "Lakes" },
                    { "Url", "https://lakes.example.org" } } } } });
        section->show();
        QCoreApplication::processEvents();
        // As tall as its rows, as the home screen's column leaves it.
        section->resize(section->width(), section->sizeHint().height());
        QCoreApplication::processEvents();
        ASSERT_EQ(section->itemRenderers().size(), 1) << profile;
        // A card that was not laid out would be a thin strip or nothing, and its colour would be
        // meaningless.
        ASSERT_GT(section->itemRenderers().first()->height(), 20) << profile;
        const QRgb homeFace = faceColour(section->itemRenderers().first());
        // Removed before the pop-up opens, so it cannot be part of the later pictures.
        delete section;
        // If the home card had the list's colour, the comparison below could not tell a painted
        // face from a missing one.
        ASSERT_NE(homeFace, listColour) << profile;

        QPointer<ListenInSearchPopup> popup = openWith({ "zzz" });
        settle();
        for (const QVariantMap &card : cards) {
            // Names the profile and the kind of card in a failure message, since the same checks
            // run for four combinations.
            const std::string kind
                = profile + (" " + card.value("AttachmentType").toString().toStdString());
            model.voiceTagSearchArr = QVariantList { card };
            model.dispatchEvent(QString("voiceTagSearch"));
            turnLoop();
            ASSERT_EQ(popup->rowWidgets().size(), 1) << kind;
            auto *group = qobject_cast<TagScrollRenderer *>(popup->rowWidgets().first());
            ASSERT_NE(group, nullptr) << kind;
            ASSERT_EQ(group->cards().size(), 1) << kind;
            // Compares the colours as "#rrggbb" text, which leaves out alpha and reads plainly in
            // a failure.
            EXPECT_EQ(QColor(faceColour(group->cards().first())).name().toStdString(),
                QColor(homeFace).name().toStdString())
                << kind;
        }
    }
}

} // namespace
