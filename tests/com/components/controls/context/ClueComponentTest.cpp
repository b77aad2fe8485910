/*
 * Drives the clue panel on a stage: offered tags or typed words become a native look-up, its reply
 * leads to rows being read from the SearchResults table, and ticked rows are stored with a note.
 * The fixture plays the panel's surroundings: it scripts the native reply on the bridge, writes
 * the result rows, and passes the results event from the bus on to the panel. Panel and tests
 * share the AppModel singleton, so tags, density and note id go into it before the step that reads
 * them. Replies arrive through the event loop, so a test can write rows after the request and then
 * wait.
 */
#include "com/components/controls/context/ClueComponent.h"

#include "caret/CaretCodec.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/context/CluePanelHost.h"
#include "com/components/renderers/recommendation/ReccomOptionRenderer.h"
#include "com/components/renderers/recommendation/RecommendationItemRenderer.h"
#include "support/EdgeMarks.h"
#include "support/MainDbFixture.h"
#include "ui/ListRenderer.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <memory>

namespace {

// One offered tag in the map form the panel reads; a true Status means it is selected.
QVariantMap tag(const char *name, bool status)
{
    return { { "TagName", name }, { "Status", status } };
}

// A note editor as the panel sees it: the screen it sits on, which attaches
// and closes itself and has a header of its own height.
class NoteEditorStandIn : public Screen, public CluePanelHost
{
public:
    // The screen name matters as much as the interface: a plain Screen of this name gets no calls
    // from the panel and is treated like any other screen.
    NoteEditorStandIn()
        : Screen(QStringLiteral("CreateNoteView"))
    {
    }
    void AttachRecommendation() override { ++attaches; }
    void unloadClueComp() override { ++unloads; }
    // Differs from the 100 the panel uses when the screen is no host, so the height alone tells
    // where it came from.
    int headerHeight() const override { return 123; }

    int attaches = 0;
    int unloads = 0;
};

// Holds the stage, the panel under test and a second connection to the alert database. A test
// calls open() first; until then panel is null, and go(), answered() and rows() would fail on it.
class ClueComponentTest : public MainDbFixture
{
protected:
    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        // Through this connection the tests do the native side's work: they write the result rows
        // that the panel reads after a reply.
        ASSERT_TRUE(alertDb.open(DatabaseConnectionManager::alertDatabasePath()));
        AppModel &model = AppModel::getInstance();
        model.deviceRes = "MEDIUM";
        // A look-up is refused when neither Wi-Fi nor a data connection is there, so the tests
        // start online.
        model.bWIFIConnected = true;
        stage = std::make_unique<Stage>();
        stage->screens()->pushScreen([] { return new Screen("ContextClueView"); });
        stage->show();
        // The host's part: the results into the panel.
        TovraEvent::getInstance().addEventListener(
            TovraEvent::TOVRA_EVENT, &listener, [this](const TovraAbstractEvent &e) {
                // The event may carry other data, and it may come while no panel stands, hence the
                // test of both pointers.
                const auto *data = e.dataAs<OptionDataClass>();
                if (panel && data && data->Action == "SHOW_RECOMMENDATIONS")
                    panel->showRecommendations();
            });
    }

    void TearDown() override
    {
        // The panel goes before the stage that holds its screen. If a test has deleted it already
        // the QPointer is null, and deleting null does nothing.
        delete panel;
        stage.reset();
        alertDb.close();
        settle();
        MainDbFixture::TearDown();
    }

    // A panel over the active screen, built with these offered tags.
    void open(std::optional<QVariantList> tags)
    {
        // The tags must be in the model before the panel is built, because the first look-up goes
        // out within open() and the tests read it straight afterwards. A nullopt means that no
        // tags were offered.
        AppModel::getInstance().strAllRecomTags = tags;
        panel = new ClueComponent(stage->screens()->activeScreen());
        panel->resize(720, 1200);
        panel->show();
    }

    // The texts sent to the native look-up, in order.
    QStringList sent() const
    {
        QStringList out;
        // A text is the query, a caret and the kind of source, such as "cats^Image". Calls of
        // other functions on the same extension are left out.
        for (const auto &call : bridge.callsTo("Recommendations"))
            if (call.function == "searchRecommendation")
                out << call.text();
        return out;
    }

