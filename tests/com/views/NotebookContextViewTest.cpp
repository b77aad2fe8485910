/*
 * Drives the notebook screen through a real stage, database and message bus, and checks what it
 * shows, what it leaves in the shared model and what it writes to Config. The fixture seeds
 * notebooks and notes, resets the model and puts a placeholder home screen at the bottom of the
 * stack. A test then sets the model values the screen starts from, opens the screen, acts by mouse
 * click or broadcast, and lets pending work finish with settle() before it looks. Checks made
 * before settle() are deliberate: they pin down what has to happen at once. The model is a
 * singleton, so state set by one test would reach the next without the resets.
 */
#include "com/views/NotebookContextView.h"

#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/TargetButton.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/InputPopup.h"
#include "com/components/renderers/ContextShelveOptions.h"
#include "com/components/renderers/NoteScrollRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/NotebookDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "support/FingerTarget.h"
#include "support/MainDbFixture.h"
#include "support/PhoneStage.h"
#include "ui/DeviceProfile.h"
#include "ui/LayoutCheck.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// Fetches the bus anew on every call instead of keeping a reference, because opening the screen
// starts a new one.
void send(const QString &channel, const OptionDataClass &data)
{
    TovraEvent::getInstance().broadcast(channel, data);
}

// Holds the stage and the helpers shared by the tests. The helpers look shelf rows up by title, so
// the titles seeded here have to stay distinct.
class NotebookContextViewTest : public MainDbFixture
{
protected:
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        // The base set-up goes first because the inserts below need its database. The rows in turn
        // have to be in place before a test opens the screen, which reads them on arrival.
        MainDbFixture::SetUp();
        resetModel();
        InputPopup::registerWithUi();
        AlertPopup::registerWithUi();
        NotebookContextView::registerWithUi();
        // The seed holds the two built-ins and two sample notes in "1".
        addNotebook("nb-a", "Garden", "2024-02-01 09:00:00.000");
        addNotebook("nb-b", "Travel", "2024-03-01 09:00:00.000");
        // These notes give the numbers seen in the titles: three for Garden and one for Travel,
        // beside the seed's two in notebook "1".
        addNote("g1", "2024-05-03 10:00:00.000", "nb-a");
        addNote("g2", "2024-05-09 10:00:00.000", "nb-a");
        addNote("g3", "2024-04-20 10:00:00.000", "nb-a");
        addNote("t1", "2024-06-01 10:00:00.000", "nb-b");
        stage = std::make_unique<Stage>();
        stage->resize(360, 640);
        // A screen at the bottom of the stack gives popToFirstScreen() something to return to, so
        // a test can leave the notebook screen and open it afresh.
        stage->screens()->pushScreen([] { return new PlaceholderScreen("Homescreen"); });
        stage->show();
    }

    void TearDown() override
    {
        // The stage goes first, and settle() then runs what its widgets left pending while the
        // model and the database are still there.
        stage.reset();
        settle();
        resetModel();
        MainDbFixture::TearDown();
    }

    // Puts the singleton back to notebook "1" as both the chosen and the default one. It runs
    // before and after each test. The value of deviceRes is not covered, so tests that change it
    // save it and put it back themselves.
    static void resetModel()
    {
        AppModel &model = AppModel::getInstance();
        model.clearPopups();
        model.coachContext = true;
        model.isScreenLoading = false;
        model.notebookID = QStringLiteral("1");
        model.selectedNotebook = QStringLiteral("TOVRA Notebook");
        model.defaultNotebookID = QStringLiteral("1");
        model.defaultNotebookTitle = QStringLiteral("TOVRA Notebook");
        model.strRecommendationType.clear();
        model.acMonthWiseData.clear();
    }

    void addNotebook(const QString &id, const QString &title, const QString &createdUtc)
    {
        // The creation time is bound twice, so a seeded notebook counts as never modified since it
        // was made.
        exec("INSERT INTO Notebook (UBookID, UserID, NotebookTitle, isSynced, isDeleted, "
             "CreatedDateTime, LastModifiedDateTime) VALUES (?, 1, ?, 0, 0, ?, ?)",
            { id, title, createdUtc, createdUtc });
    }

    // Opens the screen and lets its first list and months arrive. The screen
    // starts a new bus, so the recorder listens again.
    NotebookContextView *open()
    {
        stage->screens()->pushScreen(UiRegistry::screen("NotebookContextView"));
        // Listening starts after the push, because of the new bus, and before settle(), so that
        // the first list and months are already recorded.
        listen(TovraEvent::TOVRA_EVENT);
        listen(TovraEvent::DATE_SELECTED);
        settle();
        // The cast gives null when another kind of screen is on top, which is why callers assert
        // the result before using it.
        return qobject_cast<NotebookContextView *>(stage->screens()->activeScreen());
    }

    static QStringList shelfTitles(const NotebookContextView *view)
    {
        QStringList out;
        for (const ContextShelveRow *row : view->optShelveItems()->rowWidgets())
            out << row->title();
        return out;
    }

    static QString marked(const NotebookContextView *view)
    {
        // No marked row yields a null QString, which Qt compares equal to an empty one, so a case
        // can write "no row" as an empty title.
        const ContextShelveRow *row = view->optShelveItems()->markedRow();
        return row ? row->title() : QString();
    }

    // Clicks the first row with this title. A missing title is recorded as a failure but does not
    // stop the test, so the checks after it still run.
    void tapRow(NotebookContextView *view, const QString &title)
    {
        for (ContextShelveRow *row : view->optShelveItems()->rowWidgets())
            if (row->title() == title) {
                // Returning straight after the click keeps the loop from walking on over rows that
                // the click may have replaced.
                QTest::mouseClick(row, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no shelf row " << title.toStdString();
    }

    QString configValue(const QString &key)
    {
        // A key can have several rows in Config; the one with the highest ConfigRowID is taken as
        // the current value.
        return scalar(
            "SELECT Value FROM Config WHERE Key = ? ORDER BY ConfigRowID DESC LIMIT 1", { key })
            .toString();
    }

    // The total grows over the whole test, so callers take it before and after a step and compare
    // the two.
    int monthAnswers() const { return answersFor(NotebookDAO::GET_ALL_NOTES_OF_NOTEBOOK).size(); }

    InputPopup *inputPopup() const
    {
        // Null when the pop-up on top is of another class, so a test asserts the result before
        // reading the dialog.
        return qobject_cast<InputPopup *>(stage->popups()->topPopup());
    }
};

// Runs every combination of chosen and default notebook that changes the marked row, the title or
// the two buttons.
TEST_F(NotebookContextViewTest, StartsOnTheChosenNotebookWithItsCountAndButtons)
{
    struct Case
    {
        const char *notebookID;
        const char *defaultID;
        const char *markedTitle; // empty: no row marked
        const char *currentID;
        const char *topTitle;
        bool edit;
        bool defaultShown;
        const char *defaultText;
        bool noData;
    };
    // Edit shows only for the notebooks added by the fixture. The default button is missing only
    // for notebook "2", whose defaultText is therefore not compared.
    const Case cases[] {
        { "1", "1", "TOVRA Notebook", "1", "TOVRA Notebook (2)", false, true, "Default", false },
        { "1", "nb-a", "TOVRA Notebook", "1", "TOVRA Notebook (2)", false, true, "Set as Default",
            false },
        { "2", "1", "Shared Notebook", "2", "Shared Notebook (0)", false, false, "", true },
        { "nb-a", "1", "Garden", "nb-a", "Garden (3)", true, true, "Set as Default", false },
        { "nb-a", "nb-a", "Garden", "nb-a", "Garden (3)", true, true, "Default", false },
        // Nothing chosen: the first notebook.
        { "", "1", "TOVRA Notebook", "1", "TOVRA Notebook (2)", false, true, "Default", false },
        // A chosen notebook that is gone: none marked, its months asked all
        // the same, titled by the default notebook.
        { "gone", "1", "", "gone", "TOVRA Notebook (0)", false, true, "Set as Default", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notebookID);
        AppModel &model = AppModel::getInstance();
        model.notebookID = c.notebookID;
        // Cleared so that the later check on selectedNotebook proves the screen filled it in, not
        // that an old title was left over.
        model.selectedNotebook.clear();
        model.defaultNotebookID = c.defaultID;
        // Set to true so that finding it false afterwards shows the screen has cleared it.
        model.isScreenLoading = true;
        NotebookContextView *view = open();
        ASSERT_TRUE(view);
        EXPECT_EQ(shelfTitles(view),
            QStringList({ "TOVRA Notebook", "Shared Notebook", "Garden", "Travel" }));
        EXPECT_EQ(marked(view), QString(c.markedTitle));
        EXPECT_EQ(view->currentNotebookID, QString(c.currentID));
        EXPECT_EQ(view->topTitle()->text(), QString(c.topTitle));
        EXPECT_EQ(view->btnEdit()->isVisible(), c.edit);
        EXPECT_EQ(view->btnDefault()->isVisible(), c.defaultShown);
        if (c.defaultShown) {
            EXPECT_EQ(view->btnDefault()->text(), QString(c.defaultText));
            EXPECT_EQ(view->isDefaultGlowing(), QString(c.defaultText) == "Default");
        }
        EXPECT_EQ(view->labNoData()->isVisible(), c.noData);
        EXPECT_FALSE(view->hgLoading()->isVisible());
        EXPECT_FALSE(model.isScreenLoading);
        // The month list exists exactly when the notice of an empty notebook is hidden.
        EXPECT_EQ(view->dg()->list() != nullptr, !c.noData);
        // Tests the first character: with an empty title no row is marked, and nothing is claimed
        // about selectedNotebook.
        if (*c.markedTitle) {
            EXPECT_EQ(model.selectedNotebook, QString(c.markedTitle));
        }
        // The month rows page the notebook shown.
        EXPECT_EQ(NoteScrollRenderer::pageSourceFor({ { "UNoteID", "x" } }, view),
            (NoteScrollRenderer::PageSource { "getNoteOfNotebook", { c.currentID } }));
        // Leaves the screen so that the next case opens a new one, which reads the model values
        // set for that case.
        stage->screens()->popToFirstScreen();
        settle();
    }
}

// The notice of an empty notebook lies over the list on purpose.
TEST_F(NotebookContextViewTest, EmptyNotebookNoticeIsALayerOverTheList)
{
    AppModel::getInstance().notebookID = QStringLiteral("2");
    NotebookContextView *view = open();
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->labNoData()->isVisible());
    QStringList overlaps;
    // The check covers the whole stage, but only overlaps that name labNoData count here. Both
    // sides are looked at because the label may be reported as either widget of a pair.
    for (const LayoutCheck::Problem &p : LayoutCheck::check(stage.get()))
        if (p.kind == LayoutCheck::Kind::Overlap
            && (p.widget.startsWith("labNoData") || p.other.startsWith("labNoData")))
            overlaps << p.toString();
    EXPECT_TRUE(overlaps.isEmpty()) << overlaps.join('\n').toStdString();
}

