/*
 * Runs the notebook and note chooser on a stage over the fixture database and checks which rows it
 * lists, which it draws chosen and where a confirmed choice goes. A test seeds rows, opens the
 * pop-up through openChooser, which waits for the rows to arrive, then taps rows and buttons as a
 * user would. Results are read from the bus answers, the toasts and AppModel. AppModel is shared
 * by the whole process, so SetUp resets its ids and pop-up stack, and the looping tests clear what
 * they compare before the next case.
 */
#include "com/components/popups/ShowNotebookPopup.h"

#include "com/components/popups/PopupStackBinding.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

namespace {

// The database already holds "TOVRA Notebook", "Shared Notebook" and some sample notes, so the
// expected lists below contain rows that no test adds.
class ShowNotebookPopupTest : public MainDbFixture
{
protected:
    std::unique_ptr<Stage> stage;
    // Counts "getSelectedNote", the model's way of handing on a chosen note. The bus way is read
    // with answersFor instead, so the two can be told apart.
    int selectedNoteEvents = 0;

    // The model is reset before the stage exists, and the pop-up is registered before a test asks
    // UiRegistry for it by name.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        AppModel &model = AppModel::getInstance();
        model.deviceRes = "HIGH";
        model.notebookID = "";
        model.noteID = "";
        model.strUBookID = "";
        model.strNoteID = "";
        model.clearPopups();
        model.addEventListener(
            "getSelectedNote", &listener, [this](const AppModelEvent &) { ++selectedNoteEvents; });
        ShowNotebookPopup::registerWithUi();
        stage = std::make_unique<Stage>();
        PopupStackBinding::bind(*stage);
        stage->resize(480, 800);
        showScreen("CreateNoteView");
        stage->show();
    }

    // The stage goes first, while the database is still there; the base fixture is torn down last.
    void TearDown() override
    {
        stage.reset();
        settle();
        MainDbFixture::TearDown();
    }

    void showScreen(const QString &name)
    {
        // The name is captured by value, so the factory stays valid even if it is called after
        // this function has returned.
        stage->screens()->pushScreen([name] { return new Screen(name); });
    }

    void addNotebook(const QString &id, const QString &title, const QString &created)
    {
        // One timestamp fills both the created and the modified column, so a test controls a
        // notebook's age with a single argument.
        exec("INSERT INTO Notebook (UBookID, UserID, NotebookTitle, isSynced, isDeleted, "
             "CreatedDateTime, LastModifiedDateTime) VALUES (?, 1, ?, 0, 0, ?, ?)",
            { id, title, created, created });
    }

    // Returns a plain pointer to a pop-up that may be deleted once it closes; tests that close it
    // keep it in a QPointer. A timeout is recorded as a failure but does not stop the test.
    ShowNotebookPopup *openChooser(const QVariantMap &fields)
    {
        auto *p = qobject_cast<ShowNotebookPopup *>(
            UiRegistry::createPopup(ShowNotebookPopup::NAME, fields));
        p->open(stage->screens()->activeScreen(), true);
        EXPECT_TRUE(QTest::qWaitFor([p] { return !p->rows().isEmpty(); }, kWaitMs));
        return p;
    }

    ShowNotebookPopup *openNotebooks(const QString &heading)
    {
        return openChooser({ { "mode", "NOTEBOOK" }, { "strHeading", heading } });
    }

    // Keeps the order of the rows, so comparing the list checks the sorting too. A column that a
    // row lacks gives an empty string, not a shorter list.
    static QStringList titles(ShowNotebookPopup *p, const QString &column)
    {
        QStringList out;
        for (const QVariantMap &row : p->rows())
            out << row.value(column).toString();
        return out;
    }

    // The titles drawn chosen.
    static QStringList chosen(ShowNotebookPopup *p, const QString &column)
    {
        // Widget i is taken to draw data row i. A list is returned, not one title, so that two
        // rows drawn chosen together would fail the comparison.
        QStringList out;
        for (int i = 0; i < p->rowWidgets().size(); ++i)
            if (p->rowWidgets().at(i)->isChosen())
                out << p->rows().at(i).value(column).toString();
        return out;
    }