    // Titles count from 1 while the list counts from 0, so ticking rows()[1] picks "Result 2". A
    // failed insert leaves this helper but not the test that called it.
    void writeResults(int count)
    {
        for (int i = 1; i <= count; ++i)
            ASSERT_TRUE(alertDb.run("INSERT INTO SearchResults (Title, Url) VALUES (?, ?)",
                { QString("Result %1").arg(i), QString("r%1.example").arg(i) }));
    }
    int resultRows()
    {
        SqliteResult r;
        // EXPECT and not ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_TRUE(alertDb.run("SELECT COUNT(*) AS n FROM SearchResults", {}, &r));
        return r.rows.value(0).value("n").toInt();
    }

    // Types into the box and taps "go".
    void go(const QString &typed)
    {
        // The source is read from the panel at the moment of the call, so an optionTapped() before
        // go() decides which kind is sent.
        panel->tiRecSearch->setText(typed);
        panel->getSelectedRecommendation(panel->selectedRecommOption, true);
    }

    // A look-up answered with that many rows, shown in the list.
    void answered(int rows)
    {
        // The reply has to be scripted before go() sends the look-up, and it serves one request
        // only.
        bridge.replyOnce(
            "Recommendations", "searchRecommendation", "RESULT_FOUND", QString::number(rows));
        go("words");
        // Written after go(), because the panel empties the table before it sends; rows written
        // earlier would be gone when the reply is handled.
        writeResults(rows);
        // The busy indicator hides once the reply has been dealt with, so from here on the rows
        // can be used.
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->hgLoading->isHidden(); }, kWaitMs));
    }

    // Collects the renderers anew at each call and in list order. The cast is unchecked, so rList
    // must hold nothing but RecommendationItemRenderer rows.
    QList<RecommendationItemRenderer *> rows() const
    {
        QList<RecommendationItemRenderer *> out;
        for (auto *row : panel->rList->visibleRenderers())
            out << static_cast<RecommendationItemRenderer *>(row);
        return out;
    }

    std::unique_ptr<Stage> stage;
    // Becomes null when the panel is deleted, by a test or with its parent, and the bus listener
    // relies on that.
    QPointer<ClueComponent> panel;
    SqliteConnection alertDb;
};

// "May" is selected but counts as a calendar word, so it is missing from both the query and the
// chips. "bravo" is not selected and stays as a chip only, which leaves "alpha,gamma^Web".
TEST_F(ClueComponentTest, TheFirstLookUpSendsTheSelectedTagsFromTheWeb)
{
    open(QVariantList {
        tag("alpha", true), tag("May", true), tag("bravo", false), tag("gamma", true) });
    EXPECT_EQ(sent(), QStringList { "alpha,gamma^Web" });
    EXPECT_EQ(toasts(), QStringList { "\nTovra went fetching clues from related websites\n" });
    EXPECT_EQ(panel->tiRecSearch->text(), "alpha,gamma");
    QStringList chips;
    for (const QVariant &t : panel->shownTags())
        chips << t.toMap()["TagName"].toString();
    EXPECT_EQ(chips, (QStringList { "alpha", "bravo", "gamma" }));
    EXPECT_EQ(AppModel::getInstance().strRecommendationType, "Web");
    EXPECT_FALSE(panel->btnRecommendationAction->isEnabled());
    // No reply is scripted, so the look-up stays under way and the panel stays busy.
    EXPECT_FALSE(panel->hgLoading->isHidden());
    EXPECT_TRUE(AppModel::getInstance().isCluePopOpen);
    // A star is put behind the selected source, so one comparison covers the labels, their order
    // and the selection.
    QStringList options;
    for (const QVariant &o : panel->options())
        options << o.toMap()["label"].toString() + (o.toMap()["selected"].toBool() ? "*" : "");
    EXPECT_EQ(options, (QStringList { "Web*", "Images", "Video", "News", "Related Search" }));
}

// The limit cuts from the end of the list: with a to f all selected, f is the one not sent.
TEST_F(ClueComponentTest, TheFirstLookUpTakesAtMostFiveSelectedTags)
{
    QVariantList tags;
    for (const char *name : { "a", "b", "c", "d", "e", "f" })
        tags << tag(name, true);
    open(tags);
    EXPECT_EQ(sent(), QStringList { "a,b,c,d,e^Web" });
}

