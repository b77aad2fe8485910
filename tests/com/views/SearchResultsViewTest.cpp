/*
 * Drives the search results screen through a real stage and the message bus, without running an
 * actual search to its end. A test pushes the screen with a text, then broadcasts the answer,
 * error or request itself and reads back the title, month rows, popups and screen stack. The
 * fixture's stage, search bar and the application model are shared by the screen and the test, so
 * set-up fills them and tear-down puts them back. Month rows and cards are made as the user
 * scrolls, so a check on the whole answer first has to scroll everything into being.
 */
#include "com/views/SearchResultsView.h"

#include "com/components/SearchBar.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/NativeSearchInput.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/ErrorPopup.h"
#include "com/components/renderers/TagScrollRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "support/CoachRings.h"
#include "support/MainDbFixture.h"
#include "support/PhoneStage.h"
#include "support/ScrollToBuild.h"
#include "ui/LayoutCheck.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

namespace {

// The model is a single instance that outlives each test, so a flag set through it stays set until
// something resets it.
AppModel &model()
{
    return AppModel::getInstance();
}

void send(const OptionDataClass &data)
{
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

// Fields other than the action and mode keep their defaults; tests fill in the rest before
// sending.
OptionDataClass message(const QString &action, const QString &mode = {})
{
    OptionDataClass data;
    data.Action = action;
    data.Mode = mode;
    return data;
}

// Note rows, one a day back from 20 June 2025; row i is titled "Row i".
QVariantList noteRows(int count)
{
    QVariantList rows;
    // Going back from 20 June, rows 0 to 19 fall in June, 20 to 50 in May, 51 to 80 in April and
    // 81 to 99 in March. A hundred rows therefore make four month groups.
    const QDateTime start(QDate(2025, 6, 20), QTime(10, 0));
    for (int i = 0; i < count; ++i)
        rows.append(QVariantMap { { "AttachmentType", "Note" },
            { "UNoteID", QString("N%1").arg(i) }, { "NoteTitle", QString("Row %1").arg(i) },
            { "CreatedDateTime", start.addDays(-i) }, { "Status", false } });
    return rows;
}

// Each test starts on a shown phone stage with a placeholder as the bottom screen, so that popping
// to the first screen has somewhere to land and a pushed search view makes the stack two deep.
class SearchResultsViewTest : public MainDbFixture
{
protected:
    void SetUp() override
    {
        MainDbFixture::SetUp();
        // The push helper finds the view by its name in the registry, so registration has to come
        // before any push.
        SearchResultsView::registerWithUi();
        // With this flag true the first-use hints stay away; the test about hints sets it to false
        // before it pushes the screen.
        model().coachSearch = true;
        model().isScreenLoading = false;
        model().bSyncRunning = false;
        model().deviceRes = "HIGH";
        const DeviceProfile p = DeviceProfile::byName("phone-high");
        stage = std::make_unique<Stage>(p);
        ResolutionManager resolution(p);
        stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
        stage->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
        // The bar has no parent, so the fixture owns it, while the model holds a plain pointer
        // through which the screen reads and writes the search text.
        bar = new SearchBar;
        model().ctrlSearch = bar;
    }

    void TearDown() override
    {
        // The stage goes before the bar, so that its screens are gone by the time the bar they use
        // is deleted.
        stage.reset();
        delete bar;
        // Objects released with deleteLater wait for an event loop to return, which does not
        // happen between tests. Sending the deferred deletes by hand destroys them here, before
        // the flags below are reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model().clearPopups();
        model().isScreenLoading = false;
        model().bSyncRunning = false;
        model().coachSearch = false;
        MainDbFixture::TearDown();
    }

    // Opens the screen as a caller would: the text travels in the Type field and the loading flag
    // is already up, to be cleared by the first answer or error. Returns null if the search view
    // is not the active screen afterwards.
    SearchResultsView *push(const QString &text)
    {
        OptionDataClass data;
        data.Type = text;
        model().isScreenLoading = true;
        stack()->pushScreen(UiRegistry::screen("SearchView"), QVariant::fromValue(data));
        listen(TovraEvent::TOVRA_EVENT);
        return view();
    }

    SearchResultsView *view() const
    {
        // The cast gives null when another kind of screen is on top, which is why several tests
        // assert on the result before using it.
        return qobject_cast<SearchResultsView *>(stack()->activeScreen());
    }
    ScreenStack *stack() const { return stage->screens(); }

    // Stands in for the searcher's reply. The mode carries the text the answer belongs to, or
    // "ColorSearch" for a colour search, and the title is built from it. Assigning the rows shares
    // the caller's list instead of copying it, which the tests about freeing depend on.
    static void answer(const QString &mode, const QVariantList &rows)
    {
        OptionDataClass data = message("SHOW_SEARCH_RESULTS", mode);
        data.resultArr = rows;
        send(data);
    }

    // Scrolls the list and each strip to their ends until every month row
    // and card is made; false when some never were.
    static bool makeAll(const SearchResultsView *v)
    {
        QScrollBar *down = v->dg()->verticalScrollBar();
        // Month rows come first because a strip can be scrolled only once its row exists. The
        // month groups give the number to wait for; after an empty answer both sizes are 0.
        if (!scrollUntil(down, [&] { return v->rows().size() == v->monthGroups().size(); }))
            return false;
        for (TagScrollRenderer *row : v->rows())
            if (!scrollUntil(stripBar(*row),
                    [&] { return QString::number(row->cards().size()) == row->countText(); }))
                return false;
        return true;
    }

    // The titles of every row on show, once all are made.
    static QStringList shownTitles(const SearchResultsView *v)
    {
        QStringList out;
        EXPECT_TRUE(makeAll(v));
        int cards = 0;
        for (TagScrollRenderer *row : v->rows())
            cards += int(row->cards().size());
        // The titles come from the grouped data, where element 1 of a group is its list of rows,
        // and not from the cards. Comparing the card total with the number of titles afterwards
        // ties the two together.
        for (const QVariant &group : v->monthGroups())
            for (const QVariant &r : group.toList().value(1).toList())
                out << r.toMap().value("NoteTitle").toString();
        EXPECT_EQ(cards, out.size());
        EXPECT_EQ(v->rows().size(), v->monthGroups().size());
        return out;
    }

    Popup *topPopup() const { return stage->popups()->topPopup(); }

    std::unique_ptr<Stage> stage;
    SearchBar *bar = nullptr;
};

TEST_F(SearchResultsViewTest, FirstSearchRunsForThePushedText)
{
    SearchResultsView *v = push("tea");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->lastQuery().text, "tea");
    // The counter goes up by one for each search begun, so 1 means that the push started exactly
    // one. No answer has been sent yet, hence the visible busy indicator.
    EXPECT_EQ(v->lastQuery().started, 1);
    EXPECT_TRUE(v->hgLoading()->isVisible());
    EXPECT_EQ(stage->screens()->activeScreenName(), "SearchView");
}

TEST_F(SearchResultsViewTest, AnswersOfNoneAHundredAndMore)
{
    struct Case
    {
        int delivered;
        QString title;
        int shown;
        bool advice;
        bool noResultsToast;
    };
    // The values sit on both sides of the limit: 100 is shown whole without advice, while 101 is
    // cut to 100 and brings up the advice. All cases run on the same view, so each answer also has
    // to replace the one before.
    const Case cases[] {
        { 0, "0 matches found for 'tea'", 0, false, true },
        { 1, "1 matches found for 'tea'", 1, false, false },
        { 100, "100 matches found for 'tea'", 100, false, false },
        { 101, "100 matches found for 'tea'", 100, true, false },
        { 250, "100 matches found for 'tea'", 100, true, false },
    };
    SearchResultsView *v = push("tea");
    ASSERT_NE(v, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.delivered);
        // Clears the recorded calls so that the toast from the empty answer is not counted again
        // for the next case.
        bridge.clearCalls();
        // The previous answer lowered this flag; raising it again makes the later check show that
        // this answer lowers it too.
        model().isScreenLoading = true;
        answer("tea", noteRows(c.delivered));
        EXPECT_EQ(v->topTitle()->text(), c.title);
        EXPECT_EQ(shownTitles(v).size(), c.shown);
        EXPECT_EQ(v->searchItems().size(), c.shown);
        EXPECT_EQ(toasts().contains("No results found..."), c.noResultsToast);
        EXPECT_FALSE(model().isScreenLoading);
        EXPECT_FALSE(v->hgLoading()->isVisible());
        EXPECT_EQ(bar->srchText->text(), "tea");
        auto *advice = qobject_cast<PlaceholderPopup *>(topPopup());
        // Compares presence both ways: the popup must be there past the limit and absent up to it.
        ASSERT_EQ(advice != nullptr, c.advice);
        if (advice) {
            EXPECT_EQ(advice->popupName(), "TakeMorePopup");
            const QVariantMap fields = advice->data().toMap();
            EXPECT_EQ(fields["btnType"], "OK");
            // The message gives the number delivered, not the number shown: 101 rows read
            // "Displaying 100 of 101".
            EXPECT_EQ(fields["labMessage"].toString(),
                QString("Displaying 100 of %1 matches found...\n\nTo get better and precise "
                        "search results, it is recommended that you give full required search "
                        "text or use the Search Filter. \nThis will enable you to get more "
                        "relevant results and strip off unwanted items from the result.. \n\n")
                    .arg(c.delivered));
            // Closed here so that the next case does not find this popup on top.
            advice->close();
        }
    }
}

