/*
 * Plays the clue tab of the voice search pop-up from the chosen words to the clues stored with a
 * note. A look-up goes to a scripted native bridge, and the count in its answer decides whether
 * the pop-up reads the SearchResults table, which the fixture fills in the place of the service.
 * The order matters: script the answer, trigger the look-up, write the rows, then let the event
 * loop deliver the answer. Attaching starts with the "getSelectedNote" event and walks the result
 * list one row per step, storing the ticked rows. Tags, type, results and note id travel through
 * the shared AppModel, which SetUp clears.
 */
#include "com/components/popups/voice/ListenInClueTab.h"

#include "com/components/controls/WorkingLabel.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/ShowNotebookPopup.h"
#include "com/components/popups/voice/ListenInSearchPopup.h"
#include "com/components/renderers/contextScreen/ClueTagListRenderer.h"
#include "com/components/renderers/recommendation/RecommendationItemRenderer.h"
#include "com/components/renderers/voice/ListenInClueOptionRenderer.h"
#include "com/events/AppModelEvent.h"
#include "support/EdgeMarks.h"
#include "support/MainDbFixture.h"
#include "ui/ListRenderer.h"
#include "ui/PopupManager.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <memory>
#include <utility>

namespace {

const QString kAttached = "\nCool.. Tovra attached the clue to your note\n";
const QString kNothingFound
    = "\nAah..Tovra couldn't find any clues for your tags..try with other tags\n";

// Builds the word rows with the first one chosen, so open({ "apple", "pie" }) starts with "apple"
// selected and "pie" not. The position in the list serves as the id.
QVariantList clueWords(const QStringList &words)
{
    QVariantList out;
    for (int i = 0; i < words.size(); ++i)
        out << QVariantMap { { "UTagID", i }, { "Status", i == 0 }, { "TagName", words[i] } };
    return out;
}

// Owns the stage and its own connection to the alert database, and drives a pop-up that normally
// deletes itself on closing. A test opens it with open(); the helpers that reach into the pop-up
// or its tab need it to be open.
class ListenInClueTabTest : public MainDbFixture
{
protected:
    void SetUp() override
    {
        MainDbFixture::SetUp();
        // The database has to exist before the connection below opens it. Through that connection
        // the tests write rows as the service would and look into the table.
        createAlertDatabase();
        ASSERT_TRUE(alertDb.open(DatabaseConnectionManager::alertDatabasePath()));
        AppModel &model = AppModel::getInstance();
        model.deviceRes = "HIGH";
        model.strRecommendationTag.clear();
        model.strRecommendationType.clear();
        model.acRecommendations.clear();
        model.oRecommendationData.clear();
        model.noteID.clear();
        // A starting value other than 0, so that a later check for 0 shows that the position was
        // written.
        model.voiceRecHorPos = 9;
        // The chip widths checked further down are worked out from this size: 720 wide upright,
        // 1280 when turned.
        stage = std::make_unique<Stage>(DeviceProfile { "test", QSize(720, 1280), 160 });
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen([] { return new Screen("NoteList"); });
        stage->show();
    }

    // The pop-up is closed and gone before its stage is destroyed, and the alert database
    // connection is closed before the base fixture shuts down.
    void TearDown() override
    {
        closePopup();
        stage.reset();
        alertDb.close();
        settle();
        AppModel::getInstance().clearPopups();
        MainDbFixture::TearDown();
    }