// With no selected tag left after the calendar filter, the panel picks the first remaining tag
// only if the filter took something out. "MAY" goes and y and z stay, so y is marked and sent; x
// and y with nothing filtered send nothing, although tags are there.
TEST_F(ClueComponentTest, WithoutASelectedTagOnlyAFilteredListPicksItsFirst)
{
    struct Case
    {
        const char *name;
        std::optional<QVariantList> tags;
        QStringList sends;
    };
    const Case cases[] {
        { "none offered", std::nullopt, {} },
        { "empty", QVariantList(), {} },
        { "only calendar words", QVariantList { tag("june", true), tag("Monday", false) }, {} },
        { "nothing filtered", QVariantList { tag("x", false), tag("y", false) }, {} },
        { "filtered, one left", QVariantList { tag("MAY", true), tag("y", false), tag("z", false) },
            { "y^Web" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Calls of the case before are dropped before open() sends, so sent() holds this case's
        // look-up alone.
        bridge.clearCalls();
        delete panel;
        open(c.tags);
        EXPECT_EQ(sent(), c.sends);
        if (c.sends.isEmpty()) {
            EXPECT_EQ(toasts().last(), "No Tag is selected to fetch clues");
            EXPECT_TRUE(panel->shownTags().isEmpty());
            EXPECT_FALSE(panel->hgLoading->isHidden());
        } else {
            EXPECT_TRUE(panel->shownTags().at(0).toMap()["Status"].toBool());
            // y is at index 1 here because the host's list still holds "MAY", while among the
            // shown tags it is at index 0.
            EXPECT_TRUE(AppModel::getInstance().strAllRecomTags->at(1).toMap()["Status"].toBool())
                << "the mark is the host's too";
        }
    }
    // Typed words still work.
    go("two words");
    EXPECT_EQ(sent().last(), "two words^Web");
}

// Tidying and query building are two steps. "a ++ b,, c +" first loses its doubled and trailing
// separators and becomes "a + b, c" in the box; then plus signs and commas turn into blanks, and
// "a b c" is sent.
TEST_F(ClueComponentTest, TheTextBoxIsTidiedAndSentAsSpaceSeparatedWords)
{
    open(QVariantList());
    struct Case
    {
        const char *typed;
        const char *shown; // the box after tidying
        // The words as sent. A typed caret is encoded here, since a bare one divides the words
        // from the kind.
        QString query;
    };
    const Case cases[] {
        { "alpha + bravo", "alpha + bravo", "alpha bravo" },
        { "a ++ b,, c +", "a + b, c", "a b c" },
        { "  one   two  ", "one two", "one two" },
        { "x,y,", "x,y", "x y" },
        { "a+b", "a+b", "a b" },
        { "a+++b+++", "a+b", "a b" },
        { "lone +", "lone", "lone" },
        { "a\t\tb", "a b", "a b" },
        { "a ,b", "a ,b", "a b" },
        { "x^y", "x^y", CaretCodec::userField("x^y") },
    };
    for (const Case &c : cases) {
        go(c.typed);
        EXPECT_EQ(panel->tiRecSearch->text(), c.shown) << c.typed;
        EXPECT_EQ(sent().last(), c.query + "^Web") << c.typed;
        // The model keeps the caret as typed, so the encoded form is turned back before comparing.
        // The other queries hold no caret and pass through unchanged.
        EXPECT_EQ(AppModel::getInstance().strRecommendationTag,
            QString(c.query).replace(CaretCodec::userField("^"), "^"))
            << c.typed;
    }
}

// A source goes by several spellings: the label that is tapped, the kind in the message and the
// result kind in the model. Tapping "Images" sends "cats^Image" but leaves "Images" in
// strRecommendationType, and "Video" leaves "Videos".
TEST_F(ClueComponentTest, EachSourceSendsItsKindAndStampsItsResultKind)
{
    open(QVariantList());
    struct Case
    {
        const char *label;
        const char *kind;
        const char *resultKind;
        const char *toast;
    };
    // Web is selected from the start, so it comes last: after "Related Search" its tap is a real
    // change.
    const Case cases[] {
        { "Images", "Image", "Images", "\nTovra went fetching clues from related images\n" },
        { "Video", "Video", "Videos", "\nTovra went fetching clues from related videos\n" },
        { "News", "News", "News", "\nTovra went fetching clues from news\n" },
        { "Related Search", "RelatedSearch", "RelatedSearch",
            "\nTovra went fetching clues for relevant search\n" },
        { "Web", "Web", "Web", "\nTovra went fetching clues from related websites\n" },
    };
    panel->tiRecSearch->setText("cats");
    for (const Case &c : cases) {
        // A tap on a source looks up at once with the words in the box; no "go" is needed.
        panel->optionTapped(c.label);
        EXPECT_EQ(sent().last(), QString("cats^") + c.kind);
        EXPECT_EQ(toasts().last(), c.toast);
        EXPECT_EQ(AppModel::getInstance().strRecommendationType, c.resultKind);
        // The option is kept as the label in capitals, for instance "RELATED SEARCH".
        EXPECT_EQ(panel->selectedRecommOption, QString(c.label).toUpper());
        int selected = 0;
        for (const QVariant &o : panel->options())
            if (o.toMap()["selected"].toBool()) {
                ++selected;
                EXPECT_EQ(o.toMap()["label"].toString(), c.label);
            }
        EXPECT_EQ(selected, 1);
    }
    // "go" uses the chosen source.
    panel->optionTapped("News");
    go("dogs");
    EXPECT_EQ(sent().last(), "dogs^News");
}

// A box of blanks counts as empty. The panel then falls back to the selected tags, and with none
// selected it refuses with a toast.
TEST_F(ClueComponentTest, AnEmptyBoxFallsBackToTheSelectedTagsOrRefuses)
{
    open(QVariantList { tag("alpha", false), tag("bravo", false) });
    bridge.clearCalls();
    go("  ");
    EXPECT_EQ(toasts().last(), "Select a Tag or type in text box to fetch clues");
    EXPECT_TRUE(sent().isEmpty());

    panel->chipTapped(1);
    EXPECT_EQ(panel->tiRecSearch->text(), "bravo");
    // The second chip was tapped first, yet the box reads "alpha + bravo": the order is that of
    // the tags, not of the taps.
    panel->chipTapped(0);
    EXPECT_EQ(panel->tiRecSearch->text(), "alpha + bravo");
    EXPECT_EQ(AppModel::getInstance().strRecommendationTag, "alpha,bravo");
    // The fallback sends the model's comma form, not the box's form with plus signs, and
    // afterwards the box shows the comma form too.
    go("");
    EXPECT_EQ(sent(), QStringList { "alpha,bravo^Web" });
    EXPECT_EQ(panel->tiRecSearch->text(), "alpha,bravo");
}

TEST_F(ClueComponentTest, ASixthChipIsRefused)
{
    QVariantList tags;
    for (const char *name : { "a", "b", "c", "d", "e", "f" })
        tags << tag(name, tags.isEmpty());
    open(tags);
    // The first tag came selected, so taps on indices 1 to 4 make five; index 5 is one too many.
    for (int i = 1; i < 5; ++i)
        panel->chipTapped(i);
    panel->chipTapped(5);
    EXPECT_EQ(toasts().last(), "Maximum 5 Tags can be selected");
    // The refused tap changes neither the tag's mark nor the text in the box.
    EXPECT_FALSE(panel->shownTags().at(5).toMap()["Status"].toBool());
    EXPECT_EQ(panel->tiRecSearch->text(), "a + b + c + d + e");
}

TEST_F(ClueComponentTest, OfflineNothingIsSentAndTheBoxStaysTidied)
{
    open(QVariantList());
    AppModel::getInstance().bWIFIConnected = false;
    // Enabled by hand, so that the check below shows the refused look-up switching it off.
    panel->btnRecommendationAction->setEnabled(true);
    go("a  +  b");
    EXPECT_EQ(toasts().last(), "Not connected to any Wifi or data connection...");
    EXPECT_TRUE(sent().isEmpty());
    // The text is tidied before the connection is tested, so the box changes even though nothing
    // goes out.
    EXPECT_EQ(panel->tiRecSearch->text(), "a + b");
    EXPECT_FALSE(panel->btnRecommendationAction->isEnabled());
    // A data connection is enough.
    AppModel::getInstance().bNetConnected = true;
    go("a");
    EXPECT_EQ(sent(), QStringList { "a^Web" });
}

// The count in the reply decides, not the rows in the table. With "0" the two written rows are not
// shown, and "abc", which is no number, is taken as no result as well.
TEST_F(ClueComponentTest, TheReplysCountDecidesWhetherTheTableIsRead)
{
    struct Case
    {
        const char *level;
        int written;
        int shown;
        bool nothingFound;
    };
    const Case cases[] {
        { "3", 3, 3, false },
        { "0", 2, 0, true },
        { "abc", 2, 0, true },
    };
    open(QVariantList());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        // The results live in the shared model, so those of the case before are cleared and cannot
        // pass for this one's.
        AppModel::getInstance().acRecommendations.clear();
        // Toasts pile up over the cases; from this index on they belong to the present one.
        const int toastsBefore = toasts().size();
        bridge.replyOnce("Recommendations", "searchRecommendation", "RESULT_FOUND", c.level);
        go("words");
        // The reply waits for the event loop, so the table is seen here as the request left it:
        // the second case no longer finds the three rows of the first.
        EXPECT_EQ(resultRows(), 0) << "emptied before the request";
        EXPECT_FALSE(panel->hgLoading->isHidden());
        writeResults(c.written);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->hgLoading->isHidden(); }, kWaitMs));
        EXPECT_EQ(AppModel::getInstance().acRecommendations.size(), c.shown);
        // The list may have no model yet, which counts as zero rows.
        EXPECT_EQ(panel->rList->list() ? panel->rList->list()->itemCount() : 0, c.shown);
        EXPECT_EQ(
            toasts()
                .mid(toastsBefore)
                .contains(
                    "\nAah..Tovra couldn't find any clues for your tags..try with other tags\n"),
            c.nothingFound);
    }
}