TEST_F(SearchResultsViewTest, TheCutKeepsTheFirstDeliveredAndGroupsByMonth)
{
    // The limit is applied in the order of delivery, before any ordering by date. Sorting first
    // would put the January 2026 row at the head and push "Row 99" out instead.
    SearchResultsView *v = push("tea");
    QVariantList rows = noteRows(100);
    // Delivered last but the newest of all: it is the one dropped.
    QVariantMap newest = noteRows(1).first().toMap();
    newest["NoteTitle"] = "Newest";
    newest["CreatedDateTime"] = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
    rows.append(newest);
    answer("tea", rows);
    const QStringList shown = shownTitles(v);
    EXPECT_FALSE(shown.contains("Newest"));
    EXPECT_TRUE(shown.contains("Row 99"));
    ASSERT_FALSE(v->rows().isEmpty());
    // The hundred rows kept run from 20 June back to 13 March, so the newest month leads and March
    // closes the list.
    EXPECT_EQ(v->rows().first()->heading(), "June 2025");
    EXPECT_EQ(v->rows().last()->heading(), "March 2025");
}

// Note rows of `months` months back from June 2025, `perMonth` a month,
// newest first; their titles in that order.
QVariantList monthlyRows(const QString &word, int months, int perMonth, QStringList *titles)
{
    QVariantList rows;
    // Day 28 exists in every month, so stepping back by months never has to shorten the date.
    // Within a month each row is a minute older than the last, which keeps the order strictly
    // newest first.
    const QDateTime start(QDate(2025, 6, 28), QTime(10, 0));
    for (int m = 0; m < months; ++m)
        for (int i = 0; i < perMonth; ++i) {
            // The title holds the month step and the place within it, so "fig 2.0" is the newest
            // row of April. A wrong order or a row in the wrong month shows up in the comparison.
            const QString title = QString("%1 %2.%3").arg(word).arg(m).arg(i);
            rows.append(QVariantMap { { "AttachmentType", "Note" },
                { "UNoteID", QString("N%1.%2").arg(m).arg(i) }, { "NoteTitle", title },
                { "CreatedDateTime", start.addMonths(-m).addSecs(-60 * i) },
                { "Status", false } });
            *titles << title;
        }
    return rows;
}

