/*
 * Opens the search scope and search colour pop-ups on a phone stage, clicks their rows, swatches
 * and buttons, and checks the toasts, the bus answers and the pop-up stack that follow. The scope
 * pop-up takes its ticks from the search flags in the shared AppModel, so the fixture resets those
 * flags before and after a test. The colour pop-up builds its swatches when a counts answer
 * arrives on the event bus. The fixture replaces the request for those counts with an empty
 * function, so a test sends the answer itself through counts() or puts the real request back
 * before opening.
 */
#include "com/components/controls/checkBoxOptionRenderer.h"
#include "com/components/popups/search/SearchColorPopup.h"
#include "com/components/popups/search/SearchOptionsPopup.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "support/MainDbFixture.h"
#include "support/WarningLog.h"
#include "ui/ListRenderer.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

AppModel &model()
{
    return AppModel::getInstance();
}

// Pointers to members, so that setFlags can write the flags in one loop. A search flag left out of
// this array would keep its value from one test to the next, because AppModel is a singleton.
bool AppModel::*const kFlags[] = { &AppModel::srchAll, &AppModel::srchNotebook, &AppModel::srchNote,
    &AppModel::srchContext, &AppModel::srchQuickText, &AppModel::srchEvent, &AppModel::srchReminder,
    &AppModel::srchTodo, &AppModel::srchRecommendation, &AppModel::srchFile, &AppModel::srchPicture,
    &AppModel::srchAudio, &AppModel::srchVideo, &AppModel::srchWeblink };

class SearchPopupsTest : public MainDbFixture
{
protected:
    void SetUp() override
    {
        MainDbFixture::SetUp();
        // The tests answer the colour counts themselves.
        savedCountsRequest = SearchColorPopup::countsRequest();
        // countsRequest() hands out a reference, so this assignment replaces the function for the
        // whole process. It has to happen before a colour pop-up opens, and TearDown has to undo
        // it.
        SearchColorPopup::countsRequest() = [] {};
        setFlags(false);
        model().gcmRegisteredEmailID.clear();
        const DeviceProfile p = DeviceProfile::byName("phone-high");
        stage = std::make_unique<Stage>(p);
        ResolutionManager resolution(p);
        stage->screens()->pushScreen([] { return new PlaceholderScreen("SearchView"); });
        stage->show();
        // A fatal failure here skips the test body, while TearDown still runs, so the saved
        // request is put back in that case too.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    void TearDown() override
    {
        // The stage goes first and its deferred deletions are run at once, so no widget is left
        // over when the model's stack is emptied and the base fixture shuts down.
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        model().clearPopups();
        setFlags(false);
        model().gcmRegisteredEmailID.clear();
        SearchColorPopup::countsRequest() = savedCountsRequest;
        MainDbFixture::TearDown();
    }

    std::function<void()> savedCountsRequest;

    static void setFlags(bool on)
    {
        for (bool AppModel::*flag : kFlags)
            model().*flag = on;
    }

    // Two turns of the event loop let the creation steps finish, which the tests rely on when they
    // read rows and buttons straight away. The caller gets a plain pointer that it does not own:
    // after a close it may dangle, so tests that look at the pop-up later hold a QPointer.
    template <typename P> P *open()
    {
        auto *popup = new P;
        popup->open(stage->screens()->activeScreen(), true);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(popup->isCreationComplete());
        return popup;
    }

    static QStringList names(const CheckBoxOptionList &options)
    {
        QStringList out;
        for (const CheckBoxOption &o : options)
            out << o.OptionName;
        return out;
    }
    static QList<bool> ticks(const CheckBoxOptionList &options)
    {
        QList<bool> out;
        for (const CheckBoxOption &o : options)
            out << o.Status;
        return out;
    }

    // Clicks the row near its left edge, at half its height. The assertion leaves just this helper
    // when there is no renderer at the index; the calling test goes on.
    void tapRow(SearchOptionsPopup *popup, int index)
    {
        ListItemRenderer *row = popup->list()->rendererAt(index);
        ASSERT_NE(row, nullptr) << index;
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
    }

    // The listeners have run by the time this returns, so a test can check the swatches on the
    // next line. The action is a parameter because a different one still updates the counts but
    // builds no swatches.
    void counts(const QVariantList &rows, const QString &action = "SET_COLOR_COUNT")
    {
        OptionDataClass data;
        data.Action = action;
        data.Mode = "SEARCH_COLOR";
        data.resultArr = rows;
        TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, data);
    }