// Even with a count of 3 and three rows written, a status other than RESULT_FOUND ends nothing:
// the panel stays busy and the table is not read.
TEST_F(ClueComponentTest, AnotherStatusIsNoAnswer)
{
    open(QVariantList());
    bridge.replyOnce("Recommendations", "searchRecommendation", "SEARCH_FAILED", "3");
    go("words");
    writeResults(3);
    // Nothing signals that a reply was ignored, so the test gives it a fixed time.
    QTest::qWait(50);
    EXPECT_FALSE(panel->hgLoading->isHidden());
    EXPECT_TRUE(AppModel::getInstance().acRecommendations.isEmpty());
}

// The button follows the number of ticks and not the last tap: with rows 1 and 2 ticked, clearing
// row 1 leaves it enabled, and clearing row 2 as well disables it.
TEST_F(ClueComponentTest, TicksEnableTheAttachButtonWhileAnyRowIsTicked)
{
    open(QVariantList());
    answered(3);
    const auto shown = rows();
    ASSERT_EQ(shown.size(), 3);
    shown[1]->toggleSelected();
    EXPECT_TRUE(panel->btnRecommendationAction->isEnabled());
    // A tick is written to the record at the same index in the model, where attaching looks for
    // it.
    EXPECT_TRUE(AppModel::getInstance().acRecommendations.at(1).toMap()["Selected"].toBool());
    rows()[2]->toggleSelected();
    rows()[1]->toggleSelected();
    EXPECT_TRUE(panel->btnRecommendationAction->isEnabled());
    rows()[2]->toggleSelected();
    EXPECT_FALSE(panel->btnRecommendationAction->isEnabled());

    // While ListenIn is on the host is its pop-up; none is open here.
    AppModel::getInstance().bListenInOn = true;
    rows()[0]->toggleSelected();
    EXPECT_TRUE(toasts().last().startsWith("Error - ")) << toasts().last().toStdString();
    // The error concerns the host alone; the row keeps its tick.
    EXPECT_TRUE(rows()[0]->record()["Selected"].toBool());
}