// Joins the month and its full count, as in "June 2025 / 10", so one list comparison covers both.
QStringList rowHeadings(const SearchResultsView *v)
{
    QStringList out;
    for (TagScrollRenderer *row : v->rows())
        out << row->heading() + " / " + row->countText();
    return out;
}

// Reads the titles from the cards themselves, row by row, so it covers only what has been made and
// shows the order on screen.
QStringList madeTitles(const SearchResultsView *v)
{
    QStringList out;
    for (TagScrollRenderer *row : v->rows())
        out << cardTitles(*row);
    return out;
}

// A hundred rows over ten months: a few month rows and a few cards each are
// made at once, the rest as the user scrolls near an end, in order.
TEST_F(SearchResultsViewTest, AFullAnswerIsMadeAsTheListIsScrolledInOrder)
{
    SearchResultsView *v = push("fig");
    QStringList titles;
    answer("fig", monthlyRows("fig", 10, 10, &titles));
    turnLoop();
    const qsizetype made = v->rows().size();
    EXPECT_GT(made, 0);
    // Some rows but not all: the exact number is left open, while a screen that built everything
    // at once, or nothing, would fail.
    EXPECT_LT(made, 10);
    ASSERT_FALSE(v->rows().isEmpty());
    TagScrollRenderer *newest = v->rows().first();
    EXPECT_EQ(newest->heading(), "June 2025");
    EXPECT_EQ(newest->countText(), "10");
    EXPECT_GT(newest->cards().size(), 0);
    EXPECT_LT(newest->cards().size(), 10);
    // The data of all hundred matches is held from the start; only the widgets are made later.
    EXPECT_EQ(v->searchItems().size(), 100);
    EXPECT_EQ(v->topTitle()->text(), "100 matches found for 'fig'");

    ASSERT_TRUE(makeAll(v));
    EXPECT_EQ(rowHeadings(v).size(), 10);
    // Nine months back from June 2025 is September 2024, the tenth and oldest group.
    EXPECT_EQ(rowHeadings(v).last(), "September 2024 / 10");
    EXPECT_EQ(madeTitles(v), titles);
}