// Separates the notebook shown, currentNotebookID, from the chosen one, model.notebookID: a tap on
// the shelf moves the first and leaves the second.
TEST_F(NotebookContextViewTest, ShelfTapShowsThatNotebookWithoutChangingTheChosenOne)
{
    NotebookContextView *view = open();
    ASSERT_TRUE(view);
    AppModel &model = AppModel::getInstance();

    tapRow(view, "Travel");
    settle();
    EXPECT_EQ(marked(view), "Travel");
    EXPECT_EQ(view->currentNotebookID, "nb-b");
    EXPECT_EQ(view->topTitle()->text(), "Travel (1)");
    EXPECT_TRUE(view->btnEdit()->isVisible());
    EXPECT_EQ(view->btnDefault()->text(), "Set as Default");
    EXPECT_EQ(model.notebookID, "1");
    EXPECT_EQ(model.selectedNotebook, "TOVRA Notebook");
    EXPECT_EQ(NoteScrollRenderer::pageSourceFor({ { "UNoteID", "x" } }, view).arguments,
        QStringList { "nb-b" });

    // The marked row again: only the clue type is cleared.
    model.strRecommendationType = QStringLiteral("Web");
    // The count is taken after Travel's own months have arrived, so an equal count later means the
    // second tap asked for none.
    const int before = monthAnswers();
    tapRow(view, "Travel");
    settle();
    EXPECT_TRUE(model.strRecommendationType.isEmpty());
    EXPECT_EQ(monthAnswers(), before);

    // The shared notebook hides the default button before its months come.
    tapRow(view, "Shared Notebook");
    // Looked at before settle(). The default button goes at once, while the edit button still
    // stands as Travel left it until the months arrive.
    EXPECT_FALSE(view->btnDefault()->isVisible());
    EXPECT_TRUE(view->btnEdit()->isVisible());
    settle();
    EXPECT_FALSE(view->btnEdit()->isVisible());
    EXPECT_EQ(view->topTitle()->text(), "Shared Notebook (0)");
    EXPECT_TRUE(view->labNoData()->isVisible());

    // A refresh reads the notebook shown again, not the chosen one.
    tapRow(view, "Garden");
    settle();
    model.isScreenLoading = true;
    // Only the link between note and notebook is removed, which is enough to bring Garden's count
    // from 3 down to 2.
    exec("DELETE FROM NotebookXReference WHERE UNoteID = 'g3'");
    send(TovraEvent::TOVRA_EVENT, [] {
        OptionDataClass d;
        d.Action = "REFRESH_DATA";
        d.Mode = "ITEM_DELETED_UPDATED";
        return d;
    }());
    // No settle() comes before this check, so the flag has to be cleared while the message is
    // being handled, not when the new months arrive.
    EXPECT_FALSE(model.isScreenLoading);
    settle();
    EXPECT_EQ(view->topTitle()->text(), "Garden (2)");
    EXPECT_EQ(marked(view), "Garden");
}