    void open(const QStringList &words, const QString &screenName = "NoteList")
    {
        popup = new ListenInSearchPopup;
        // The words and the screen name are handed over before the pop-up opens, so they are there
        // while it builds its content.
        popup->resultArr = clueWords(words);
        popup->screenName = screenName;
        popup->open(stage->screens()->activeScreen(), true);
        popup->centerPopup();
        QApplication::processEvents();
    }
    // Does nothing when there is no pop-up, so a test may close it and TearDown can still call
    // this. The wait ends when the QPointer turns null, so it suits a pop-up that deletes itself
    // on closing; one that is kept has to be deleted by the test.
    void closePopup()
    {
        if (!popup)
            return;
        popup->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, kWaitMs));
    }
    // Dereferences the pop-up without a check, so it may be called only between open() and the
    // deletion of the pop-up.
    ListenInClueTab &tab() const { return *popup->clueTab(); }

    // The texts sent to the native look-up, in order.
    QStringList sent() const
    {
        QStringList out;
        for (const auto &call : bridge.callsTo("Recommendations"))
            if (call.function == "searchRecommendation")
                out << call.text();
        return out;
    }

    // The next look-up is answered with that count, and the service leaves
    // that many rows in its table (written after the request emptied it).
    void answerNext(const QString &count, int rows)
    {
        bridge.replyOnce("Recommendations", "searchRecommendation", "RESULT_FOUND", count);
        // The rows are just remembered here. Written now, they would be wiped when the look-up
        // empties the table.
        pendingRows = rows;
    }
    void serviceWritesRows()
    {
        // Titles count from 1, so list index 0 shows "Result 1" and index 7 shows "Result 8".
        for (int i = 1; i <= pendingRows; ++i)
            ASSERT_TRUE(alertDb.run("INSERT INTO SearchResults (Title, Url) VALUES (?, ?)",
                { QString("Result %1").arg(i), QString("https://r%1.example").arg(i) }));
        // Reset so that a second call without a new answerNext() adds no rows.
        pendingRows = 0;
    }
    // Runs a look-up step and lets its answer arrive.
    template <typename F> void lookUp(const QString &count, int rows, F &&step)
    {
        answerNext(count, rows);
        // The step sends the request, but its answer is handled later, when the wait below runs
        // the event loop. The rows can therefore be written in between and are in the table when
        // the pop-up reads it.
        step();
        serviceWritesRows();
        // The busy strip is hidden again once the answer has been handled, which makes it the
        // signal to wait for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return busyHidden(); }, kWaitMs));
    }
    void selectClueAnswered(int rows)
    {
        lookUp(QString::number(rows), rows, [&] { popup->selectClueTab(); });
    }

    // isHidden() looks at the strip's own state; isVisible() would also depend on whether its
    // parents are shown.
    bool busyHidden() const { return popup->busyStrip()->isHidden(); }
    int tableRows()
    {
        SqliteResult r;
        EXPECT_TRUE(alertDb.run("SELECT COUNT(*) AS n FROM SearchResults", {}, &r));
        return r.rows.value(0).value("n").toInt();
    }

    // A chip of the clue-word row and of the source row, by their text.
    void tapWord(const QString &word)
    {
        for (ClueTagListRenderer *chip : popup->clueWords()->chips())
            if (chip->tagName() == word)
                return chip->tap();
        ADD_FAILURE() << "no word " << word.toStdString();
    }
    // Returns the chips that have a renderer at the moment. Upright this can be fewer than the
    // five sources, since the row is wider than its view.
    QList<ListenInClueOptionRenderer *> sourceChips() const
    {
        QList<ListenInClueOptionRenderer *> out;
        auto *row = qobject_cast<ListRenderer *>(tab().sourceRow());
        for (auto *chip : row->visibleRenderers())
            out << static_cast<ListenInClueOptionRenderer *>(chip);
        return out;
    }
    void tapSource(const QString &label)
    {
        auto *row = qobject_cast<ListRenderer *>(tab().sourceRow());
        for (int i = 0; i < 5; ++i) {
            // A chip may have no renderer until it is scrolled into view, so the row is moved to
            // each position before its label is compared.
            row->scrollBar()->setValue(i * row->itemExtent());
            QApplication::processEvents();
            if (auto *chip = static_cast<ListenInClueOptionRenderer *>(row->rendererAt(i));
                chip && chip->label() == label) {
                QTest::mouseClick(chip, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no source " << label.toStdString();
    }
    // Gives the sources as one line with a star behind a selected one, for example
    // "Web*,Images,Video,News,Related Search", so that a test can check order and selection
    // together.
    QString shownSources() const
    {
        QStringList out;
        for (const ListenInClueTab::Source &s : tab().sources())
            out << s.label + (s.selected ? "*" : "");
        return out.join(",");
    }

    // Ticks a result row by its check box, as the user would.
    void tick(int index)
    {
        ListRenderer *list = popup->itemList();
        // The row has to be in view to have a renderer whose check box can be clicked.
        list->scrollBar()->setValue(index * list->itemExtent());
        QApplication::processEvents();
        auto *row = static_cast<RecommendationItemRenderer *>(list->rendererAt(index));
        ASSERT_TRUE(row) << index;
        row->checkBox()->click();
    }
    // Reads the ticks of the pop-up's own list, while modelTicks() reads those in AppModel. The
    // two can differ: after a close the walk clears the model's ticks and leaves the list alone.
    QList<bool> ticks() const
    {
        QList<bool> out;
        for (const QVariant &row : popup->items())
            out << row.toMap()["Selected"].toBool();
        return out;
    }
    static QList<bool> modelTicks()
    {
        QList<bool> out;
        for (const QVariant &row : AppModel::getInstance().acRecommendations)
            out << row.toMap()["Selected"].toBool();
        return out;
    }

    // The chooser's answer, as it gives it for a picked note.
    void pickNote(const QString &noteId)
    {
        // The event carries nothing but its name, so the note id has to be in the model before it
        // is sent.
        AppModel::getInstance().noteID = noteId;
        AppModel::getInstance().dispatchEvent(QStringLiteral("getSelectedNote"));
    }
    void walkToTheEnd()
    {
        // Drives the steps directly instead of waiting for them. The guard ends the loop after 100
        // steps, so a walk that does not finish shows up as a failed check and not as a hang.
        for (int guard = 0; tab().isAttaching() && guard < 100; ++guard)
            tab().stepAttach();
        EXPECT_FALSE(tab().isAttaching());
        settle();
    }
    QStringList storedTitles(const QString &noteId = "N1")
    {
        QStringList out;
        // Ordered by rowid, so the titles come back in the order in which they were inserted.
        for (const auto &row :
            query("SELECT Title FROM NoteRecommendation WHERE UNoteID = ? ORDER BY rowid",
                { noteId }))
            out << row["Title"].toString();
        return out;
    }

    std::unique_ptr<Stage> stage;
    // Turns null when the pop-up deletes itself, which closePopup() and several tests wait for.
    QPointer<ListenInSearchPopup> popup;
    SqliteConnection alertDb;
    // Rows promised by answerNext() and not yet written by serviceWritesRows().
    int pendingRows = 0;
};

// One source has up to three spellings: the chip "Video" sends the suffix "Video" but stores the
// type "Videos", and the chip "Images" sends "Image" but stores "Images". The cases keep them
// apart.
TEST_F(ListenInClueTabTest, EachSourceSendsTheChosenWordsWithItsSuffixAndStoresItsType)
{
    struct Case
    {
        const char *source;
        const char *sent;
        const char *storedType;
        const char *toast;
    };
    const Case cases[] {
        { "Images", "apple+pie^Image", "Images",
            "\nTovra went fetching clues from related images\n" },
        { "Video", "apple+pie^Video", "Videos",
            "\nTovra went fetching clues from related videos\n" },
        { "News", "apple+pie^News", "News", "\nTovra went fetching clues from news\n" },
        { "Related Search", "apple+pie^RelatedSearch", "RelatedSearch",
            "\nTovra went fetching clues for relevant search\n" },
        { "Web", "apple+pie^Web", "Web", "\nTovra went fetching clues from related websites\n" },
    };
    open({ "apple", "pie", "tart" });
    selectClueAnswered(3);
    EXPECT_EQ(sent(), QStringList { "apple^Web" }) << "from the Search tab: one word";
    EXPECT_EQ(toasts().last(), "\nTovra went fetching clues from related websites\n");
    tapWord("pie");
    // The model keeps the words joined with spaces around the plus sign, while the request below
    // joins them without spaces.
    EXPECT_EQ(AppModel::getInstance().strRecommendationTag, "apple + pie");
    EXPECT_EQ(sent().size(), 1) << "choosing words asks for nothing";

    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        // Two new rows against the three already shown, so that the sizes checked below tell the
        // old list from the new one.
        answerNext("2", 2);
        tapSource(c.source);
        EXPECT_EQ(sent().last(), c.sent);
        EXPECT_EQ(AppModel::getInstance().strRecommendationType, c.storedType);
        EXPECT_EQ(toasts().last(), c.toast);
        EXPECT_FALSE(busyHidden());
        EXPECT_EQ(popup->items().size(), 3) << "the earlier rows stay until the new ones come";
        EXPECT_EQ(shownSources().count('*'), 1);
        EXPECT_TRUE(shownSources().contains(QString(c.source) + "*"));
        serviceWritesRows();
        ASSERT_TRUE(QTest::qWaitFor([&] { return busyHidden(); }, kWaitMs));
        EXPECT_EQ(popup->items().size(), 2);
        // Back to three rows for the next case's check.
        lookUp("3", 3, [&] { tab().FetchRecommendations(); });
    }
}

TEST_F(ListenInClueTabTest, ANewPopupShowsWebSelectedButFetchesTheTypeLeftByTheLastLookUp)
{
    open({ "apple" });
    selectClueAnswered(1);
    // Leaves "Images" as the stored type in AppModel, which outlives the pop-up closed below.
    lookUp("1", 1, [&] { tapSource("Images"); });
    closePopup();

    struct Case
    {
        const char *typeBefore;
        const char *sent;
    };
    for (const Case &c : { Case { "Images", "apple^Image" }, Case { "", "apple^Web" } }) {
        SCOPED_TRACE(c.typeBefore);
        AppModel::getInstance().strRecommendationType = c.typeBefore;
        open({ "apple" });
        EXPECT_EQ(shownSources(), "Web*,Images,Video,News,Related Search");
        // The request takes its type from AppModel and not from the selected chip: in the round
        // with "Images" the chips show "Web" selected, yet "apple^Image" is sent.
        selectClueAnswered(1);
        EXPECT_EQ(sent().last(), c.sent);
        EXPECT_EQ(AppModel::getInstance().voiceRecHorPos, 0);
        closePopup();
    }
}

TEST_F(ListenInClueTabTest, WithoutAChosenWordNothingIsAskedForAndTheListStaysEmpty)
{
    open({ "apple", "pie" });
    popup->selectClueTab();
    ASSERT_EQ(sent().size(), 1);
    tapWord("apple"); // the only chosen word goes
    EXPECT_EQ(AppModel::getInstance().strRecommendationTag, "");
    // Forgets the look-up made above, so an empty list below means that neither way of asking
    // reached the native side.
    bridge.clearCalls();

    // The look-up can be started by the tab and by a source chip; both have to refuse when no word
    // is chosen.
    for (const auto &how : { std::function<void()>([&] { popup->selectClueTab(); }),
             std::function<void()>([&] { tapSource("News"); }) }) {
        how();
        EXPECT_TRUE(sent().isEmpty());
        EXPECT_EQ(toasts().last(), "\nAah.. Please select a tag...\n");
        EXPECT_TRUE(popup->items().isEmpty());
    }
}

TEST_F(ListenInClueTabTest, ASixthWordIsRefusedAndTheChoiceStaysAtFive)
{
    open({ "a", "b", "c", "d", "e", "f" });
    popup->selectClueTab();
    // "a" is chosen from the start, so "b" to "e" bring the choice to five and "f" is the sixth.
    for (const char *word : { "b", "c", "d", "e", "f" })
        tapWord(word);
    EXPECT_EQ(toasts().last(), "Maximum 5 Tags can be selected");
    EXPECT_EQ(AppModel::getInstance().strRecommendationTag, "a + b + c + d + e");
    QStringList chosen;
    // The rows are checked as well as the tag text, since a refused word must not stay marked as
    // chosen.
    for (const QVariant &word : popup->clueWords()->rows())
        if (word.toMap()["Status"].toBool())
            chosen << word.toMap()["TagName"].toString();
    EXPECT_EQ(chosen, (QStringList { "a", "b", "c", "d", "e" }));
}

// An answer that is not a number counts as nothing found: for "many" two rows are in the table,
// but the list stays empty. A positive count makes the pop-up read the table, and if that yields
// no rows a different toast follows, as in the last case.
TEST_F(ListenInClueTabTest, TheCountInTheAnswerDecidesWhetherTheTableIsRead)
{
    struct Case
    {
        const char *count;
        int rows;
        int shown;
        QString toast; // the last one
    };
    const Case cases[] {
        { "3", 3, 3, "\nTovra went fetching clues from related websites\n" },
        { "0", 0, 0, kNothingFound },
        { "many", 2, 0, kNothingFound },
        // Counted, but the table came back empty.
        { "2", 0, 0, "No Clue to display" },
    };
    open({ "apple" });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        lookUp(c.count, c.rows, [&] { popup->selectClueTab(); });
        EXPECT_EQ(popup->items().size(), c.shown);
        EXPECT_EQ(toasts().last(), c.toast);
    }
    // One listener for the pop-up's life: four answers, each handled once.
    EXPECT_EQ(toasts().count(kNothingFound), 2);
}