// A new answer while the old one is still being made: only its own rows.
TEST_F(SearchResultsViewTest, ASecondAnswerMidBuildShowsOnlyItsOwnRows)
{
    SearchResultsView *v = push("fig");
    QStringList figs;
    answer("fig", monthlyRows("fig", 10, 10, &figs));
    turnLoop();
    QScrollBar *down = v->dg()->verticalScrollBar();
    // Going to the end of the list asks for more month rows, so the second answer arrives while
    // the first is partly built.
    down->setValue(down->maximum());
    QCoreApplication::processEvents();

    QStringList pears;
    answer("pear", monthlyRows("pear", 3, 12, &pears));
    // Three months of twelve rows make 36. The headings and titles below would show any fig row
    // still added by the first answer's unfinished build.
    EXPECT_EQ(v->topTitle()->text(), "36 matches found for 'pear'");
    ASSERT_TRUE(makeAll(v));
    EXPECT_EQ(rowHeadings(v),
        (QStringList { "June 2025 / 12", "May 2025 / 12", "April 2025 / 12" }));
    EXPECT_EQ(madeTitles(v), pears);
}

// The match count and the Color and Filter buttons read at the size of their
// density class's texts, and at "LOW" the buttons are a finger's target, in
// either orientation.
TEST_F(SearchResultsViewTest, TheTopRowReadsAtItsClasssSizeAndItsButtonsAreFingerTargets)
{
    struct Case
    {
        const char *profile;
        int smallestText;
        int smallestTarget;
    };
    // A smallest target of 0 leaves the button size open, so finger-sized targets are asked for at
    // the low class alone.
    const Case cases[] = {
        { "phone-low", ReadableSize::LOW_TEXT_PX, ReadableSize::LOW_TARGET_PX },
        { "phone-high", 16, 0 },
        { "phone-very-high", 22, 0 },
        { "phone-very-very-high", 28, 0 },
    };
    for (const Case &c : cases) {
        for (const bool landscape : { false, true }) {
            SCOPED_TRACE(std::string(c.profile) + (landscape ? " landscape" : " portrait"));
            const DeviceProfile p = DeviceProfile::byName(c.profile);
            // Replaces the stage from set-up on the first pass; later passes find none, as each
            // one ends by destroying its own.
            stage = std::make_unique<Stage>(p);
            ResolutionManager resolution(p);
            if (landscape)
                stage->resize(p.size.height(), p.size.width());
            stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
            stage->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
            SearchResultsView *v = push("tea");
            answer("tea", noteRows(6));
            turnLoop();
            EXPECT_EQ(v->topTitle()->text(), "6 matches found for 'tea'");
            for (QWidget *w : std::initializer_list<QWidget *> {
                     v->topTitle(), v->btnSearchColor(), v->btnSearchSetting() }) {
                SCOPED_TRACE(w->objectName().toStdString());
                // QFontInfo gives the size of the font actually matched, whereas the font's own
                // pixel size is -1 when it was set in points.
                EXPECT_GE(QFontInfo(w->font()).pixelSize(), c.smallestText);
            }
            for (QPushButton *b : { v->btnSearchColor(), v->btnSearchSetting() }) {
                EXPECT_GE(b->width(), c.smallestTarget) << b->text().toStdString();
                EXPECT_GE(b->height(), c.smallestTarget) << b->text().toStdString();
            }
            LayoutCheck::Options options;
            options.smallestFontPixels = c.smallestText;
            options.smallestTargetPixels = c.smallestTarget;
            QStringList faults;
            // Problems are gathered as text so that one failure lists them all.
            for (const LayoutCheck::Problem &problem : LayoutCheck::check(v->topRow(), options))
                faults << problem.toString();
            EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
            stack()->popToFirstScreen();
            stage.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// The first-use hints read apart on every phone, upright and turned: no
// caption over another and no arrow through another mark's caption.
TEST_F(SearchResultsViewTest, HintCaptionsAndArrowsStayClearOnEveryProfile)
{
    for (const DeviceProfile &p : DeviceProfile::profiles()) {
        for (const Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
            SCOPED_TRACE(p.name.toStdString() + (o == Qt::Vertical ? " port" : " land"));
            stage.reset();
            stage = shownPhoneStage(p.name, QStringLiteral("Homescreen"), o);
            ASSERT_TRUE(stage);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
            // Must be false before the push for the hints to appear; set-up left it true.
            model().coachSearch = false;
            SearchResultsView *v = push("trip");
            answer("trip", noteRows(3));
            turnLoop();
            CoachOverlay *coach = v->coachOverlay();
            ASSERT_NE(coach, nullptr);
            // An empty list means that no caption or arrow clashes with another.
            EXPECT_EQ(coachClashes(coach), QStringList());
            stack()->popToFirstScreen();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(SearchResultsViewTest, ColourAnswersAndTheTitleOfTheAnswerOnShow)
{
    SearchResultsView *v = push("tea");
    OptionDataClass colour = message("SEARCH_COLOR", "NOTE_EDIT");
    // A colour search carries its choice as a list of colour and status pairs and empties the
    // search bar, since no text belongs to it.
    colour.resultArr = { QVariantMap { { "color", 14079702 }, { "status", true } } };
    send(colour);
    EXPECT_TRUE(v->isColorSearch());
    EXPECT_TRUE(v->lastQuery().color);
    EXPECT_EQ(bar->srchText->text(), "");
    answer("ColorSearch", {});
    EXPECT_EQ(v->topTitle()->text(), "0 matches found having selected color");
    EXPECT_EQ(bar->srchText->text(), "");

    // An answer to an earlier text search is shown under its own text.
    answer("coffee", noteRows(2));
    // The last query is still the colour search, so the title has to come from the answer's own
    // mode and not from the query.
    EXPECT_EQ(v->topTitle()->text(), "2 matches found for 'coffee'");
}

TEST_F(SearchResultsViewTest, RepeatRules)
{
    struct Case
    {
        const char *name;
        bool colourFirst;
        QString barText;
        QString refreshType;
        bool color;
        QString text;
    };
    // Saving the scopes searches for the bar's text, and repeats the colour search only when the
    // bar is empty. A refresh without a type repeats the last query and ignores the bar: after
    // "alpha" with "beta" in the bar, "alpha" runs again.
    const Case cases[] {
        { "scopes saved with a text in the bar", false, "beta", "SEARCH_OPTION_SAVED", false,
            "beta" },
        { "scopes saved after a colour search, bar empty", true, "", "SEARCH_OPTION_SAVED", true,
            "" },
        { "scopes saved after a colour search, text in the bar", true, "gamma",
            "SEARCH_OPTION_SAVED", false, "gamma" },
        { "an item deleted after a colour search", true, "beta", "", true, "" },
        { "an item deleted after a text search", false, "beta", "", false, "alpha" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new view, so no query carries over from the case before.
        stack()->popToFirstScreen();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SearchResultsView *v = push("alpha");
        ASSERT_NE(v, nullptr);
        if (c.colourFirst) {
            OptionDataClass colour = message("SEARCH_COLOR", "NOTE_EDIT");
            colour.resultArr = { QVariantMap { { "color", 58868 }, { "status", true } } };
            send(colour);
        }
        // Set after the colour search, which would otherwise empty the bar again.
        bar->srchText->setText(c.barText);
        // The count is 1 after the push and 2 after a colour search, so the check is on the
        // increase rather than a fixed number.
        const int before = v->lastQuery().started;
        OptionDataClass refresh = message("REFRESH_DATA", "ITEM_DELETED_UPDATED");
        refresh.Type = c.refreshType;
        send(refresh);
        EXPECT_EQ(v->lastQuery().started, before + 1);
        EXPECT_EQ(v->lastQuery().color, c.color);
        EXPECT_EQ(v->lastQuery().text, c.text);
        if (c.color) {
            // A repeated colour search must carry its colours along, not just the colour flag.
            EXPECT_EQ(v->lastQuery().colors.first().toMap()["color"].toInt(), 58868);
        }
    }
}

TEST_F(SearchResultsViewTest, TextSearchIsKeptForTheRebuiltScreen)
{
    SearchResultsView *v = push("alpha");
    OptionDataClass search = message("SEARCH_TEXT", "NOTE_EDIT");
    // The spaces are trimmed for the query, while the bar keeps the text as it was typed.
    search.Type = " beta ";
    send(search);
    EXPECT_EQ(v->lastQuery().text, "beta");
    EXPECT_EQ(bar->srchText->text(), " beta ");
    OptionDataClass colour = message("SEARCH_COLOR", "NOTE_EDIT");
    send(colour);

    stack()->pushScreen([] { return new PlaceholderScreen("CreateNoteView"); });
    // Returning to the search screen builds a new view, so the old pointer must not be used from
    // here on. The new view starts from the last text search, although a colour search ran after
    // it.
    stack()->popScreen();
    SearchResultsView *rebuilt = view();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, v);
    EXPECT_FALSE(rebuilt->lastQuery().color);
    EXPECT_EQ(rebuilt->lastQuery().text, "beta");
}

TEST_F(SearchResultsViewTest, DeleteConfirmations)
{
    const QString name25 = QString(25, QChar('c'));
    const QString name30 = QString(30, QChar('d'));
    struct Case
    {
        QString mode;
        QString comment;
        QString file;
        QString head;
        QString message;
        QString itemType;
        QString fileName;
    };
    // A name of 25 characters is shown whole and a longer one is cut to 25 with dots added. An
    // empty comment gives way to the file name, and "th_p2.jpg" loses its prefix to become
    // "p2.jpg". Weblinks take their heading from the file name field but pass no file on, and
    // clues and quick texts show no name at all.
    const Case cases[] {
        { "PICTURE", name25, "p1.jpg", "Delete Picture : " + name25,
            "Are you sure you want to delete the picture ? ", "PICTURE", "p1.jpg" },
        { "PICTURE", name25 + "x", "p1.jpg", "Delete Picture : " + name25 + "...",
            "Are you sure you want to delete the picture ? ", "PICTURE", "p1.jpg" },
        { "PICTURE", name30, "th_p2.jpg", "Delete Picture : " + name30.left(25) + "...",
            "Are you sure you want to delete the picture ? ", "PICTURE", "p2.jpg" },
        { "VOICE", "", "clip.m4a", "Delete Audio : clip.m4a",
            "Are you sure you want to delete the audio ? ", "AUDIO", "clip.m4a" },
        { "VIDEO", "Trip", "v.mp4", "Delete Video : Trip",
            "Are you sure you want to delete the video ? ", "VIDEO", "v.mp4" },
        { "FILE", "", "report.pdf", "Delete File : report.pdf",
            "Are you sure you want to delete the file ? ", "FILE", "report.pdf" },
        { "Weblink", "comment", name25 + "xy", "Delete Weblink : " + name25 + "...",
            "Are you sure you want to delete the weblink ? ", "WEBLINK", "" },
        { "RECOMMENDATION", "", "", "Delete Clue", "Are you sure you want to delete this Clue ? ",
            "RECOMMENDATION", "" },
        { "QuickNote", "some text", "", "Delete Quick Text",
            "Are you sure you want to delete this quicktext ? ", "QuickNote", "" },
    };
    push("tea");
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.mode + " " + c.comment));
        // Clues are deleted through an action of their own; the other kinds share one and differ
        // by mode.
        OptionDataClass request = message(
            c.mode == "RECOMMENDATION" ? "DELETE_RECOMMENDATION" : "DELETE_ATTACHMENT_ITEM",
            c.mode);
        request.selContextID = "A-" + c.mode;
        request.isSynced = 1;
        request.EvtRemName = c.comment;
        request.FileName = c.file;
        send(request);
        auto *alert = qobject_cast<AlertPopup *>(topPopup());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->labHead()->text(), c.head);
        EXPECT_EQ(alert->labMessage()->text(), c.message);
        EXPECT_EQ(alert->itemType, c.itemType);
        EXPECT_EQ(alert->itemID, "A-" + c.mode);
        EXPECT_EQ(alert->isSynced, 1);
        EXPECT_EQ(alert->fileName, c.fileName);
        alert->close();
        // Destroys the closed alert before the next case looks for the popup on top.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A stored name that climbs out of the media folder opens nothing.
    OptionDataClass unsafe = message("DELETE_ATTACHMENT_ITEM", "PICTURE");
    unsafe.FileName = "../secret.jpg";
    send(unsafe);
    EXPECT_EQ(topPopup(), nullptr);
}

TEST_F(SearchResultsViewTest, ACoveredScreenOpensNoDeleteDialog)
{
    push("tea");
    stack()->pushScreen([] { return new PlaceholderScreen("ShowAllView"); });
    OptionDataClass request = message("DELETE_ATTACHMENT_ITEM", "PICTURE");
    // The same kind of request opens a dialog when the search screen is active, so the missing
    // popup here comes from the screen on top.
    request.FileName = "p1.jpg";
    send(request);
    EXPECT_EQ(topPopup(), nullptr);
}

// The screen keeps the rows it shows and no more: the rest of a large
// answer is the searcher's to free (off this thread), not this screen's at
// its next message.
TEST_F(SearchResultsViewTest, AnAnswerPastTheHundredShownIsNotKept)
{
    SearchResultsView *v = push("tea");
    QVariantList rows = noteRows(250);
    answer("tea", rows);
    EXPECT_EQ(v->searchItems().size(), 100);
    // The fixture records each message and with it a reference to the rows, which has to go before
    // the list can count as unshared.
    answers.clear(); // the test's own record of the bus
    // A list is detached when nobody else refers to its data. Had the screen kept the delivered
    // list of 250 and not just its first hundred, this would be false.
    EXPECT_TRUE(rows.isDetached());
    // A further message must not make the screen take hold of the large list again.
    send(message("SEARCH_OPTION_SAVED"));
    answers.clear();
    EXPECT_TRUE(rows.isDetached());
}

// Notes the thread that drops the last reference to it.
struct FreedOn
{
    std::atomic<QThread *> *thread;
    ~FreedOn() { thread->store(QThread::currentThread()); }
};

// The rows an answer brings were made on the connection's worker; the
// screen holds the last references to the ones it shows, and freeing those
// on this thread held it for tens of milliseconds at 100,000 notes.
TEST_F(SearchResultsViewTest, TheAnswerOnShowIsFreedOffThisThreadWhenAnotherComes)
{
    // Covers an empty answer, a short one and one that is cut, since each has to release the old
    // rows in the same way.
    for (const int next : { 0, 2, 150 }) {
        SCOPED_TRACE(next);
        SearchResultsView *v = push("tea");
        std::atomic<QThread *> freedOn { nullptr };
        {
            QVariantList rows = noteRows(3);
            QVariantMap row = rows.at(1).toMap();
            // The shared pointer lets the row be copied freely while the probe is destroyed once,
            // with the last copy. It is built in place, so no temporary writes the thread too
            // early.
            row.insert("Probe", QVariant::fromValue(std::make_shared<FreedOn>(&freedOn)));
            rows[1] = row;
            answer("tea", rows);
        }
        ASSERT_EQ(v->searchItems().size(), 3);
        ASSERT_TRUE(makeAll(v));
        // The record still holds the first answer and would keep the probe alive.
        answers.clear(); // the test's own record of the bus
        answer("tea", noteRows(next));
        answers.clear();
        // The release happens on another thread at its own pace, so the test waits up to five
        // seconds for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return freedOn.load() != nullptr; }, 5000));
        EXPECT_NE(freedOn.load(), QThread::currentThread());
        // The answer of 150 rows brings up the advice popup, which would otherwise remain for the
        // next round.
        model().clearPopups();
        stack()->popScreen();
    }
}

TEST_F(SearchResultsViewTest, AFailedSearchKeepsWhatWasShownAndStopsWaiting)
{
    SearchResultsView *v = push("tea");
    ErrorDataClass error;
    error.strErrorMsg = "disk I/O error";
    // Before any answer: the busy indicator goes and the back key works again.
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, error);
    EXPECT_FALSE(v->hgLoading()->isVisible());
    EXPECT_FALSE(model().isScreenLoading);
    auto *dialog = qobject_cast<ErrorPopup *>(topPopup());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->errorMessage(), "disk I/O error");
    dialog->close();

    answer("tea", noteRows(3));
    OptionDataClass search = message("SEARCH_TEXT", "NOTE_EDIT");
    search.Type = "coffee";
    // Starts a new search over the answer on show; its failure must leave the title and the three
    // rows of "tea" in place.
    send(search);
    model().isScreenLoading = true;
    TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, error);
    EXPECT_EQ(v->topTitle()->text(), "3 matches found for 'tea'");
    EXPECT_EQ(shownTitles(v).size(), 3);
    EXPECT_FALSE(model().isScreenLoading);
}