// Attaching walks through the results with a timer between the steps. attachCursor() gives the
// position of the walk and is 0 again when it has ended.
TEST_F(ClueComponentTest, AttachingStoresTheTickedRowsOneStepAtATime)
{
    addNote("N1", "2026-01-01 10:00:00");
    // noteID names the note the clues are stored with, so it must be set before attaching starts.
    AppModel::getInstance().noteID = "N1";
    open(QVariantList());
    answered(5);
    rows()[1]->toggleSelected();
    rows()[3]->toggleSelected();

    panel->AddRecommendations();
    EXPECT_EQ(panel->attachCursor(), 1) << "the next step waits for its timer";
    const QString attached = "\nCool.. Tovra attached the clue to your note\n";
    ASSERT_TRUE(QTest::qWaitFor([&] { return toasts().contains(attached); }, kWaitMs));
    ASSERT_TRUE(drain());
    // Two clues are stored but the success toast comes once for the whole walk.
    EXPECT_EQ(toasts().count(attached), 1);
    const auto stored = query("SELECT Title, Url, RecommendationType FROM NoteRecommendation "
                              "WHERE UNoteID = 'N1' ORDER BY Title");
    // Rows 1 and 3 were ticked, which are "Result 2" and "Result 4".
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0]["Title"].toString(), "Result 2");
    EXPECT_EQ(stored[0]["Url"].toString(), "r2.example");
    EXPECT_EQ(stored[0]["RecommendationType"].toString(), "Web");
    EXPECT_EQ(stored[1]["Title"].toString(), "Result 4");
    // The ticks go from the model and from the check boxes alike; otherwise the next attach would
    // store the same clues again.
    for (const QVariant &row : AppModel::getInstance().acRecommendations)
        EXPECT_FALSE(row.toMap()["Selected"].toBool());
    for (auto *row : rows())
        EXPECT_FALSE(row->checkBox()->isChecked());
    EXPECT_EQ(panel->attachCursor(), 0);

    // Nothing ticked: nothing stored, nothing said.
    panel->AddRecommendations();
    QTest::qWait(100);
    ASSERT_TRUE(drain());
    EXPECT_EQ(toasts().count(attached), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NoteRecommendation WHERE UNoteID = 'N1'").toInt(), 2);
}