TEST_F(ListenInClueTabTest, TappingClueAgainEmptiesTheTableAndRepeatsWithTheWordsChosenNow)
{
    open({ "apple", "pie" });
    selectClueAnswered(4);
    ASSERT_EQ(tableRows(), 4);
    tapWord("pie");
    answerNext("1", 1);
    popup->selectClueTab();
    // Checked before the new rows are written, so it sees what the request itself did. Selecting
    // the tab empties both the table and the list at once, whereas a tap on a source keeps the
    // earlier rows in the list until the answer comes.
    EXPECT_EQ(tableRows(), 0);
    EXPECT_TRUE(popup->items().isEmpty());
    EXPECT_EQ(sent().last(), "apple+pie^Web");
    serviceWritesRows();
    ASSERT_TRUE(QTest::qWaitFor([&] { return busyHidden(); }, kWaitMs));
    EXPECT_EQ(popup->items().size(), 1);

    // Via the Actions tab and back the chosen words are as they were.
    popup->selectActionsTab();
    selectClueAnswered(1);
    EXPECT_EQ(sent().last(), "apple+pie^Web");
    QList<bool> status;
    for (const QVariant &word : popup->clueWords()->rows())
        status << word.toMap()["Status"].toBool();
    EXPECT_EQ(status, (QList<bool> { true, true }));
}