    static QVariantMap counted(int color, int count)
    {
        return { { "color", color }, { "count", count }, { "status", false } };
    }

    std::unique_ptr<Stage> stage;
};

TEST_F(SearchPopupsTest, ScopeRowsFollowTheFlagsAndTheSignIn)
{
    const QStringList all { "Search All", "Notebook", "Note", "Contact", "Quick Text", "Event",
        "Reminder", "Todo List", "Clue", "File", "Picture", "Audio", "Video", "Weblink" };
    struct Case
    {
        const char *email;
        QStringList shown;
    };
    // Signed out, the "Contact" row is missing, which leaves 13 of the 14 rows. The other tests of
    // the scope pop-up run with the address cleared, so their row indexes and sizes refer to those
    // 13.
    QStringList signedOut = all;
    signedOut.removeAll("Contact");
    const Case cases[] { { "ann@example.com", all }, { "", signedOut } };
    for (const Case &c : cases) {
        model().gcmRegisteredEmailID = c.email;
        model().srchNote = true;
        // Set in both rounds. When signed out, no row shows this flag, and the loop below looks at
        // the rows that are shown.
        model().srchContext = true;
        model().srchWeblink = true;
        auto *popup = open<SearchOptionsPopup>();
        EXPECT_EQ(names(popup->options()), c.shown) << c.email;
        EXPECT_EQ(model().topPopupName(), "SearchOptionsPopup");
        for (const CheckBoxOption &o : popup->options())
            EXPECT_EQ(o.Status,
                o.OptionName == "Note" || o.OptionName == "Contact" || o.OptionName == "Weblink")
                << qPrintable(o.OptionName);
        popup->close();
        QCoreApplication::processEvents();
        EXPECT_FALSE(model().hasPopups());
    }
}

TEST_F(SearchPopupsTest, SearchAllFollowsTheOtherRows)
{
    // Every row but "Notebook" ticked: ticking it completes the set.
    setFlags(true);
    model().srchAll = false;
    model().srchNotebook = false;
    auto *popup = open<SearchOptionsPopup>();
    // Row 1 is "Notebook". Ticking it makes the set complete, so row 0, "Search All", turns on
    // without being tapped; unticking it turns row 0 off again.
    tapRow(popup, 1);
    EXPECT_TRUE(popup->options().at(0).Status);
    tapRow(popup, 1);
    EXPECT_FALSE(popup->options().at(0).Status);
    EXPECT_FALSE(popup->options().at(1).Status);

    tapRow(popup, 0);
    EXPECT_EQ(ticks(popup->options()), QList<bool>(13, true));
    tapRow(popup, 0);
    EXPECT_EQ(ticks(popup->options()), QList<bool>(13, false));
}

TEST_F(SearchPopupsTest, SavingNothingIsRefusedAndCancelKeepsTheFlags)
{
    model().srchNote = true;
    auto *popup = open<SearchOptionsPopup>();
    // The first tap on "Search All" ticks the whole list and the second clears it. That also
    // removes the "Note" tick that came from the model, so nothing is left to save.
    tapRow(popup, 0);
    tapRow(popup, 0);
    popup->buttons().at(0)->click();
    EXPECT_TRUE(toasts().contains("Please select atleast one of the items..."));
    EXPECT_TRUE(popup->isOpen());
    EXPECT_EQ(model().topPopupName(), "SearchOptionsPopup");

    popup->buttons().at(1)->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(model().hasPopups());
    // Cancel drops the edits: the "Note" row was unticked in the pop-up, yet its flag is still
    // true, and the pop-up opened next shows row 2 ticked again.
    EXPECT_TRUE(model().srchNote);
    EXPECT_FALSE(model().srchAll);
    auto *again = open<SearchOptionsPopup>();
    EXPECT_TRUE(again->options().at(2).Status);
    EXPECT_FALSE(again->options().at(0).Status);
}