    // The index follows rows(): with "Work" added, 0 is "TOVRA Notebook", 1 is "Shared Notebook"
    // and 2 is "Work". The result is null if the widget is of another type.
    static SharedChoiceRow *row(ShowNotebookPopup *p, int i)
    {
        return qobject_cast<SharedChoiceRow *>(p->rowWidgets().at(i));
    }

    static void tap(QWidget *w)
    {
        // Rows that came with the answer get their size on the next pass.
        QCoreApplication::processEvents();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    // A closed pop-up may be deleted while this waits. The QPointer then turns null, which counts
    // as closed; a plain pointer would dangle.
    bool waitClosed(const QPointer<ShowNotebookPopup> &p)
    {
        return QTest::qWaitFor([&] { return !p || !p->isOpen(); }, kWaitMs);
    }

    QList<Answer> changes() const { return answersFor(QString(), "NOTEBOOK_CHANGED"); }
};

TEST_F(ShowNotebookPopupTest, NotebookRowsArePreselectedFromTheOpenNotebookOrTheHeading)
{
    addNotebook("W", "Work", "2025-03-01 10:00:00.000");
    struct Case
    {
        QString notebookID;
        QString heading;
        QString preselected; // empty: none
    };
    // The rows are walked in the order TOVRA, Shared, Work. With "W" and "Select Notebook" the
    // first two do not match and the third is taken. With "Change Notebook" the walk already stops
    // at "TOVRA Notebook", whatever the id.
    const QList<Case> cases {
        { "W", "Select Notebook", "Work" }, { "1", "Select Notebook", "TOVRA Notebook" },
        { "99", "Select Notebook", "" }, // matches no row
        { "", "Change Notebook", "TOVRA Notebook" },
        // The walk ends at the first row taken.
        { "W", "Change Notebook", "TOVRA Notebook" },
        { "2", "Select Notebook", "Shared Notebook" }, // though it cannot be tapped
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.notebookID + " " + c.heading).toStdString());
        // Without clearing both, the single toast and the single change expected below would be
        // counted together with those of earlier cases.
        answers.clear();
        bridge.clearCalls();
        AppModel::getInstance().notebookID = c.notebookID;
        QPointer<ShowNotebookPopup> p = openNotebooks(c.heading);
        EXPECT_EQ(p->heading()->text(), c.heading);
        EXPECT_EQ(titles(p, "NotebookTitle"),
            QStringList({ "TOVRA Notebook", "Shared Notebook", "Work" }));
        EXPECT_EQ(chosen(p, "NotebookTitle"),
            c.preselected.isEmpty() ? QStringList() : QStringList { c.preselected });
        // Done without a choice gives a toast and leaves the pop-up open, so that branch has to
        // cancel it before the next case can start.
        tap(p->btnDone());
        if (c.preselected.isEmpty()) {
            EXPECT_EQ(toasts(), QStringList { "Please select any notebook..." });
            EXPECT_TRUE(p->isOpen());
            EXPECT_TRUE(changes().isEmpty());
            tap(p->btnCancel());
        } else {
            // Asserted, not just expected, because first() must not be called on an empty list.
            ASSERT_EQ(changes().size(), 1);
            EXPECT_EQ(changes().first().data.selContextName, c.preselected);
            EXPECT_EQ(changes().first().type, TovraEvent::TOVRA_EVENT);
        }
        EXPECT_TRUE(waitClosed(p));
        EXPECT_TRUE(AppModel::getInstance().strUBookID.isEmpty());
    }
}