TEST_F(ListenInClueTabTest, ChipsAreAFifthOfTheStageInLandscapeAndNearlyAThirdInPortrait)
{
    open({ "apple" });
    popup->selectClueTab();
    QApplication::processEvents();
    ASSERT_FALSE(sourceChips().isEmpty());
    auto *row = qobject_cast<ListRenderer *>(tab().sourceRow());
    // Five chips of 198 need 990, more than the 708 left beside the margins, so the row scrolls.
    // Turned, five chips of 253 need 1265 of 1268 and fit.
    EXPECT_EQ(sourceChips().first()->width(), 198); // (720 - 12) * 0.28
    EXPECT_GT(row->scrollBar()->maximum(), 0) << "portrait: the row scrolls";
    stage->setOrientation(Qt::Horizontal);
    QApplication::processEvents();
    EXPECT_EQ(sourceChips().first()->width(), 253); // (1280 - 12) / 5
}

// Upright the last chips lie past the pop-up's edge, and the row says so
// until it is scrolled to its end; turned, all five fit and nothing is marked.
TEST_F(ListenInClueTabTest, TheSourceRowMarksTheEndItCutsUntilThatEndIsReached)
{
    open({ "apple" });
    popup->selectClueTab();
    QApplication::processEvents();
    auto *row = qobject_cast<ListRenderer *>(tab().sourceRow());
    ASSERT_TRUE(row);
    for (const auto &[orientation, cut] :
        { std::pair { Qt::Vertical, true }, std::pair { Qt::Horizontal, false } }) {
        SCOPED_TRACE(orientation == Qt::Vertical ? "upright" : "turned");
        stage->setOrientation(orientation);
        // Back to the start for each orientation, because the mark at the end depends on how far
        // the row is scrolled.
        row->scrollBar()->setValue(0);
        QApplication::processEvents();
        const QWidget *viewport = row->viewport();
        const QList<ListenInClueOptionRenderer *> chips = sourceChips();
        ASSERT_FALSE(chips.isEmpty());
        const QWidget *last = chips.last();
        // Shows that the row really cuts its end before the marks are checked. Either the last
        // chip reaches past the view, or fewer than five chips have a renderer because the rest
        // lie outside it.
        EXPECT_EQ(last->mapTo(viewport, QPoint(last->width(), 0)).x() > viewport->width()
                || chips.size() < 5,
            cut);
        expectEndMarks(row, cut);
    }
}