TEST_F(NotebookContextViewTest, DefaultButtonWritesTheIdThenTheTitleOnce)
{
    // With the old rows gone, the two rows read back further down can only come from the click.
    exec("DELETE FROM Config WHERE Key IN ('NotebookID', 'NotebookTitle')");
    NotebookContextView *view = open();
    ASSERT_TRUE(view);
    tapRow(view, "Garden");
    settle();
    ASSERT_EQ(view->btnDefault()->text(), "Set as Default");

    QTest::mouseClick(view->btnDefault(), Qt::LeftButton);
    settle();
    const AppModel &model = AppModel::getInstance();
    EXPECT_EQ(model.notebookID, "nb-a");
    EXPECT_EQ(model.defaultNotebookID, "nb-a");
    EXPECT_EQ(model.selectedNotebook, "Garden");
    EXPECT_EQ(model.defaultNotebookTitle, "Garden");
    EXPECT_EQ(view->btnDefault()->text(), "Default");
    EXPECT_TRUE(view->isDefaultGlowing());
    // Sorting by ConfigRowID shows the order of writing, so the id has to come first and the title
    // second.
    const auto rows = query("SELECT Key, Value FROM Config WHERE Key IN ('NotebookID', "
                            "'NotebookTitle') ORDER BY ConfigRowID");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["Key"].toString(), "NotebookID");
    EXPECT_EQ(rows[0]["Value"].toString(), "nb-a");
    EXPECT_EQ(rows[1]["Key"].toString(), "NotebookTitle");
    EXPECT_EQ(rows[1]["Value"].toString(), "Garden");

    // Already the default: nothing is written.
    exec("UPDATE Config SET Value = 'other' WHERE Key = 'NotebookID'");
    // The stored value was changed behind the model's back, and the model still has nb-a as
    // default. A second write would replace "other" or add a newer row, and configValue() would
    // show either.
    QTest::mouseClick(view->btnDefault(), Qt::LeftButton);
    settle();
    EXPECT_EQ(configValue("NotebookID"), "other");

    // The next visit starts on the new default.
    stage->screens()->popToFirstScreen();
    settle();
    // Config still says "other" for the id, so the start on Garden comes from the model's values.
    view = open();
    ASSERT_TRUE(view);
    EXPECT_EQ(marked(view), "Garden");
    EXPECT_EQ(view->btnDefault()->text(), "Default");
}