TEST_F(ClueComponentTest, TheSuccessToastFollowsOnlyAStoredClue)
{
    addNote("N1", "2026-01-01 10:00:00");
    AppModel::getInstance().noteID = "N1";
    // The trigger makes the database itself turn down "Result 2", so the failure takes the same
    // way as a real one, while other titles are stored.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON NoteRecommendation WHEN NEW.Title = 'Result 2' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    open(QVariantList());
    answered(5);
    const QString attached = "\nCool.. Tovra attached the clue to your note\n";

    // The only ticked clue is refused: the store's toast alone.
    rows()[1]->toggleSelected();
    panel->AddRecommendations();
    // No success toast is due here, so the end of the walk is told by the cursor's return to 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->attachCursor() == 0; }, kWaitMs));
    ASSERT_TRUE(drain());
    // Leaves time for a wrong success toast to appear before its absence is checked.
    QTest::qWait(50);
    EXPECT_EQ(toasts().count(attached), 0);
    EXPECT_EQ(toasts().count("NoteAttachmentDAO Error...refused"), 1);

    // One refused, one stored: one success toast.
    rows()[1]->toggleSelected();
    rows()[3]->toggleSelected();
    panel->AddRecommendations();
    ASSERT_TRUE(QTest::qWaitFor([&] { return toasts().contains(attached); }, kWaitMs));
    ASSERT_TRUE(drain());
    EXPECT_EQ(toasts().count(attached), 1);
    // "Result 4" is the one row stored; "Result 2" was turned down both times.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NoteRecommendation WHERE UNoteID = 'N1'").toInt(), 1);
}