TEST_F(ListenInClueTabTest, AttachOpensTheNoteChooserOnlyWhenIdleWithRows)
{
    open({ "apple" }, "Homescreen");
    // The request is out and unanswered, so the tab is busy and the tap on attach must leave the
    // pop-up on top.
    popup->selectClueTab(); // busy: no answer yet
    tab().attachTapped();
    EXPECT_EQ(stage->popups()->topPopup(), popup);
    lookUp("0", 0, [&] { tab().FetchRecommendations(); });
    tab().attachTapped();
    EXPECT_EQ(stage->popups()->topPopup(), popup) << "nothing to attach";

    selectClueAnswered(2);
    // No row is ticked here: having rows and being idle is enough for the chooser to open.
    tab().attachTapped();
    // The real chooser is not registered in this test, so a placeholder opens that keeps the data
    // it was given, and the hand-over can be checked field by field.
    auto *chooser = qobject_cast<PlaceholderPopup *>(stage->popups()->topPopup());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->objectName(), "ShowNotebookPopup");
    EXPECT_TRUE(chooser->isModal());
    EXPECT_EQ(chooser->owner(), popup);
    const QVariantMap data = chooser->data().toMap();
    EXPECT_EQ(data["mode"].toString(), "NOTE");
    EXPECT_EQ(data["screenName"].toString(), "Homescreen");
    EXPECT_EQ(data["strHeading"].toString(), "Select Note");
    EXPECT_EQ(data["strNotebookID"].toString(), "0");
}