TEST_F(NotebookContextViewTest, BuiltInNotebooksOpenNoEditDialog)
{
    for (const char *title : { "TOVRA Notebook", "Shared Notebook" }) {
        SCOPED_TRACE(title);
        NotebookContextView *view = open();
        ASSERT_TRUE(view);
        tapRow(view, title);
        settle();
        // The handler is called directly because the button is hidden for these notebooks. This
        // shows that the handler itself refuses them, whatever the button's visibility.
        view->onEditClicked();
        EXPECT_FALSE(stage->popups()->hasPopups());
        EXPECT_FALSE(view->btnEdit()->isVisible());
        stage->screens()->popToFirstScreen();
        settle();
    }
}

TEST_F(NotebookContextViewTest, EditIsAFingersTargetAtLowWithItsFaceKeptAndItsEdgeOpensTheDialog)
{
    AppModel &model = AppModel::getInstance();
    // deviceRes lives in the singleton and resetModel() leaves it alone, so the old value is kept
    // for the end of the test.
    const QString savedRes = model.deviceRes;
    model.notebookID = QStringLiteral("nb-a");
    struct Case
    {
        const char *density;
        bool grown;
    };
    for (const Case &c : { Case { "LOW", true }, Case { "HIGH", false } }) {
        SCOPED_TRACE(c.density);
        // Set before the screen is opened, so that its widgets are built for this density.
        model.deviceRes = c.density;
        NotebookContextView *view = open();
        ASSERT_TRUE(view);
        auto *edit = dynamic_cast<TargetButton *>(view->btnEdit());
        ASSERT_TRUE(edit);
        ASSERT_TRUE(edit->isVisible());
        // The face is drawn at the button's own size wherever it stands.
        const QSize face = edit->QPushButton::sizeHint();
        EXPECT_EQ(edit->face().size(), face);
        EXPECT_EQ(FingerTarget::isAFingersTarget(edit), c.grown);
        // At LOW the button is larger than its face. A point off the content lies outside the
        // face, yet a click there has to count once and open the dialog.
        if (c.grown) {
            EXPECT_TRUE(edit->rect().contains(edit->face()));
            EXPECT_FALSE(edit->face().contains(FingerTarget::offTheContent(edit)));
            EXPECT_EQ(FingerTarget::clicksOffTheContent(edit), 1);
            InputPopup *dialog = inputPopup();
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->labHead()->text(), "Edit Notebook");
            dialog->close();
        } else {
            // At HIGH nothing is added: the button is exactly as large as its face.
            EXPECT_EQ(edit->size(), face);
        }
        stage->screens()->popToFirstScreen();
        settle();
    }
    model.deviceRes = savedRes;
}

