/*
 * Drives the tag and clue screen inside a real Stage and checks what it shows, asks for and opens.
 * Each test fills the Tag table, opens the screen on top of a home placeholder and waits for the
 * tag answer. It then acts through chip taps, button handlers or broadcast messages. Item queries
 * go to recording hooks that never answer, so a test that needs items broadcasts the answer
 * itself. The application model and the hooks are shared by the whole process, so the fixture sets
 * them before each test and puts several back afterwards.
 */
#include "com/views/ContextClueView.h"

#include "com/components/controls/BusyIndicator.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/popups/context/TagsDeletePopup.h"
#include "com/components/renderers/TagScrollRenderer.h"
#include "com/model/ResolutionManager.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "support/CoachRings.h"
#include "support/CutParts.h"
#include "support/FingerTarget.h"
#include "support/MainDbFixture.h"
#include "support/Touch.h"
#include "ui/ListRenderer.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace {

// Fills in only the two fields the screen routes on; everything else keeps its default until the
// caller sets it, such as Option for a filter or resultArr for an item answer.
OptionDataClass message(const QString &action, const QString &mode)
{
    OptionDataClass data;
    data.Action = action;
    data.Mode = mode;
    return data;
}

// Callers check labels and popups straight after this returns, so they count on the screen
// handling the broadcast before it comes back.
void send(const OptionDataClass &data)
{
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

// Puts the chip order and the selection into one comparable list: a row whose Status is true gets
// a star, so "beach*" means beach is selected.
QStringList chipNames(const ContextClueView &view)
{
    QStringList out;
    for (const QVariant &r : view.clueList()->rows())
        out << r.toMap()["TagName"].toString() + (r.toMap()["Status"].toBool() ? "*" : "");
    return out;
}

class ContextClueViewTest : public MainDbFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so all that this class adds lives
        // within it.
        MainDbFixture::SetUp();
        ContextClueView::registerWithUi();
        // The hint test turns this off to get the coach overlay; the other tests leave it on.
        model.coachClue = true;
        model.clearPopups();
        model.bWIFIConnected = true;
        model.bSyncRunning = false;
        // Titles, chip lists and the first selection are checked exactly, so a test may start only
        // with the tags it adds itself.
        exec("DELETE FROM Tag");
        // The hooks are static and the recorders capture this fixture, so TearDown has to reset
        // them before the fixture is gone. A query for tag T2 is logged as "related:T2:All", one
        // for a word as "word:beach:All".
        auto &q = ClueTagListRenderer::queries();
        q.relatedItems
            = [this](const QString &id, const QString &f) { queries << "related:" + id + ":" + f; };
        q.wordItems
            = [this](const QString &w, const QString &f) { queries << "word:" + w + ":" + f; };
        useStage("phone-high");
    }

    // A stage of the profile's size and density class on the home screen.
    void useStage(const char *profile)
    {
        // Can be called again within a test. The new Stage is built before the assignment releases
        // the former one, so a caller that needs the old one gone first must reset it. Screens
        // opened on the former stage must not be used afterwards.
        const DeviceProfile p = DeviceProfile::byName(profile);
        stage = std::make_unique<Stage>(p);
        PopupStackBinding::bind(*stage);
        // Nothing reads this object later; it is built for what its constructor does with the
        // profile, ahead of the first screen.
        ResolutionManager resolution(p);
        // Gives Back a screen to return to, and counts as one entry when a test checks the length
        // of the stack.
        stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
        stage->show();
        // A failed ASSERT returns only from this function, not from the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.get()));
    }

    void TearDown() override
    {
        // The window goes first, while the hooks and the database fixture still exist. Objects
        // released with deleteLater wait for an event loop, so they are flushed by hand before the
        // hooks are reset.
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ClueTagListRenderer::resetQueries();
        model.clearPopups();
        // These flags live in the singleton and would otherwise carry over into the next test.
        model.bSyncRunning = false;
        model.isCluePopOpen = false;
        MainDbFixture::TearDown();
    }

    // Every tag gets the same creation time, so the order the tests expect can come from the names
    // but not from the time of adding.
    void addTag(const QString &id, const QString &name)
    {
        exec("INSERT INTO Tag (UTagID, TagName, ContextualTrait, isSynced, isDeleted, "
             "CreatedDateTime) VALUES (?, ?, 1, 0, 0, '2025-01-01 10:00:00.000')",
            { id, name });
    }

    // Pushes the screen and waits for its tags.
    ContextClueView *open(const QString &mode = "SHOW_ALL_TAG")
    {
        OptionDataClass data;
        data.Mode = mode;
        // Drops answers from an earlier load, so that the wait below cannot be met by an old
        // GET_CONTEXTS_TAG.
        answers.clear();
        stage->screens()->pushScreen(
            UiRegistry::screen("ContextClueView"), QVariant::fromValue(data));
        listen(TovraEvent::TOVRA_EVENT);
        auto *view = qobject_cast<ContextClueView *>(stage->screens()->activeScreen());
        // ASSERT macros need a void function, so this one only records the failure and may return
        // null; callers check the pointer themselves before using it.
        EXPECT_TRUE(view);
        EXPECT_TRUE(waitFor("GET_CONTEXTS_TAG").has_value());
        return view;
    }

    AppModel &model = AppModel::getInstance();
    // Owns the window with its screens; a pointer returned by open() is good only until this is
    // reset or replaced.
    std::unique_ptr<Stage> stage;
    // Item queries in the order they were made. Tests clear it just before the step they examine.
    QStringList queries;
};