// The chooser itself: it answers "getSelectedNote" only for a named screen
// (or the home screen), else on the bus, and then nothing is attached.
TEST_F(ListenInClueTabTest, TheChoosersAnswerForTheScreenNameDecidesWhetherCluesAreAttached)
{
    // With this the real chooser opens in place of the placeholder, and the test covers its answer
    // too.
    ShowNotebookPopup::registerWithUi();
    addNote("N1", "2026-01-01 10:00:00");
    struct Case
    {
        const char *screenName;
        int stored;
        int onTheBus;
    };
    for (const Case &c : { Case { "", 0, 1 }, Case { "NoteList", 1, 0 } }) {
        SCOPED_TRACE(c.screenName);
        // Answers and stored clues are emptied for each round, since both are counted per screen
        // name.
        answers.clear();
        exec("DELETE FROM NoteRecommendation");
        open({ "apple" }, c.screenName);
        selectClueAnswered(1);
        tick(0);
        tab().attachTapped();
        QPointer<ShowNotebookPopup> chooser
            = qobject_cast<ShowNotebookPopup *>(stage->popups()->topPopup());
        ASSERT_TRUE(chooser);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !chooser->rows().isEmpty(); }, kWaitMs));
        // The note is looked up by its id, so the test does not depend on its place in the
        // chooser's list.
        int n1 = -1;
        for (int i = 0; i < chooser->rows().size(); ++i)
            if (chooser->rows().at(i).value("UNoteID").toString() == "N1")
                n1 = i;
        ASSERT_GE(n1, 0);
        chooser->tapRow(n1);
        chooser->onDone();
        // In the round where the chooser answers on the bus no walk has started, so the loop
        // inside ends at once and just the pending events are run.
        walkToTheEnd();
        EXPECT_EQ(storedTitles().size(), c.stored);
        EXPECT_EQ(answersFor("ATTACH_RECOMMENDATION", "NOTE_SELECTED_FOR_RECOMMENDATION").size(),
            c.onTheBus);
        // The pop-up is the chooser's owner, so the chooser has to be gone before the pop-up is
        // closed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return chooser.isNull(); }, kWaitMs));
        closePopup();
    }
}