TEST_F(SearchPopupsTest, SaveClosesAndLeavesTheStack)
{
    model().srchNote = true;
    auto *popup = open<SearchOptionsPopup>();
    // Saving closes the pop-up, and the deferred deletions run below may destroy it. The QPointer
    // turns null then, where the plain pointer would dangle.
    const QPointer<SearchOptionsPopup> alive(popup);
    popup->buttons().at(0)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive && alive->isOpen());
    EXPECT_FALSE(model().hasPopups());
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(SearchPopupsTest, SwatchesWaitForTheCountsAndOnlyCountedColoursChoose)
{
    auto *popup = open<SearchColorPopup>();
    EXPECT_TRUE(popup->swatches().isEmpty());
    EXPECT_EQ(model().topPopupName(), "SearchColorPopup");
    // Not a counts answer: the counts are taken, the grid stays empty.
    counts({ counted(16775884, 4) }, "OTHER");
    EXPECT_TRUE(popup->swatches().isEmpty());
    EXPECT_EQ(popup->colorEntries().at(2).toMap()["count"].toInt(), 4);

    // A colour in no entry shows nowhere; the first row of a colour counts.
    counts({ counted(14079702, 7), counted(14079702, 9), counted(123, 5) });
    // The grid holds twelve swatches whatever the answer contains. Colour 14079702 comes twice and
    // the first row wins, giving 7 and not 9; colour 123 belongs to no entry and adds nothing.
    // Swatch 2 is absent from this answer and keeps the 4 from the earlier one.
    ASSERT_EQ(popup->swatches().size(), 12);
    EXPECT_EQ(popup->swatches().at(0)->countLabel()->text(), "7");
    EXPECT_EQ(popup->swatches().at(2)->countLabel()->text(), "4");
    EXPECT_EQ(popup->swatches().at(5)->countLabel()->text(), "0");

    auto *grey = popup->swatches().at(0);
    auto *blue = popup->swatches().at(5);
    // This swatch has a count of 0, so the click does not choose it and its ring stays plain.
    QTest::mouseClick(blue, Qt::LeftButton);
    EXPECT_EQ(blue->ringColor(), SearchColorPopupInnerClass0::PLAIN_RING);
    QTest::mouseClick(grey, Qt::LeftButton);
    EXPECT_EQ(grey->ringColor(), SearchColorPopupInnerClass0::CHOSEN_RING);
    QTest::mouseClick(grey, Qt::LeftButton);
    EXPECT_EQ(grey->ringColor(), SearchColorPopupInnerClass0::PLAIN_RING);
    // The second click on the grey swatch took the choice back, so the search is refused and the
    // pop-up stays open.
    popup->buttons().at(0)->click();
    EXPECT_TRUE(toasts().contains("Please select a color to search note..."));
    EXPECT_TRUE(popup->isOpen());

    QTest::mouseClick(grey, Qt::LeftButton);
    QTest::mouseClick(popup->swatches().at(2), Qt::LeftButton);
    // Emptied so that the single answer expected below can come from this click alone.
    answers.clear();
    popup->buttons().at(0)->click();
    const auto sent = answersFor("NOTE_EDIT", "SEARCH_COLOR");
    ASSERT_EQ(sent.size(), 1);
    const QVariantList entries = sent.first().data.resultArr;
    // The answer carries the twelve entries, not just the chosen ones; a receiver tells the chosen
    // colours by their "status".
    ASSERT_EQ(entries.size(), 12);
    QList<int> chosen;
    for (const QVariant &e : entries)
        if (e.toMap()["status"].toBool())
            chosen << e.toMap()["color"].toInt();
    EXPECT_EQ(chosen, (QList<int> { 14079702, 16775884 }));
    EXPECT_EQ(entries.at(0).toMap()["count"].toInt(), 7);
    EXPECT_EQ(entries.at(11).toMap()["colorID"].toInt(), 12);
    EXPECT_FALSE(popup->isOpen());
    EXPECT_FALSE(model().hasPopups());
}