// The title row and the shelf read at the density class's size on each
// phone, as the month rows under them do, and their texts fit their places.
TEST_F(NotebookContextViewTest, TheTitleRowAndTheShelfReadAtTheClasssSize)
{
    AppModel &model = AppModel::getInstance();
    const QString savedRes = model.deviceRes;
    model.notebookID = QStringLiteral("nb-a");
    struct Case
    {
        const char *profile;
        int smallestText;
    };
    const Case cases[] { { "phone-low", ReadableSize::LOW_TEXT_PX }, { "phone-high", 16 },
        { "phone-very-high", 22 }, { "phone-very-very-high", 28 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        // The fixture's stage is taken down before the phone's stage is built, so two stages never
        // exist together. open() then works on the new one through the same member.
        stage.reset();
        stage = shownPhoneStage(c.profile);
        ASSERT_TRUE(stage);
        NotebookContextView *view = open();
        ASSERT_TRUE(view);
        for (QWidget *w : std::initializer_list<QWidget *> {
                 view->topTitle(), view->btnEdit(), view->btnDefault() }) {
            SCOPED_TRACE(w->objectName().toStdString());
            ASSERT_TRUE(w->isVisible());
            // QFontInfo tells the size of the font really in use, which can differ from the size
            // asked for.
            EXPECT_GE(QFontInfo(w->font()).pixelSize(), c.smallestText);
            EXPECT_GE(w->height(), QFontMetrics(w->font()).height());
        }
        const QFontMetrics metrics(view->topTitle()->font());
        // The trailing space asks for slightly more than the title "Garden (3)" itself needs, so a
        // label that only just fits does not pass.
        EXPECT_GE(view->topTitle()->width(), metrics.horizontalAdvance("Garden (3) "));
        // So do the notebooks' names on the shelf beside it.
        const QList<QWidget *> shelf = view->findChildren<QWidget *>(QStringLiteral("shelfRow"));
        // Without this check an empty shelf would pass, since the loop below would have nothing to
        // test.
        ASSERT_FALSE(shelf.isEmpty());
        for (const QWidget *row : shelf) {
            const QLabel *name = row->findChild<QLabel *>(QStringLiteral("title"));
            ASSERT_TRUE(name);
            SCOPED_TRACE(name->text().toStdString());
            EXPECT_GE(QFontInfo(name->font()).pixelSize(), c.smallestText);
            EXPECT_GE(name->height(), QFontMetrics(name->font()).height());
        }
    }
    model.deviceRes = savedRes;
}

TEST_F(NotebookContextViewTest, RenamingTheDefaultNotebookRenamesTheDefault)
{
    AppModel &model = AppModel::getInstance();
    // The chosen and the default notebook are both Garden here, so the rename has to reach
    // selectedNotebook and defaultNotebookTitle alike.
    model.notebookID = QStringLiteral("nb-a");
    model.defaultNotebookID = QStringLiteral("nb-a");
    model.defaultNotebookTitle = QStringLiteral("Garden");
    NotebookContextView *view = open();
    ASSERT_TRUE(view);

    QTest::mouseClick(view->btnEdit(), Qt::LeftButton);
    InputPopup *dialog = inputPopup();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->editMode);
    EXPECT_TRUE(dialog->isDefault);
    EXPECT_EQ(dialog->notebookID, "nb-a");
    EXPECT_EQ(dialog->labHead()->text(), "Edit Notebook");
    EXPECT_EQ(dialog->txtInput()->text(), "Garden");
    ASSERT_TRUE(dialog->allNotebook);
    // The dialog is given all four shelf rows: the two built-ins, Garden and Travel.
    EXPECT_EQ(dialog->allNotebook->size(), 4);

    dialog->txtInput()->setText("Orchard");
    QTest::mouseClick(dialog->btnSave(), Qt::LeftButton);
    settle();
    // The renamed notebook keeps its third place on the shelf, and its three notes stay with it.
    EXPECT_EQ(shelfTitles(view),
        QStringList({ "TOVRA Notebook", "Shared Notebook", "Orchard", "Travel" }));
    EXPECT_EQ(view->topTitle()->text(), "Orchard (3)");
    EXPECT_EQ(model.defaultNotebookTitle, "Orchard");
    EXPECT_EQ(model.selectedNotebook, "Orchard");
    EXPECT_EQ(configValue("NotebookTitle"), "Orchard");

    // A new note goes to the default under its new name.
    send(TovraEvent::TOVRA_EVENT, [] {
        OptionDataClass d;
        d.Action = "OPTION_CLICKED";
        d.Mode = "NOTE_EDIT";
        d.Option = "NewNote";
        return d;
    }());
    // Read without settle(): the editor is already the active screen when the broadcast returns.
    const Screen *editor = stage->screens()->activeScreen();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->screenName(), "CreateNoteView");
    const auto request = editor->data().value<NoteNavigationDataClass>();
    EXPECT_EQ(request.notebookID, "nb-a");
    EXPECT_EQ(request.notebookName, "Orchard");
}