// The first-use hints read apart on every phone, upright and turned: no
// caption over another or over the picture's own drawing, no arrow through
// either.
TEST_F(ContextClueViewTest, HintCaptionsAndArrowsStayClearOnEveryProfile)
{
    // Added once for all passes, since replacing the stage leaves the database alone.
    addTag("T1", "beach");
    for (const DeviceProfile &p : DeviceProfile::profiles()) {
        for (const Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
            SCOPED_TRACE(p.name.toStdString() + (o == Qt::Vertical ? " port" : " land"));
            useStage(p.name.toUtf8().constData());
            stage->setOrientation(o);
            // Set again on every pass, so each opening starts with the hint not yet seen.
            model.coachClue = false;
            ContextClueView *view = open();
            ASSERT_NE(view, nullptr);
            // Lets pending layout work finish, because the check below compares positions.
            QCoreApplication::processEvents();
            CoachOverlay *coach = view->coachOverlay();
            ASSERT_NE(coach, nullptr);
            EXPECT_EQ(coachClashes(coach), QStringList());
            // Removes this pass's window and its deferred objects before the next one is built.
            // TearDown's own reset then finds an empty pointer, which is harmless.
            stage.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// The chips keep their own widths: on the smallest phone upright eight tags
// run past the screen's edge. That end is marked as going on until the row is
// scrolled to it, and a tap on the mark still reaches the chip below it.
TEST_F(ContextClueViewTest, TheChipRowMarksTheEndItCutsUntilThatEndIsReached)
{
    // Gives the ids T1 to T8. The names are already in alphabetical order, so the last chip is
    // "work".
    int n = 0;
    for (const char *name :
        { "beach", "birthday", "garden", "meeting", "monday", "recipes", "travel", "work" })
        addTag(QStringLiteral("T%1").arg(++n), QString::fromLatin1(name));
    struct Case
    {
        const char *profile;
        Qt::Orientation orientation;
        bool cut;
    };
    for (const Case &c :
        { Case { "phone-low", Qt::Vertical, true }, Case { "phone-low", Qt::Horizontal, false },
            Case { "phone-very-very-high", Qt::Vertical, false } }) {
        SCOPED_TRACE(std::string(c.profile) + (c.orientation == Qt::Vertical ? "" : " turned"));
        useStage(c.profile);
        stage->setOrientation(c.orientation);
        ContextClueView *view = open();
        ASSERT_TRUE(view);
        QCoreApplication::processEvents();
        QScrollArea *row = view->chipScroll();
        const QWidget *viewport = row->viewport();
        const ClueTagListRenderer *last = view->clueList()->chips().last();
        // The mapped point lies just past the chip's right edge. A chip ending flush with the
        // viewport gives x equal to the width and counts as fitting; one pixel more counts as cut.
        EXPECT_EQ(last->mapTo(viewport, QPoint(last->width(), 0)).x() > viewport->width(), c.cut);
        // The marks are found by object name, so renaming them in the view breaks this lookup.
        auto *left = row->findChild<QWidget *>(QStringLiteral("scrollHintLeft"));
        auto *right = row->findChild<QWidget *>(QStringLiteral("scrollHintRight"));
        ASSERT_TRUE(left && right);
        EXPECT_FALSE(left->isVisible());
        EXPECT_EQ(right->isVisible(), c.cut);
        // When all chips fit there is no mark to tap through and no hidden end to scroll to.
        if (!c.cut)
            continue;
        EXPECT_EQ(right->geometry().right(), viewport->geometry().right());
        EXPECT_EQ(right->height(), viewport->height());

        // The cut chip under the mark takes the tap.
        const QPoint onMark = right->geometry().center();
        // childAt searches only inside the viewport and returns the deepest widget, which may be a
        // part of a chip. The loop below therefore climbs the parents until it meets the chip
        // itself, or runs out and leaves null.
        QWidget *under = viewport->childAt(viewport->mapFrom(row, onMark));
        ClueTagListRenderer *chip = nullptr;
        for (QWidget *w = under; w && !chip; w = w->parentWidget())
            chip = qobject_cast<ClueTagListRenderer *>(w);
        ASSERT_TRUE(chip);
        ASSERT_TRUE(Touch::tap(chip, chip->mapFrom(row, onMark)));
        EXPECT_EQ(view->selectedTagName(), chip->tagName());

        // At the far end the two marks swap: the right one has nothing more to announce, while
        // chips are now hidden on the left.
        row->horizontalScrollBar()->setValue(row->horizontalScrollBar()->maximum());
        EXPECT_FALSE(right->isVisible());
        EXPECT_TRUE(left->isVisible());
        EXPECT_LE(last->mapTo(viewport, QPoint(last->width(), 0)).x(), viewport->width());
    }
}

// The chips are ordered by name, so T3 "beach" comes first and is selected although it was added
// last.
TEST_F(ContextClueViewTest, TagListSelectsTheFirstTagAndAsksForItsItems)
{
    addTag("T1", "meeting");
    addTag("T2", "monday");
    addTag("T3", "beach");
    ContextClueView *view = open();
    ASSERT_TRUE(view);
    EXPECT_EQ(chipNames(*view), (QStringList { "beach*", "meeting", "monday" }));
    EXPECT_EQ(view->topTitle()->text(), "All Tags (3)");
    EXPECT_EQ(view->selectedTagID(), "T3");
    EXPECT_EQ(view->selectedItem()->text(), "All");
    // An ordinary name is asked for by its word. A calendar name such as "monday" is asked for by
    // tag id instead, as the tap further down shows.
    EXPECT_EQ(queries, QStringList { "word:beach:All" });
    EXPECT_FALSE(view->btnRecommendation()->isHidden());
    EXPECT_FALSE(view->btnDelete()->isHidden());
    // The title counts all three tags, but only beach and meeting are offered for clues; "monday"
    // is left out.
    EXPECT_EQ(view->recomArr().size(), 2);
    ASSERT_TRUE(model.strAllRecomTags.has_value());
    EXPECT_TRUE(model.strAllRecomTags->first().toMap()["Status"].toBool());

    // A chip tap selects that tag alone with the shown filter.
    queries.clear();
    // Index 2 in name order is "monday", which is T2.
    view->clueList()->chips().at(2)->tap();
    EXPECT_EQ(queries, QStringList { "related:T2:All" });
    EXPECT_EQ(chipNames(*view), (QStringList { "beach", "meeting", "monday*" }));
    EXPECT_EQ(view->selectedTagName(), "monday");
}

TEST_F(ContextClueViewTest, EveryReloadSelectsTheFirstTagAgainAndKeepsTheFilter)
{
    addTag("T1", "apple");
    addTag("T2", "pear");
    ContextClueView *view = open();
    ASSERT_TRUE(view);
    // Moves the selection off the first tag, so that a return to "apple" can be seen as the
    // reload's doing.
    view->clueList()->chips().at(1)->tap();
    OptionDataClass filter = message("OPTION_CLICKED", "NOTE_EDIT");
    // The label is the option without its leading "Show", and the same short form is passed on in
    // the item query.
    filter.Option = "Show Reminders";
    send(filter);
    EXPECT_EQ(view->selectedItem()->text(), "Reminders");

    const OptionDataClass reloads[] { message("REFRESH_DATA", "ITEM_DELETED_UPDATED"),
        message("REFRESH_DATA_TAG_DELETE", "ITEM_DELETED_UPDATED_TAG_DELETE") };
    for (const OptionDataClass &reload : reloads) {
        SCOPED_TRACE(reload.Action.toStdString());
        // Each pass starts from "pear" again, because the reload before it selected "apple". The
        // tap logs a query of its own, so the log is cleared after it and not before.
        view->clueList()->chips().at(1)->tap();
        queries.clear();
        answers.clear();
        send(reload);
        EXPECT_TRUE(waitFor("GET_CONTEXTS_TAG").has_value());
        EXPECT_EQ(chipNames(*view), (QStringList { "apple*", "pear" }));
        EXPECT_EQ(queries, QStringList { "word:apple:Reminders" });
        EXPECT_EQ(view->selectedItem()->text(), "Reminders");
    }
}

TEST_F(ContextClueViewTest, FilterRules)
{
    addTag("T1", "apple");
    ContextClueView *view = open();
    ASSERT_TRUE(view);
    auto choose = [](const char *option) {
        OptionDataClass d = message("OPTION_CLICKED", "NOTE_EDIT");
        d.Option = option;
        send(d);
    };
    struct Step
    {
        const char *option;
        const char *label;
        QStringList queries;
    };
    const Step steps[] {
        { "Show All", "All", {} }, // already shown: nothing asked
        { "Show Events", "Events", { "word:apple:Events" } },
        { "Show Events", "Events", {} },
        { "Show Todo Lists", "Todo Lists", { "word:apple:Todo Lists" } },
        { "Show Something", "Todo Lists", {} },
    };
    queries.clear();
    for (const Step &s : steps) {
        SCOPED_TRACE(s.option);
        queries.clear();
        choose(s.option);
        EXPECT_EQ(view->selectedItem()->text(), s.label);
        EXPECT_EQ(queries, s.queries);
    }

    // With no tag left, a filter only changes the label.
    exec("DELETE FROM Tag");
    answers.clear();
    // Deleting the rows changes only the database; the screen learns of it through this reload.
    send(message("REFRESH_DATA", "ITEM_DELETED_UPDATED"));
    ASSERT_TRUE(waitFor("GET_CONTEXTS_TAG").has_value());
    EXPECT_EQ(view->topTitle()->text(), "All Tags (0)");
    EXPECT_TRUE(view->btnDelete()->isHidden());
    EXPECT_TRUE(view->btnRecommendation()->isHidden());
    // Without a tag no item query is made, so no answer would come to end a busy sign.
    EXPECT_TRUE(view->hgLoading()->isHidden());
    queries.clear();
    choose("Show Reminders");
    EXPECT_EQ(view->selectedItem()->text(), "Reminders");
    EXPECT_TRUE(queries.isEmpty());
}

TEST_F(ContextClueViewTest, ItemAnswerBecomesMonthGroupsNewestFirst)
{
    addTag("T1", "apple");
    ContextClueView *view = open();
    ASSERT_TRUE(view);
    OptionDataClass answer = message("CONTEXT_VIEW", "SHOW_TAG_RELATED_ITEMS");
    auto row = [](const char *id, const char *when) {
        return QVariantMap { { "UNoteID", id }, { "AttachmentType", "Note" },
            { "CreatedDateTime", QDateTime::fromString(when, Qt::ISODate) } };
    };
    // The dates are deliberately out of order: January, March, January. They must become two
    // groups, March with b and then January with a and c.
    answer.resultArr = { row("a", "2018-01-01T12:00:00"), row("b", "2018-03-02T12:00:00"),
        row("c", "2018-01-31T12:00:00") };
    send(answer);
    ASSERT_EQ(view->groups().size(), 2);
    // A group is a list of two parts: first a map with its DateHeading, then the list of its rows.
    EXPECT_EQ(view->groups().at(0).toList().at(0).toMap()["DateHeading"], "March 2018");
    EXPECT_EQ(view->groups().at(1).toList().at(1).toList().size(), 2);
    EXPECT_TRUE(view->hgLoading()->isHidden());
    // An answer without rows must empty the groups and not leave the former ones standing.
    send(message("CONTEXT_VIEW", "SHOW_TAG_RELATED_ITEMS"));
    EXPECT_TRUE(view->groups().isEmpty());
}

TEST_F(ContextClueViewTest, EveryMonthGroupIsShownWholeInItsRow)
{
    addTag("T1", "beach");
    ContextClueView *view = open();
    ASSERT_TRUE(view);
    OptionDataClass answer = message("CONTEXT_VIEW", "SHOW_TAG_RELATED_ITEMS");
    // One builder serves both kinds, so every row carries a note title as well as an attachment
    // title and file name.
    auto row = [](const char *id, const char *kind, const char *when) {
        return QVariantMap { { "UNoteID", id }, { "AttachmentType", kind },
            { "NoteTitle", "Beach day packing" }, { "AttachmentTitle", "Harbour" },
            { "FileName", "th_x.jpg" },
            { "CreatedDateTime", QDateTime::fromString(when, Qt::ISODate) } };
    };
    // Note tiles and pictures are the tallest cards.
    answer.resultArr = { row("a", "Note", "2025-06-14T09:30:00"),
        row("b", "PICTURE", "2025-05-03T18:00:00"), row("c", "Note", "2025-05-02T18:00:00") };
    send(answer);
    // The June and May rows are created some time after the answer; the short extra wait gives
    // their layout time to settle before it is measured.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->dg()->visibleRenderers().size() == 2; }));
    QTest::qWait(20);
    for (ListItemRenderer *group : view->dg()->visibleRenderers()) {
        SCOPED_TRACE(qPrintable(static_cast<TagScrollRenderer *>(group)->heading()));
        EXPECT_GE(group->height(), group->sizeHint().height()) << "the strip is cut";
        // The strip scrolls sideways; only its own frame must stand inside the row.
        EXPECT_EQ(partsOutside(group).join(", ").toStdString(), "");
    }
}

// Each month is as tall as its own cards: one of a single quick text is not
// padded out to the height of a month of tiles.
TEST_F(ContextClueViewTest, AMonthOfOneQuickTextIsNoTallerThanItsCard)
{
    for (const char *profile : { "phone-low", "phone-very-high" }) {
        SCOPED_TRACE(profile);
        useStage(profile);
        addTag("T1", "beach");
        ContextClueView *view = open();
        ASSERT_TRUE(view);
        OptionDataClass answer = message("CONTEXT_VIEW", "SHOW_TAG_RELATED_ITEMS");
        // The picture is the newer item, so its month comes first and the quick text's month
        // second.
        answer.resultArr = {
            QVariantMap { { "UNoteID", "a" }, { "AttachmentType", "PICTURE" },
                { "AttachmentTitle", "Harbour" }, { "FileName", "th_x.jpg" },
                { "CreatedDateTime", QDateTime(QDate(2025, 6, 14), QTime(9, 30)) } },
            QVariantMap { { "UNoteID", "b" }, { "UNoteAttachmentID", "q" },
                { "AttachmentType", "QuickNote" }, { "AttachmentTitle", "Beach towels" },
                { "CreatedDateTime", QDateTime(QDate(2025, 5, 3), QTime(18, 0)) } },
        };
        send(answer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->dg()->visibleRenderers().size() == 2; }));
        QTest::qWait(20);
        const QList<ListItemRenderer *> months = view->dg()->visibleRenderers();
        for (ListItemRenderer *month : months) {
            SCOPED_TRACE(qPrintable(static_cast<TagScrollRenderer *>(month)->heading()));
            // Equality is needed here, since a padded row would still pass a check for being at
            // least as tall as its hint.
            EXPECT_EQ(month->height(), month->sizeHint().height());
        }
        // In the position check below, bottom() is the last pixel row inside the rectangle. A
        // month at y 0 with height 200 has bottom 199, so the next must start at 200.
        EXPECT_LT(months.at(1)->height(), months.at(0)->height());
        // One after another, with no gap.
        EXPECT_EQ(months.at(1)->y(), months.at(0)->geometry().bottom() + 1);
        // The next pass adds T1 again and must find the table empty.
        exec("DELETE FROM Tag");
    }
}

TEST_F(ContextClueViewTest, CalendarTagsAreNeverOfferedForCluesOrDeletion)
{
    addTag("T1", "may");
    addTag("T2", "friday");
    ContextClueView *view = open();
    ASSERT_TRUE(view);
    // "friday" sorts before "may", so T2 is selected, and as a calendar name it is asked for by
    // id.
    EXPECT_EQ(queries, QStringList { "related:T2:All" });
    // With calendar tags alone there is nothing to offer clues for, so that button goes. Delete
    // stays because tags exist, though its dialog then lists none of them.
    EXPECT_TRUE(view->btnRecommendation()->isHidden());
    EXPECT_FALSE(view->btnDelete()->isHidden());
    view->btnDelete_clickHandler();
    auto *popup = qobject_cast<TagsDeletePopup *>(model.topPopup());
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->rList()->rows().isEmpty());
    // The screen's own chips lose their mark too.
    EXPECT_EQ(chipNames(*view), (QStringList { "friday", "may" }));
}