TEST_F(ShowNotebookPopupTest, ATapChoosesTheNotebookButSharedNotebookIsRefused)
{
    addNotebook("W", "Work", "2025-03-01 10:00:00.000");
    AppModel::getInstance().notebookID = "1";
    QPointer<ShowNotebookPopup> p = openNotebooks("Select Notebook");
    EXPECT_FALSE(row(p, 1)->radio()->isEnabled());
    EXPECT_TRUE(row(p, 2)->radio()->isEnabled());
    tap(row(p, 2));
    EXPECT_EQ(chosen(p, "NotebookTitle"), QStringList { "Work" });
    // The tapped id is held in the model from the tap on; the change itself is announced by Done.
    EXPECT_EQ(AppModel::getInstance().strUBookID, "W");
    // The row's radio is disabled but the row still takes the click, which is how the refusal can
    // answer with a toast. The earlier choice stays.
    tap(row(p, 1));
    EXPECT_EQ(toasts(), QStringList { "\nNote cannot be moved to Shared Notebook...\n" });
    EXPECT_EQ(chosen(p, "NotebookTitle"), QStringList { "Work" });
    tap(p->btnDone());
    ASSERT_EQ(changes().size(), 1);
    EXPECT_EQ(changes().first().data.selContextID, "W");
    EXPECT_EQ(changes().first().data.selContextName, "Work");
    EXPECT_TRUE(waitClosed(p));
    EXPECT_FALSE(AppModel::getInstance().hasPopups());
}

TEST_F(ShowNotebookPopupTest, CancelAndOutsideTapsLeaveNoResultAndNoChoice)
{
    // Note mode needs at least one listed note, or openChooser would wait in vain for rows.
    addNote("N1", "2025-05-01 08:00:00.000");
    for (const bool outside : { false, true }) {
        for (const QString mode : { "NOTEBOOK", "NOTE" }) {
            SCOPED_TRACE((mode + (outside ? " outside" : " cancel")).toStdString());
            answers.clear();
            QPointer<ShowNotebookPopup> p
                = openChooser({ { "mode", mode }, { "strHeading", "Select" } });
            tap(row(p, 0));
            // The mode decides which of the two ids the tap fills, so this fails when both are
            // empty. It proves there was a choice for the closing to discard.
            EXPECT_FALSE(AppModel::getInstance().strUBookID.isEmpty()
                && AppModel::getInstance().strNoteID.isEmpty());
            if (outside)
                stage->popups()->outsideTap();
            else
                tap(p->btnCancel());
            EXPECT_TRUE(waitClosed(p));
            EXPECT_TRUE(answersFor(QString(), "NOTEBOOK_CHANGED").isEmpty());
            EXPECT_TRUE(answersFor(QString(), "NOTE_SELECTED_FOR_RECOMMENDATION").isEmpty());
            EXPECT_EQ(selectedNoteEvents, 0);
            EXPECT_TRUE(AppModel::getInstance().strUBookID.isEmpty());
            EXPECT_TRUE(AppModel::getInstance().strNoteID.isEmpty());
            EXPECT_FALSE(AppModel::getInstance().hasPopups());
        }
    }
}

TEST_F(ShowNotebookPopupTest, NoteRowsLeaveOutTheSamplesAndStartUnchosen)
{
    addNote("OLD", "2025-01-01 08:00:00.000");
    addNote("NEW", "2025-06-01 08:00:00.000");
    QPointer<ShowNotebookPopup> p
        = openChooser({ { "mode", "NOTE" }, { "strHeading", "Select Note" } });
    // Newest first: June comes before January although "OLD" was added earlier. The exact list
    // also shows that no sample note slipped in.
    EXPECT_EQ(titles(p, "UNoteID"), QStringList({ "NEW", "OLD" }));
    EXPECT_TRUE(chosen(p, "UNoteID").isEmpty());
    EXPECT_EQ(row(p, 0)->titleText(), "Title NEW");
    tap(p->btnDone());
    EXPECT_EQ(toasts(), QStringList { "Please select a note to attach clue..." });
    EXPECT_TRUE(p->isOpen());
}