TEST_F(ListenInClueTabTest, ThreeTickedOfTenAreStoredInListOrderWithOneToast)
{
    addNote("N1", "2026-01-01 10:00:00");
    open({ "apple" });
    selectClueAnswered(1);
    lookUp("10", 10, [&] { tapSource("Images"); });
    ASSERT_EQ(popup->items().size(), 10);
    // Ticked out of order on purpose: the walk follows the list, so rows 2, 4 and 7 are stored as
    // "Result 3", "Result 5" and "Result 8".
    for (int i : { 7, 2, 4 })
        tick(i);
    EXPECT_TRUE(popup->bbRecom()->isEnabled());

    pickNote("N1");
    EXPECT_TRUE(tab().isAttaching());
    // Picking the note has already handled row 0, which was not ticked, so three ticks remain. The
    // three steps below handle rows 1 to 3 and clear the tick of row 2, leaving two.
    EXPECT_EQ(ticks().count(true), 3) << "one row per step: the first row was not ticked";
    for (int step = 1; step <= 3; ++step)
        tab().stepAttach();
    EXPECT_EQ(ticks().count(true), 2) << "rows 0 to 3 walked";
    walkToTheEnd();

    EXPECT_EQ(storedTitles(), (QStringList { "Result 3", "Result 5", "Result 8" }));
    for (const auto &row : query("SELECT RecommendationType FROM NoteRecommendation"))
        EXPECT_EQ(row["RecommendationType"].toString(), "Images");
    EXPECT_EQ(toasts().count(kAttached), 1);
    EXPECT_EQ(ticks(), QList<bool>(10, false));
    EXPECT_EQ(modelTicks(), QList<bool>(10, false));
    popup->itemList()->scrollBar()->setValue(0);
    // The visible rows are drawn again from the top, so the check below covers the boxes on the
    // screen as well as the data behind them.
    QApplication::processEvents();
    for (auto *row : popup->itemList()->visibleRenderers())
        EXPECT_FALSE(static_cast<RecommendationItemRenderer *>(row)->checkBox()->isChecked());
    EXPECT_TRUE(popup->bbRecom()->isEnabled()) << "only the check boxes change it";
    EXPECT_TRUE(answersFor("NOTE_VIEW", "SHOW_ALL_ITEMS").isEmpty()) << "no note editor below";

    // A second pick finds nothing ticked: nothing stored, nothing said.
    pickNote("N1");
    walkToTheEnd();
    EXPECT_EQ(storedTitles().size(), 3);
    EXPECT_EQ(toasts().count(kAttached), 1);
}

TEST_F(ListenInClueTabTest, TheSuccessToastFollowsOnlyAStoredClue)
{
    struct Case
    {
        const char *name;
        const char *refused; // the Title the store refuses
        QStringList stored;
        int successToasts;
    };
    const Case cases[] {
        { "the only insert fails", "Result 1", {}, 0 },
        { "one of two fails", "Result 1", { "Result 2" }, 1 },
    };
    addNote("N1", "2026-01-01 10:00:00");
    exec("CREATE TABLE Refused (Title TEXT)");
    // Makes the store refuse one title. The trigger aborts the insert of the title held in
    // Refused, and its message "refused" appears at the end of the error toast counted below.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON NoteRecommendation WHEN NEW.Title = "
         "(SELECT Title FROM Refused) BEGIN SELECT RAISE(ABORT, 'refused'); END");
    open({ "apple" });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM Refused");
        exec("INSERT INTO Refused VALUES (?)", { c.refused });
        exec("DELETE FROM NoteRecommendation");
        // Also starts the toasts afresh. Without it the second round would count the error toast
        // of the first one as well.
        bridge.clearCalls();
        selectClueAnswered(2);
        tick(0);
        // The second row is ticked just in the case that expects one stored title; the other case
        // tries a single insert, which fails.
        if (c.stored.size() == 1)
            tick(1);
        pickNote("N1");
        walkToTheEnd();
        // A refused row does not stop the walk: "Result 1" fails and "Result 2" is still stored,
        // which is enough for the success toast.
        EXPECT_EQ(storedTitles(), c.stored);
        EXPECT_EQ(toasts().count(kAttached), c.successToasts);
        EXPECT_EQ(toasts().count("NoteAttachmentDAO Error...refused"), 1);
    }
}