TEST_F(ContextClueViewTest, TheBarsButtonsAreFingersTargetsAtLowAndTheirEdgesTakeTheTap)
{
    useStage("phone-low");
    addTag("T1", "beach");
    ContextClueView *view = open();
    ASSERT_TRUE(view);
    QCoreApplication::processEvents();
    for (QPushButton *b : { view->filterButton(), view->btnRecommendation(), view->btnDelete() }) {
        ASSERT_TRUE(b->isVisible()) << qPrintable(b->objectName());
        EXPECT_TRUE(FingerTarget::isAFingersTarget(b));
    }
    // Above the drawn text, the tap still opens the delete dialog, once.
    EXPECT_EQ(FingerTarget::clicksOffTheContent(view->btnDelete()), 1);
    EXPECT_TRUE(qobject_cast<TagsDeletePopup *>(model.topPopup()));
}

TEST_F(ContextClueViewTest, ShowAllCluesWithoutUsableTagsReturnsToTheFirstScreen)
{
    addTag("T1", "monday");
    ContextClueView *view = open("SHOW_ALL_CLUES");
    // Only the pointer's value is tested. With no usable tag the screen leaves by itself once the
    // tags arrive, so the object must not be used from here on.
    ASSERT_TRUE(view);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
    EXPECT_TRUE(toasts().contains("Tovra did not find any tag to fetch the Clues"));
}