TEST_F(ShowNotebookPopupTest, AChosenNoteGoesToTheScreenThatAsked)
{
    addNote("OLD", "2025-01-01 08:00:00.000");
    addNote("NEW", "2025-06-01 08:00:00.000");
    struct Case
    {
        QString screen;
        QString screenName;
        bool throughModel; // AppModel.noteID and "getSelectedNote", else the bus
    };
    // The bus is used in the case where "TagScreen" is on top and no screen name is passed.
    // Passing "TagScreen" while "Homescreen" is on top still goes through the model.
    const QList<Case> cases {
        { "Homescreen", "", true },
        { "Homescreen", "TagScreen", true },
        { "TagScreen", "", false },
        { "TagScreen", "VoiceResult", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.screen + " " + c.screenName).toStdString());
        // Screens pile up over the loop; the one pushed last is the active one the pop-up opens
        // over.
        showScreen(c.screen);
        answers.clear();
        selectedNoteEvents = 0;
        AppModel::getInstance().noteID = "";
        QPointer<ShowNotebookPopup> p = openChooser({ { "mode", "NOTE" },
            { "strHeading", "Select Note" }, { "screenName", c.screenName } });
        // Row 1 is "OLD", since "NEW" is listed first. A row other than the first shows that the
        // tapped one is sent.
        tap(row(p, 1));
        tap(p->btnDone());
        const auto bus = answersFor("ATTACH_RECOMMENDATION", "NOTE_SELECTED_FOR_RECOMMENDATION");
        if (c.throughModel) {
            EXPECT_EQ(AppModel::getInstance().noteID, "OLD");
            EXPECT_EQ(selectedNoteEvents, 1);
            EXPECT_TRUE(bus.isEmpty());
        } else {
            EXPECT_EQ(selectedNoteEvents, 0);
            EXPECT_EQ(AppModel::getInstance().noteID, "");
            ASSERT_EQ(bus.size(), 1);
            EXPECT_EQ(bus.first().data.selContextID, "OLD");
            EXPECT_EQ(bus.first().data.selContextName, "Title OLD");
        }
        EXPECT_TRUE(waitClosed(p));
        // The temporary choice is gone after closing, while noteID keeps the result where the
        // model carried it.
        EXPECT_TRUE(AppModel::getInstance().strNoteID.isEmpty());
    }
}

TEST_F(ShowNotebookPopupTest, SizeAndBarFollowTheStageAndTheDensity)
{
    struct Case
    {
        QString density;
        int stageWidth;
        int barHeight;
        int font;
        int rule;
    };
    // The two "MEDIUM" cases sit on either side of a limit: a stage width of 601 gives a bar of
    // 60, while 600 gives 50.
    const QList<Case> cases {
        { "VERY_VERY_HIGH", 1440, 95, 32, 2 },
        { "VERY_HIGH", 1080, 75, 28, 1 },
        { "HIGH", 720, 65, 26, 1 },
        { "MEDIUM", 601, 60, 24, 1 },
        { "MEDIUM", 600, 50, 24, 1 },
        { "LOW", 480, 50, 24, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.density + " " + QString::number(c.stageWidth)).toStdString());
        AppModel::getInstance().deviceRes = c.density;
        AppModel::getInstance().stageWidth = c.stageWidth;
        stage->resize(500, 900);
        QPointer<ShowNotebookPopup> p = openNotebooks("Select Notebook");
        // Seventy percent of the stage both ways: 500 gives 350 and 900 gives 630. Centred, that
        // leaves (500 - 350) / 2 = 75 at the left and (900 - 630) / 2 = 135 at the top.
        EXPECT_EQ(p->size(), QSize(350, 630));
        EXPECT_EQ(p->pos(), QPoint(75, 135));
        EXPECT_EQ(p->buttonBar()->height(), c.barHeight);
        EXPECT_EQ(p->btnDone()->font().pixelSize(), c.font);
        // One pixel of difference is allowed, as an odd width cannot be halved evenly.
        EXPECT_NEAR(p->btnDone()->width(), p->btnCancel()->width(), 1) << "they share the width";
        EXPECT_EQ(p->buttonBar()->findChild<QFrame *>("rule")->width(), c.rule);
        // The open pop-up has to follow the new stage size: 900 gives 630 and 500 gives 350.
        stage->resize(900, 500);
        QCoreApplication::processEvents();
        EXPECT_EQ(p->size(), QSize(630, 350));
        p->close();
    }
}

} // namespace