// After the save the list is read again and the mark follows model.notebookID, which is still "1",
// although Travel was on show when the dialog opened.
TEST_F(NotebookContextViewTest, RenamingAnotherNotebookGoesBackToTheChosenOne)
{
    NotebookContextView *view = open();
    ASSERT_TRUE(view);
    tapRow(view, "Travel");
    settle();
    QTest::mouseClick(view->btnEdit(), Qt::LeftButton);
    InputPopup *dialog = inputPopup();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isDefault);
    dialog->txtInput()->setText("Journeys");
    QTest::mouseClick(dialog->btnSave(), Qt::LeftButton);
    settle();
    EXPECT_EQ(shelfTitles(view).at(3), "Journeys");
    EXPECT_EQ(marked(view), "TOVRA Notebook");
    EXPECT_EQ(view->topTitle()->text(), "TOVRA Notebook (2)");
    // The renamed notebook was not the default, so the default's title must not take the new name.
    EXPECT_EQ(AppModel::getInstance().defaultNotebookTitle, "TOVRA Notebook");
}

TEST_F(NotebookContextViewTest, DeletingTheDefaultNotebookFallsBackToTheBuiltIn)
{
    AppModel &model = AppModel::getInstance();
    model.notebookID = QStringLiteral("nb-a");
    model.defaultNotebookID = QStringLiteral("nb-a");
    model.defaultNotebookTitle = QStringLiteral("Garden");
    NotebookContextView *view = open();
    ASSERT_TRUE(view);

    QTest::mouseClick(view->btnEdit(), Qt::LeftButton);
    InputPopup *dialog = inputPopup();
    ASSERT_TRUE(dialog);
    // When a notebook is edited, btnCancel leads to the deletion: it brings up an alert, and the
    // notebook goes only once that alert's btnSave is clicked.
    QTest::mouseClick(dialog->btnCancel(), Qt::LeftButton);
    auto *confirm = qobject_cast<AlertPopup *>(stage->popups()->topPopup());
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm->btnSave(), Qt::LeftButton);
    settle();

    EXPECT_EQ(model.defaultNotebookID, "1");
    EXPECT_EQ(model.defaultNotebookTitle, "TOVRA Notebook");
    EXPECT_EQ(model.notebookID, "1");
    EXPECT_EQ(configValue("NotebookID"), "1");
    EXPECT_EQ(shelfTitles(view), QStringList({ "TOVRA Notebook", "Shared Notebook", "Travel" }));
    EXPECT_EQ(marked(view), "TOVRA Notebook");
    // The notes outlive their notebook: Garden's three join the two already in the built-in
    // notebook, which makes five.
    EXPECT_EQ(view->topTitle()->text(), "TOVRA Notebook (5)");
    EXPECT_EQ(view->btnDefault()->text(), "Default");
}