TEST_F(SearchResultsViewTest, PushedTextsNavigateEvenDuringASync)
{
    model().bSyncRunning = true;
    push("tea");
    const int length = stack()->length();
    bridge.notify("GCM", "RETRIEVE_NOTE", "GROUP_MESSAGE^42");
    EXPECT_EQ(stack()->activeScreenName(), "SearchView");
    EXPECT_EQ(stack()->length(), length);

    // The parts are divided by "^": the kind, then the contact's address, then the name. They
    // reach the chat screen as its Type and Action.
    bridge.notify("GCM", "RETRIEVE_NOTE", "CONTACT_REQUEST_ACCEPTED^ann@example.com^Ann");
    EXPECT_EQ(stack()->activeScreenName(), "UserChatView");
    // The length is unchanged although another screen is active, so the chat takes the place of
    // the search screen and does not cover it.
    EXPECT_EQ(stack()->length(), length);
    const auto chat = stack()->activeScreen()->data().value<OptionDataClass>();
    EXPECT_EQ(chat.Type, "ann@example.com");
    EXPECT_EQ(chat.Action, "Ann");
}

TEST_F(SearchResultsViewTest, SharedNoteWhileMergingOnlyToasts)
{
    push("tea");
    model().isMergingShareDB = true;
    bridge.notify("GCM", "RETRIEVE_NOTE", "RETRIEVE_SHARED_NOTE^x");
    // Lowered before the checks, because tear-down does not reset this flag and later tests would
    // inherit it.
    model().isMergingShareDB = false;
    EXPECT_EQ(stack()->activeScreenName(), "SearchView");
    EXPECT_TRUE(toasts().contains("Another shared note retrieval in process.. "));
}

TEST_F(SearchResultsViewTest, NotebookCardOpensItsNotesFromTheFirstScreen)
{
    push("tea");
    OptionDataClass open = message("OPEN", "SHOW_NOTEBOOKS_CONTENT");
    open.selContextID = "NB-1";
    open.selContextName = "Travel";
    send(open);
    // Two screens mean that the search view was taken off and the notebook's screen put directly
    // on the first one.
    EXPECT_EQ(stack()->length(), 2);
    EXPECT_EQ(stack()->activeScreenName(), "ShowAllView");
    EXPECT_TRUE(model().isScreenLoading);
    const auto data = stack()->activeScreen()->data().value<OptionDataClass>();
    EXPECT_EQ(data.Mode, "SHOW_NOTEBOOKS_CONTENT");
    EXPECT_EQ(data.selContextID, "NB-1");
    EXPECT_EQ(data.selContextName, "Travel");
}

} // namespace