TEST_F(ClueComponentTest, OnTheTagScreenAttachOpensTheNoteChooserOnlyWithResults)
{
    open(QVariantList());
    // No reply is scripted, so attachTapped() meets a panel that is still busy and must open
    // nothing.
    go("words"); // busy: the look-up is under way
    panel->attachTapped();
    EXPECT_EQ(stage->popups()->topPopup(), nullptr);

    answered(2);
    panel->attachTapped();
    // The chooser appears as a PlaceholderPopup, so it is told by its object name, and data()
    // shows what the panel handed over.
    auto *chooser = qobject_cast<PlaceholderPopup *>(stage->popups()->topPopup());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->objectName(), "ShowNotebookPopup");
    const QVariantMap data = chooser->data().toMap();
    EXPECT_EQ(data["mode"].toString(), "NOTE");
    EXPECT_EQ(data["strHeading"].toString(), "Select Note");
    EXPECT_EQ(data["strNotebookID"].toString(), "0");
}

TEST_F(ClueComponentTest, OnTheNoteEditorTheEditorAttachesClosesAndSetsTheHeaderHeight)
{
    // The densest screens take the header height from the host.
    AppModel::getInstance().deviceRes = "VERY_VERY_HIGH";
    // The plain pointer is kept so that the counters can be read after the screen has gone onto
    // the stack.
    auto *editor = new NoteEditorStandIn;
    stage->screens()->pushScreen([editor] { return editor; });
    open(QVariantList());
    answered(2);
    EXPECT_EQ(panel->closeControl()->height(), 123);
    panel->attachTapped();
    EXPECT_EQ(editor->attaches, 1);
    EXPECT_EQ(stage->popups()->topPopup(), nullptr) << "no note chooser on the note editor";
    panel->UnLoad();
    EXPECT_EQ(editor->unloads, 1);
    EXPECT_FALSE(panel->isHidden()) << "the editor takes the panel down";

    // A screen of that name that is no host: the panel closes itself.
    delete panel;
    stage->screens()->pushScreen([] { return new Screen("CreateNoteView"); });
    open(QVariantList());
    // The name fits but the screen is no CluePanelHost, so the panel uses its own height of 100
    // and hides itself on UnLoad().
    EXPECT_EQ(panel->closeControl()->height(), 100);
    panel->UnLoad();
    EXPECT_TRUE(panel->isHidden());
}

// UnLoad() merely hides the panel. The open flag, which is set while a panel is up, is looked at
// after the panel has been deleted.
TEST_F(ClueComponentTest, ClosingElsewhereHidesAndGoingClearsTheOpenFlag)
{
    stage->screens()->pushScreen([] { return new Screen("SearchView"); });
    open(QVariantList());
    panel->UnLoad();
    EXPECT_TRUE(panel->isHidden());
    delete panel;
    EXPECT_FALSE(AppModel::getInstance().isCluePopOpen);
}

// The sources and five chips run past a phone's panel at their own widths:
// the cut end is marked until the row is scrolled to it.
TEST_F(ClueComponentTest, TheRowsMarkTheEndTheyCutUntilItIsReached)
{
    QVariantList tags;
    for (const char *name : { "a", "b", "c", "d", "e" })
        tags << tag(name, tags.isEmpty());
    stage->resize(480, 800);
    open(tags);
    // open() gives the panel a width of 720, so it is narrowed again to the phone's 480.
    panel->resize(480, 800);
    // The layout has to run before the scroll bars know their range.
    QCoreApplication::processEvents();
    for (ListRenderer *row : { panel->clueList, panel->optionList }) {
        SCOPED_TRACE(row->objectName().toStdString());
        // A row that fits would have no cut end, and the check of the marks would prove nothing.
        ASSERT_GT(row->horizontalScrollBar()->maximum(), 0) << "the row fits the panel";
        expectEndMarks(row, true);
    }
}

// The width is the stage's less 12, times 0.2 in landscape and 0.28 otherwise: (972 - 12) * 0.2 =
// 192 and (732 - 12) * 0.28 = 201.6.
TEST(ReccomOptionRendererTest, OptionsShareTheStageWidthByOrientation)
{
    EXPECT_DOUBLE_EQ(ReccomOptionRenderer::optionWidth(QSize(972, 600)), 192);
    EXPECT_DOUBLE_EQ(ReccomOptionRenderer::optionWidth(QSize(732, 1280)), 201.6);
    EXPECT_DOUBLE_EQ(ReccomOptionRenderer::optionWidth(QSize(700, 700)), 688 * 0.28)
        << "a square stage is not landscape";
}

} // namespace