TEST_F(ListenInClueTabTest, AWalkGoesOnAfterThePopupClosedAndTouchesNoWidget)
{
    addNote("N1", "2026-01-01 10:00:00");
    // Deleted as it closes, or kept closed: either way its list is left
    // alone from the close on.
    for (const bool kept : { false, true }) {
        SCOPED_TRACE(kept ? "kept" : "deleted");
        exec("DELETE FROM NoteRecommendation");
        bridge.clearCalls();
        open({ "apple" });
        // The kept pop-up stays in memory after its close, so the test can look at its list and
        // show that the walk no longer changed it.
        popup->setDeleteOnClose(!kept);
        selectClueAnswered(4);
        tick(0);
        tick(3);
        // Handles row 0 at once and clears its tick in the list. Row 3 is reached after the close,
        // so its tick is cleared in the model but stays in the kept list.
        pickNote("N1");
        ASSERT_TRUE(tab().isAttaching());
        popup->close();
        if (!kept) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, kWaitMs));
        }

        // No step is called from here. The walk has to go on by itself while the event loop runs,
        // even when the pop-up is deleted.
        ASSERT_TRUE(QTest::qWaitFor([&] { return toasts().contains(kAttached); }, kWaitMs));
        settle();
        EXPECT_EQ(storedTitles(), (QStringList { "Result 1", "Result 4" }));
        EXPECT_EQ(modelTicks(), QList<bool>(4, false));
        EXPECT_EQ(toasts().count(kAttached), 1);
        if (kept) {
            EXPECT_EQ(ticks(), (QList<bool> { false, false, false, true }))
                << "the closed pop-up's list as the close left it";
            // A kept pop-up does not delete itself. This also turns the QPointer null, so
            // closePopup() in TearDown returns at once instead of waiting in vain.
            delete popup;
        }
    }
}

TEST_F(ListenInClueTabTest, OverTheNoteEditorTheNoteIsReadAgainAfterAnAttach)
{
    addNote("N1", "2026-01-01 10:00:00");
    // A reading started for the first would answer before the second's.
    for (const char *screen : { "Homescreen", "Notes" }) {
        // Both rounds attach a clue to the same note, but only the one opened over "Notes" may
        // start a reading, which is why a single answer is expected below.
        SCOPED_TRACE(screen);
        open({ "apple" }, screen);
        selectClueAnswered(1);
        tick(0);
        pickNote("N1");
        walkToTheEnd();
        closePopup();
    }
    const auto read = waitFor("NOTE_VIEW", "SHOW_ALL_ITEMS");
    ASSERT_TRUE(read);
    EXPECT_EQ(answersFor("NOTE_VIEW", "SHOW_ALL_ITEMS").size(), 1);
    QStringList clues;
    // The answer lists the note's items of different kinds, so the clues are picked out by their
    // type. There are two, one from each round, and the reading contains the one attached just
    // before it.
    for (const QVariant &item : read->data.resultArrAll)
        if (item.toMap()["AttachmentType"].toString() == "RECOMMENDATION")
            clues << item.toMap()["Title"].toString();
    EXPECT_EQ(clues.size(), 2) << "the editor reads the new clues too";
}

} // namespace