TEST_F(SearchPopupsTest, TheCountsComeFromTheStoredNotes)
{
    exec("DELETE FROM Notes");
    // Three notes of one colour, one of them marked deleted, so the expected count is 2.
    for (const auto &[id, deleted] : { std::pair { "a", 0 }, { "b", 0 }, { "gone", 1 } })
        exec("INSERT INTO Notes (UNoteID, NoteTitle, ColorCode, isDeleted, CreatedDateTime, "
             "LastModifiedDateTime) VALUES (?, 'Note', 14079702, ?, '2025-01-01 10:00:00.000', "
             "'2025-01-01 10:00:00.000')",
            { QString::fromLatin1(id), deleted });
    // Has to be back before the pop-up opens. With the empty function in place no counts would
    // arrive and the grid would stay empty.
    SearchColorPopup::countsRequest() = savedCountsRequest;
    auto *popup = open<SearchColorPopup>();
    settle();
    ASSERT_EQ(popup->swatches().size(), 12);
    EXPECT_EQ(popup->swatches().at(0)->countLabel()->text(), "2");
    EXPECT_EQ(popup->swatches().at(1)->countLabel()->text(), "0");
}

TEST_F(SearchPopupsTest, NoNotesGiveTwelveEmptySwatchesAndNoSearch)
{
    auto *popup = open<SearchColorPopup>();
    // An answer without rows still builds the grid, with a count of 0 on the swatches.
    counts({});
    ASSERT_EQ(popup->swatches().size(), 12);
    for (auto *swatch : popup->swatches()) {
        EXPECT_EQ(swatch->countLabel()->text(), "0");
        QTest::mouseClick(swatch, Qt::LeftButton);
        EXPECT_FALSE(swatch->isChosen());
    }
    answers.clear();
    popup->buttons().at(0)->click();
    EXPECT_TRUE(toasts().contains("Please select a color to search note..."));
    EXPECT_TRUE(answersFor("", "SEARCH_COLOR").isEmpty());
    EXPECT_TRUE(popup->isOpen());

    // Closed, it no longer hears the counts.
    popup->buttons().at(1)->click();
    QCoreApplication::processEvents();
    // This asks about the whole bus, not about one listener, so it holds as long as nothing else
    // in the test listens for the event.
    EXPECT_FALSE(TovraEvent::getInstance().hasEventListener(TovraEvent::TIME_EVENT));
}

// The pop-up fades as a whole when a tap outside closes it; the faint counts
// of the empty colours must not fade on their own inside it, which Qt cannot
// paint (the swatches would vanish for the fade, with warnings).
TEST_F(SearchPopupsTest, TheFadeOutPaintsTheCountsCleanly)
{
    // A closed pop-up deletes itself, possibly within the wait.
    const QPointer<SearchColorPopup> popup = open<SearchColorPopup>();
    counts({ counted(14079702, 3) });
    ASSERT_EQ(popup->swatches().size(), 12);
    stage->repaint();
    // Created after the first full repaint, so the warnings checked below belong to the fade.
    WarningLog warnings;
    popup->fadeOut();
    ASSERT_NE(popup->fadeAnimation(), nullptr);
    // The pointer is tested before each use because the pop-up can delete itself during the wait
    // at the end of a round.
    while (popup && popup->isOpen()
        && popup->fadeAnimation()->state() == QAbstractAnimation::Running) {
        stage->repaint();
        QTest::qWait(20);
    }
    EXPECT_TRUE(warnings.containing("Painter").isEmpty())
        << warnings.lines.join('\n').toStdString();
    EXPECT_TRUE(!popup || !popup->isOpen());
}

} // namespace