TEST_F(ContextClueViewTest, ShowAllCluesOpensTheCluesPanelAndBackLeaves)
{
    addTag("T1", "beach");
    ContextClueView *view = open("SHOW_ALL_CLUES");
    ASSERT_TRUE(view);
    // The panel opens with the tags in this mode, without a press on the button. Back then leaves
    // the whole screen, whereas a panel opened by the button closes alone.
    ASSERT_TRUE(view->clueComp());
    EXPECT_TRUE(model.isCluePopOpen);
    send(message("BACK_CLICKED", "NOTE_EDIT"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
}

TEST_F(ContextClueViewTest, BackWithThePanelOpenClosesOnlyThePanel)
{
    addTag("T1", "beach");
    ContextClueView *view = open();
    ASSERT_TRUE(view);
    int cleared = 0;
    // The hook is static and its replacement refers to a local counter, so the saved function has
    // to be put back before the test ends.
    const auto savedClear = ContextClueView::clearClueResults();
    ContextClueView::clearClueResults() = [&cleared] { ++cleared; };
    // Set to something first, so that the empty value checked later proves that closing the panel
    // reset it.
    model.strRecommendationType = "Web";
    view->btnRecommendation_clickHandler();
    ASSERT_TRUE(view->clueComp());
    send(message("BACK_CLICKED", "NOTE_EDIT"));
    EXPECT_FALSE(view->clueComp());
    EXPECT_EQ(stage->screens()->activeScreenName(), "ContextClueView");
    EXPECT_TRUE(model.strRecommendationType.isEmpty());
    EXPECT_EQ(cleared, 1);
    ContextClueView::clearClueResults() = savedClear;

    // SetUp turns Wifi on, so both flags must be cleared to leave no connection at all. The button
    // then gives a toast in place of the panel.
    model.bWIFIConnected = model.bNetConnected = false;
    view->btnRecommendation_clickHandler();
    EXPECT_FALSE(view->clueComp());
    EXPECT_TRUE(toasts().contains("Not connected to any Wifi or data connection..."));
}

TEST_F(ContextClueViewTest, DeleteConfirmationNamesTheItemByKind)
{
    addTag("T1", "beach");
    ContextClueView *view = open();
    ASSERT_TRUE(view);
    struct Case
    {
        const char *mode;
        // The name sent with the item. When it is empty the audio case falls back on the file
        // name, and the weblink case shows the file name even though a title is given.
        const char *title;
        const char *file;
        // The expected heading. The picture's title of 30 characters is cut to its first 25
        // followed by three dots. Null means that the dialog's default heading must remain.
        const char *head;
        const char *text;
        // The type handed to the dialog, which is not always the mode: VOICE becomes AUDIO and
        // Note becomes NOTE_ATTACHMENT.
        const char *itemType;
    };
    const Case cases[] {
        { "PICTURE", "A picture titled with thirty c", "p1.jpg",
            "Delete Picture : A picture titled with thi...",
            "Are you sure you want to delete the picture ? ", "PICTURE" },
        { "VOICE", "", "memo.m4a", "Delete Audio : memo.m4a",
            "Are you sure you want to delete the audio ? ", "AUDIO" },
        { "Weblink", "ignored", "Docs", "Delete Weblink : Docs",
            "Are you sure you want to delete the weblink ? ", "WEBLINK" },
        { "RECOMMENDATION", "Clue", "x", "Delete Clue",
            "Are you sure you want to delete this Clue ? ", "RECOMMENDATION" },
        { "QuickNote", "Text", "", "Delete Quick Text",
            "Are you sure you want to delete this quicktext ? ", "QuickNote" },
        { "Note", "Text", "", nullptr, nullptr, "NOTE_ATTACHMENT" },
    };
    // A kind of no name of its own leaves the dialog's own texts.
    const AlertPopup plain;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Leaves the stack empty, so the top popup found below can only be the one this message
        // opened.
        model.clearPopups();
        OptionDataClass d = message("DELETE_ATTACHMENT_ITEM", c.mode);
        d.selContextID = "A7";
        d.isSynced = 1;
        d.EvtRemName = c.title;
        d.FileName = c.file;
        send(d);
        auto *alert = qobject_cast<AlertPopup *>(model.topPopup());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->labHead()->text(), c.head ? c.head : plain.labHead()->text());
        EXPECT_EQ(alert->labMessage()->text(), c.text ? c.text : plain.labMessage()->text());
        EXPECT_EQ(alert->itemType, c.itemType);
        EXPECT_EQ(alert->itemID, "A7");
        EXPECT_EQ(alert->isSynced, 1);
        alert->close();
    }
}