TEST_F(NotebookContextViewTest, NewNotebookIsListedLastWithoutBecomingCurrent)
{
    NotebookContextView *view = open();
    ASSERT_TRUE(view);
    tapRow(view, "Travel");
    settle();
    send(TovraEvent::TOVRA_EVENT, [] {
        OptionDataClass d;
        d.Action = "OPTION_CLICKED";
        d.Mode = "NOTE_EDIT";
        // With this action and mode, the option "Done" opens the dialog for a new notebook, where
        // "NewNote" opens the note editor.
        d.Option = "Done";
        return d;
    }());
    InputPopup *dialog = inputPopup();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->editMode);
    ASSERT_TRUE(dialog->allNotebook);
    // A duplicate is refused against the shelf's rows.
    dialog->txtInput()->setText("garden");
    // "garden" differs from the existing "Garden" only in case and is still refused, so the same
    // dialog has to stay on top.
    QTest::mouseClick(dialog->btnSave(), Qt::LeftButton);
    ASSERT_EQ(inputPopup(), dialog);
    dialog->txtInput()->setText("Recipes");
    QTest::mouseClick(dialog->btnSave(), Qt::LeftButton);
    settle();
    EXPECT_EQ(shelfTitles(view).last(), "Recipes");
    // Travel was shown before the save. The list read afterwards goes back to the chosen notebook
    // "1", not to Travel and not to the new one.
    EXPECT_EQ(marked(view), "TOVRA Notebook");
    EXPECT_EQ(view->currentNotebookID, "1");
}