TEST_F(ContextClueViewTest, PushedTextsRouteWhateverTheSyncState)
{
    addTag("T1", "beach");
    ContextClueView *view = open();
    ASSERT_TRUE(view);
    // Switched on for every case, to show that a running sync does not hold the routing back.
    model.bSyncRunning = true;
    struct Case
    {
        const char *text;
        const char *screen; // on top afterwards
    };
    // The one text that changes the screen comes last, because the earlier cases need the clue
    // screen still on top. "CONTACT_REQUEST_X" shows that a matching beginning is not enough.
    const Case cases[] {
        { "GROUP_MESSAGE", "ContextClueView" },
        { "GROUP_MESSAGE_NEW^42", "ContextClueView" },
        { "CONTACT_REQUEST_X", "ContextClueView" },
        { "CONTACT_REQUEST", "SharedNoteView" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Without the library nothing is sent, and the last case then fails because SharedNoteView
        // never appears.
        if (GCM *gcm = model.gcmLib)
            gcm->dispatchEvent(GCMEvent(GCMEvent::RETRIEVE, c.text));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(stage->screens()->activeScreenName(), c.screen);
    }
    // The shared note screen takes the place of the clue screen above the home screen; pushed on
    // top of it, the length would be 3.
    EXPECT_EQ(stage->screens()->length(), 2);
    auto *shared = qobject_cast<PlaceholderScreen *>(stage->screens()->activeScreen());
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->data().value<OptionDataClass>().Action, "Buddy Requests");
}

} // namespace