TEST_F(NotebookContextViewTest, MessagesMeantForOthersLeaveTheScreenAlone)
{
    NotebookContextView *view = open();
    ASSERT_TRUE(view);
    const QString title = view->topTitle()->text();
    // A bare widget with the pop-up's object name stands in for the real one; it goes on the
    // model's pop-up stack for the first case only.
    QWidget optionPopup;
    optionPopup.setObjectName("ItemOptionPopup");

    OptionDataClass otherList;
    otherList.Mode = "GET_ALL_NOTEBOOK";
    // The list has a single row, so a screen that wrongly took it would shrink its shelf from four
    // rows to one.
    otherList.resultArr = { QVariantMap { { "UBookID", "nb-b" }, { "NotebookTitle", "Travel" } } };
    OptionDataClass noteList = otherList;
    noteList.Mode = "GET_ALL_NOTES";
    OptionDataClass otherMonths;
    otherMonths.Mode = "GET_ALL_NOTES_OF_NOTEBOOK";
    // These months belong to nb-b while the screen shows "1", and this id is what tells them
    // apart.
    otherMonths.selContextID = "nb-b";

    struct Case
    {
        const char *what;
        QString channel;
        OptionDataClass data;
        bool underOptionPopup;
    };
    const Case cases[] {
        { "a list under the option pop-up", TovraEvent::DATE_SELECTED, otherList, true },
        { "the note pickers' list", TovraEvent::DATE_SELECTED, noteList, false },
        { "another notebook's months", TovraEvent::TOVRA_EVENT, otherMonths, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.underOptionPopup)
            AppModel::getInstance().pushPopup(&optionPopup);
        const int before = monthAnswers();
        send(c.channel, c.data);
        settle();
        // Runs for every case, including those that pushed nothing, so the widget never stays on
        // the model's stack for the next one.
        AppModel::getInstance().removePopup(&optionPopup);
        EXPECT_EQ(shelfTitles(view).size(), 4);
        EXPECT_EQ(marked(view), "TOVRA Notebook");
        EXPECT_EQ(view->currentNotebookID, "1");
        EXPECT_EQ(view->topTitle()->text(), title);
        // The recorder also hears the message sent here, so the months case counts one answer
        // more. The two list cases add none, which shows that the screen did not ask for months
        // again.
        EXPECT_EQ(monthAnswers(), before + (c.channel == TovraEvent::TOVRA_EVENT ? 1 : 0));
    }
}

TEST_F(NotebookContextViewTest, FailedQueriesTakeTheBusyWheelDown)
{
    // Broken before the screen opens, so the very first list query fails.
    breakTable("Notes");
    NotebookContextView *view = open();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->hgLoading()->isVisible()) << "the notebook list failed";
    // value(0) gives an empty string when there is no toast, so the check fails in an orderly way
    // instead of reading past the end.
    EXPECT_TRUE(toasts().value(0).startsWith("NotebookDAO Error..."));

    // A list that arrives whose months then fail.
    view->hgLoading()->show();
    OptionDataClass list;
    list.Mode = "GET_ALL_NOTEBOOK";
    list.resultArr = { QVariantMap { { "UBookID", "1" }, { "NotebookTitle", "TOVRA Notebook" } } };
    // The list is handed over ready-made, so it succeeds without the database. The months the
    // screen then asks for run into the broken table.
    send(TovraEvent::DATE_SELECTED, list);
    settle();
    EXPECT_FALSE(view->hgLoading()->isVisible()) << "the months failed";
    // One toast for each failure: the list at opening and the months just now.
    EXPECT_EQ(toasts().size(), 2);
}

TEST_F(NotebookContextViewTest, LeavingStopsTheShelfListening)
{
    NotebookContextView *view = open();
    ASSERT_TRUE(view);
    // A QPointer turns null if the shelf is destroyed along with its screen, so the last check can
    // look at it either way.
    QPointer<ContextShelveOptions> shelf = view->optShelveItems();
    EXPECT_TRUE(shelf->isListening());
    stage->screens()->pushScreen([] { return new PlaceholderScreen("CreateNoteView"); });
    // Checked without settle(): the shelf has to be gone or silent as soon as another screen
    // covers it, so that it no longer acts on messages meant for that screen.
    EXPECT_TRUE(!shelf || !shelf->isListening());
}

} // namespace
