/*
 * Drives the name-entry dialog for notebooks, locations and groups through its widgets and checks
 * the outcome in the toasts, the pop-up stack, the database tables and the broadcasts. The fixture
 * puts a stage over a home screen; openDialog() fills in the dialog's fields and then opens it,
 * and enter() types a name and taps the first button. Most tests walk a table of cases within one
 * fixture, so a case must leave the stack empty and clear or avoid what earlier cases wrote.
 * AppModel is shared beyond a single test, so the fields saved when the fixture is built are put
 * back in TearDown().
 */
#include "com/components/popups/InputPopup.h"

#include "com/components/popups/PopupStackBinding.h"
#include "com/model/ResolutionManager.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace {

// The inserts in SetUp() and the rename cases share these ids, so a rename finds an existing row
// to update.
const QString WorkID = "NB-WORK";
const QString OfficeID = "LOC-OFFICE";

// A stage over the home screen on the real main database, which also holds
// the notebook "Work" and the location "Office".
class InputPopupTest : public MainDbFixture
{
protected:
    void SetUp() override
    {
        MainDbFixture::SetUp();
        // A pop-up left on the shared model by an earlier test would show up in stackNames() and
        // fail the checks for an empty stack.
        model.clearPopups();
        useProfile(DeviceProfile::byName("phone-low"));
        // Adds only "Work". The two other titles in SeedNotebooks are already in the database,
        // under the ids '1' and '2' that the clean-up in the first test spares.
        exec("INSERT INTO Notebook (UBookID, UserID, NotebookTitle, isSynced, isDeleted) "
             "VALUES (?, 1, 'Work', 0, 0)",
            { WorkID });
        exec("INSERT INTO Location (ULocationID, UserID, LocationName, isSynced, isDeleted) "
             "VALUES (?, 1, 'Office', 0, 0)",
            { OfficeID });
    }

    void TearDown() override
    {
        // The stage goes first, while the model and the database are still up. The saved fields
        // are restored only after settle(), so work that finishes late cannot overwrite them.
        stage.reset();
        model.clearPopups();
        settle();
        model.selectedNotebook = savedSelected;
        model.deviceRes = savedRes;
        model.stageWidth = savedWidth;
        model.stageHeight = savedHeight;
        MainDbFixture::TearDown();
    }

    void useProfile(const DeviceProfile &profile)
    {
        // Destroys the old stage before the new one is built. Assigning the result of make_unique
        // alone would construct the second stage while the first still existed.
        stage.reset();
        stage = std::make_unique<Stage>(profile);
        // Bound before any dialog opens, because stackNames() reads the model's popupArray and not
        // the stage.
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        ResolutionManager resolution(profile);
        // The shorter side becomes the width, so the model holds portrait measures whichever way
        // the profile is turned: both 480 by 800 and 800 by 480 give 480 and 800.
        model.stageWidth = qMin(profile.size.width(), profile.size.height());
        model.stageHeight = qMax(profile.size.width(), profile.size.height());
    }

    // The callback runs between construction and open(), since the fields it sets decide the
    // heading, the input text and the buttons. No test here uses the returned pointer once the
    // dialog has closed.
    InputPopup *openDialog(const std::function<void(InputPopup &)> &setUp = {})
    {
        auto *popup = new InputPopup;
        if (setUp)
            setUp(*popup);
        popup->open(stage->screens()->activeScreen());
        return popup;
    }

    // Types the text and taps the first button.
    void enter(InputPopup *popup, const QString &text)
    {
        // setText() replaces the name a rename dialog starts with instead of adding to it.
        // btnSave() is the first button whatever it reads: "Save", "Done" or "Update".
        popup->txtInput()->setText(text);
        QTest::mouseClick(popup->btnSave(), Qt::LeftButton);
    }

    // Lists the stack from bottom to top and skips null entries, so an empty result means that no
    // live pop-up is left.
    QStringList stackNames() const
    {
        QStringList names;
        for (const auto &p : model.popupArray)
            if (p)
                names << p->objectName();
        return names;
    }

    // Sorted, so the result can be compared with a fixed list whatever order the rows were written
    // in. Duplicates are kept: two notebooks called "Work" appear twice. Rows marked as deleted
    // are left out.
    QStringList notebookTitles()
    {
        QStringList out;
        for (const auto &row :
            query("SELECT NotebookTitle FROM Notebook WHERE isDeleted = 0 ORDER BY NotebookTitle"))
            out << row.value("NotebookTitle").toString();
        return out;
    }
    QStringList locationNames()
    {
        QStringList out;
        for (const auto &row :
            query("SELECT LocationName FROM Location WHERE isDeleted = 0 ORDER BY LocationName"))
            out << row.value("LocationName").toString();
        return out;
    }

    // Centred on both axes, give or take the odd pixel.
    void expectCentred(const QWidget *popup) const
    {
        // QRect::center() rounds to whole pixels, hence the tolerance. A pop-up 384 wide at x 48
        // on a stage 480 wide has its centre at 239, like the stage; one 385 wide at the same x
        // has it at 240.
        EXPECT_NEAR(popup->geometry().center().x(), stage->rect().center().x(), 1);
        EXPECT_NEAR(popup->geometry().center().y(), stage->rect().center().y(), 1);
    }

    // Builds the list of existing items a dialog is given. A null string becomes a row without the
    // column, while an empty string becomes a row whose column is empty, so both kinds of untitled
    // row can be tested.
    static QVariantList rows(const QString &column, const QStringList &values)
    {
        QVariantList out;
        for (const QString &v : values)
            out << (v.isNull() ? QVariantMap {} : QVariantMap { { column, v } });
        return out;
    }

    // Members are initialised in the order declared, so the model must come before the saved
    // values that read it. They are read when the fixture is constructed, before SetUp() changes
    // anything.
    AppModel &model = AppModel::getInstance();
    const QString savedSelected = model.selectedNotebook;
    const QString savedRes = model.deviceRes;
    const int savedWidth = model.stageWidth;
    const int savedHeight = model.stageHeight;
    std::unique_ptr<Stage> stage;
};

// In the order the sorted query returns them, since the lists are compared element by element.
const QStringList SeedNotebooks { "Shared Notebook", "TOVRA Notebook", "Work" };
const QStringList SeedLocations { "Office" };

// After one tap, each case checks the toast, the stack, both tables and the broadcast together, so
// a refusal is also shown to have written nothing.
TEST_F(InputPopupTest, NamesAreTrimmedAndCheckedInOrder)
{
    // Sets nothing, which means a new notebook with an empty allNotebook list.
    const auto newNotebook = [](InputPopup &) {};
    // The list includes the notebook's own title, "Work". Typing " work" must therefore be
    // recognised as the current name before the search for duplicates would refuse it.
    const auto renameWork = [](InputPopup &p) {
        p.name = p.title = "Work";
        p.notebookID = WorkID;
        p.editMode = true;
        p.allNotebook = rows("NotebookTitle", { "TOVRA Notebook", "Shared Notebook", "Work" });
    };
    const auto newNotebookIn = [](const QStringList &titles) {
        return [titles](InputPopup &p) { p.allNotebook = rows("NotebookTitle", titles); };
    };
    // The null entry makes a row with no LocationName, which the search for duplicates has to pass
    // over.
    const auto renameOffice = [](InputPopup &p) {
        p.name = p.title = "Office";
        p.locationID = OfficeID;
        p.editMode = true;
        p.allLocation = rows("LocationName", { "Office", "Gym", QString() });
    };
    const auto groupName = [](InputPopup &p) {
        p.popupType = "GROUP_NAME";
        p.title = "Friends";
    };

    // The expected tables are given in full, so an unwanted extra row fails a case just as a
    // missing one does.
    struct Case
    {
        const char *what;
        std::function<void(InputPopup &)> setUp;
        QString typed;
        QString toast; // empty: none
        QString inputAfter; // while the dialog stays open
        QStringList notebooks;
        QStringList locations;
        // The default lets cases that expect no broadcast leave this value out.
        QString groupBroadcast = {}; // the name broadcast, if any
    };
    // Trimming comes first and comparisons ignore case: "  tovra notebook " is cut to "tovra
    // notebook" and refused as the default name. That refusal also comes before the check for an
    // unchanged name, as the third case shows, where both would match. Duplicates are looked for
    // in the list the dialog was given and not in the table, so without a list a second "Work" is
    // stored. The default name is barred for notebooks only.
    const Case cases[] = {
        { "blank notebook name", newNotebook, "   ", InputPopup::EMPTY_NOTEBOOK_NAME, "",
            SeedNotebooks, SeedLocations },
        { "default name in small letters", newNotebook, "  tovra notebook ",
            InputPopup::DEFAULT_NAME_REFUSED, "tovra notebook", SeedNotebooks, SeedLocations },
        { "default name before the current one", [](InputPopup &p) { p.name = "TOVRA Notebook"; },
            "TOVRA Notebook", InputPopup::DEFAULT_NAME_REFUSED, "TOVRA Notebook", SeedNotebooks,
            SeedLocations },
        { "only the case changed", renameWork, " work", "", "", SeedNotebooks, SeedLocations },
        { "another notebook's name", renameWork, "shared NOTEBOOK ", InputPopup::NOTEBOOK_EXISTS,
            "shared NOTEBOOK", SeedNotebooks, SeedLocations },
        { "untitled rows are passed over", newNotebookIn({ QString(), "" }), "Home", "", "",
            { "Home", "Shared Notebook", "TOVRA Notebook", "Work" }, SeedLocations },
        { "no list: an existing name is accepted", newNotebook, "Work", "", "",
            { "Shared Notebook", "TOVRA Notebook", "Work", "Work" }, SeedLocations },
        { "renamed", renameWork, "  Projects ", "", "",
            { "Projects", "Shared Notebook", "TOVRA Notebook" }, SeedLocations },
        { "blank location name", renameOffice, "\t ", InputPopup::EMPTY_LOCATION_NAME, "",
            SeedNotebooks, SeedLocations },
        { "location case changed", renameOffice, "OFFICE", "", "", SeedNotebooks, SeedLocations },
        { "another location's name", renameOffice, " gym", InputPopup::LOCATION_EXISTS, "gym",
            SeedNotebooks, SeedLocations },
        { "a location may bear the default notebook's name", renameOffice, "TOVRA Notebook", "", "",
            SeedNotebooks, { "TOVRA Notebook" } },
        { "new location", [](InputPopup &p) { p.locationID = "new"; }, "Gym", "", "", SeedNotebooks,
            { "Gym", "Office" } },
        { "blank group name", groupName, " ", InputPopup::EMPTY_GROUP_NAME, "", SeedNotebooks,
            SeedLocations },
        { "unchanged group name is still sent", groupName, "Friends ", "", "", SeedNotebooks,
            SeedLocations, "Friends" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what earlier cases recorded, so the toasts and broadcasts counted below belong to
        // this case alone.
        bridge.clearCalls();
        answers.clear();
        // Brings both tables back to the seed: added rows go, and the titles that rename cases
        // changed, such as "Projects", return to "Work" and "Office".
        exec("DELETE FROM Notebook WHERE UBookID NOT IN ('1', '2', ?)", { WorkID });
        exec("UPDATE Notebook SET NotebookTitle = 'Work' WHERE UBookID = ?", { WorkID });
        exec("DELETE FROM Location WHERE ULocationID <> ?", { OfficeID });
        exec("UPDATE Location SET LocationName = 'Office' WHERE ULocationID = ?", { OfficeID });

        InputPopup *popup = openDialog(c.setUp);
        enter(popup, c.typed);
        settle();

        // Compares the whole list, so a second toast fails the case as well.
        EXPECT_EQ(toasts(), c.toast.isEmpty() ? QStringList() : QStringList { c.toast });
        if (c.toast.isEmpty()) {
            EXPECT_TRUE(stackNames().isEmpty()) << "closes";
        } else {
            EXPECT_EQ(stackNames(), QStringList { "InputPopup" }) << "stays open";
            EXPECT_EQ(popup->txtInput()->text(), c.inputAfter);
            // A refused dialog stays open and has to be closed by hand, or the next case would
            // find it on the stack.
            popup->close();
        }
        EXPECT_EQ(notebookTitles(), c.notebooks);
        EXPECT_EQ(locationNames(), c.locations);
        const auto groups = answersFor({}, InputPopup::GROUP_NAME_CHANGED);
        // A failed ASSERT leaves the whole test, so the remaining cases do not run; the EXPECT
        // checks above let them go on.
        ASSERT_EQ(groups.size(), c.groupBroadcast.isEmpty() ? 0 : 1);
        if (!groups.isEmpty()) {
            EXPECT_EQ(groups.first().type, "Tovra_Event");
            // Mode carries the trimmed name: "Friends " is sent as "Friends", even though it
            // equals the title the dialog opened with.
            EXPECT_EQ(groups.first().data.Mode, c.groupBroadcast);
        }
    }
}

// Follows a save past the dialog: the row must be in the table, and the reloaded list must come
// back as a broadcast with the mode of its kind.
TEST_F(InputPopupTest, WritesGoThroughTheStoreWhichReloadsItsList)
{
    struct Case
    {
        const char *what;
        std::function<void(InputPopup &)> setUp;
        QString typed;
        QString answerMode;
        QString sql; // reads the name written
        QVariantList params;
    };
    // A locationID that is not empty selects the location form. Without editMode the id is not
    // used for the new row, so the query for "Gym" insists on an id other than 'x'. The tables are
    // not reset between cases; the count of 1 holds because each case writes a different name.
    const Case cases[] = {
        { "new notebook", [](InputPopup &) {}, "Recipes", "GET_ALL_NOTEBOOK",
            "SELECT COUNT(*) FROM Notebook WHERE NotebookTitle = ? AND isSynced = 0",
            { "Recipes" } },
        { "renamed notebook",
            [](InputPopup &p) {
                p.name = p.title = "Work";
                p.notebookID = WorkID;
                p.editMode = true;
            },
            "Job", "GET_ALL_NOTEBOOK",
            "SELECT COUNT(*) FROM Notebook WHERE NotebookTitle = ? AND UBookID = ?",
            { "Job", WorkID } },
        { "new location", [](InputPopup &p) { p.locationID = "x"; }, "Gym", "GET_ALL_LOCATION",
            "SELECT COUNT(*) FROM Location WHERE LocationName = ? AND ULocationID <> 'x'",
            { "Gym" } },
        { "renamed location",
            [](InputPopup &p) {
                p.name = p.title = "Office";
                p.locationID = OfficeID;
                p.editMode = true;
            },
            "Studio", "GET_ALL_LOCATION",
            "SELECT COUNT(*) FROM Location WHERE LocationName = ? AND ULocationID = ?",
            { "Studio", OfficeID } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        answers.clear();
        enter(openDialog(c.setUp), c.typed);
        // Checked before waiting for the answer, so the dialog has to close without depending on
        // the reloaded list.
        EXPECT_TRUE(stackNames().isEmpty());
        const auto answer = waitFor(c.answerMode);
        // Stops here when no answer came, since the next line dereferences it.
        ASSERT_TRUE(answer) << "the list comes back";
        EXPECT_EQ(answer->type, "DATE_SELECTED");
        EXPECT_EQ(scalar(c.sql, c.params).toInt(), 1);
    }
}

TEST_F(InputPopupTest, EachModeShowsItsHeadInputAndButtons)
{
    struct Case
    {
        const char *what;
        std::function<void(InputPopup &)> setUp;
        QString head;
        QString input;
        QStringList buttons; // texts, which are also the names
    };
    // The group case also sets a locationID, which shows that popupType is looked at before the
    // ids. The last case sets a title without editMode, and the input stays empty.
    const Case cases[] = {
        { "group name",
            [](InputPopup &p) {
                p.popupType = "GROUP_NAME";
                p.title = "Friends";
                p.locationID = "ignored";
            },
            "Change Group Name", "Friends", { "Update", "Cancel" } },
        { "location rename",
            [](InputPopup &p) {
                p.title = p.name = "Office";
                p.locationID = OfficeID;
                p.editMode = true;
            },
            "Edit Location", "Office", { "Done", "Delete" } },
        { "new location", [](InputPopup &p) { p.locationID = "x"; }, "New Location", "",
            { "Save", "Cancel" } },
        { "notebook rename",
            [](InputPopup &p) {
                p.title = p.name = "Work";
                p.notebookID = WorkID;
                p.editMode = true;
            },
            "Edit Notebook", "Work", { "Done", "Delete" } },
        { "new notebook", [](InputPopup &p) { p.title = "not shown"; }, "New Notebook", "",
            { "Save", "Cancel" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InputPopup *popup = openDialog(c.setUp);
        EXPECT_EQ(popup->labHead()->text(), c.head);
        EXPECT_EQ(popup->txtInput()->text(), c.input);
        EXPECT_EQ(QStringList({ popup->btnSave()->text(), popup->btnCancel()->text() }), c.buttons);
        EXPECT_EQ(QStringList({ popup->btnSave()->objectName(), popup->btnCancel()->objectName() }),
            c.buttons);
        EXPECT_NEAR(popup->btnSave()->width(), popup->btnCancel()->width(), 1)
            << "they share the row";
        popup->close();
    }
}

TEST_F(InputPopupTest, DeleteClosesAndHandsTheItemToTheConfirmation)
{
    // isSelected follows a comparison of titles that respects case: "Work" gives 1 and "work"
    // gives 0.
    model.selectedNotebook = "Work";
    struct Case
    {
        const char *what;
        std::function<void(InputPopup &)> setUp;
        // Compared as a whole map, so a key too many fails too: a location is handed neither
        // isDefaultNoteBook nor isSelected.
        QVariantMap handed;
    };
    const Case cases[] = {
        { "location",
            [](InputPopup &p) {
                p.title = p.name = "Office";
                p.locationID = OfficeID;
                p.editMode = true;
            },
            { { "labHead", "Delete Location : Office" },
                { "labMessage", "Are you sure you want to delete this location ?" },
                { "itemID", OfficeID }, { "itemType", "LOCATION" }, { "isSynced", 0 } } },
        { "the selected notebook",
            [](InputPopup &p) {
                p.title = p.name = "Work";
                p.notebookID = WorkID;
                p.editMode = true;
                p.isDefault = true;
            },
            { { "labHead", "Delete Notebook : Work" },
                { "labMessage", "Are you sure you want to delete this notebook ?" },
                { "itemID", WorkID }, { "itemType", "NOTEBOOK" }, { "isSynced", 0 },
                { "isDefaultNoteBook", true }, { "isSelected", 1 } } },
        { "another notebook",
            [](InputPopup &p) {
                p.title = p.name = "work"; // the selected one is "Work"
                p.notebookID = "NB-2";
                p.editMode = true;
            },
            { { "labHead", "Delete Notebook : work" },
                { "labMessage", "Are you sure you want to delete this notebook ?" },
                { "itemID", "NB-2" }, { "itemType", "NOTEBOOK" }, { "isSynced", 0 },
                { "isDefaultNoteBook", false }, { "isSelected", 0 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InputPopup *popup = openDialog(c.setUp);
        // In edit mode the second button reads "Delete".
        QTest::mouseClick(popup->btnCancel(), Qt::LeftButton);
        // Expecting the alert alone also proves that the dialog left the stack. It is an ASSERT
        // because the top pop-up is dereferenced next.
        ASSERT_EQ(stackNames(), QStringList { "AlertPopup" });
        Popup *alert = stage->popups()->topPopup();
        EXPECT_TRUE(alert->isModal());
        // The handed data can be read back only from a PlaceholderPopup. For any other class just
        // the name and the modality are checked.
        if (auto *placeholder = qobject_cast<PlaceholderPopup *>(alert)) {
            EXPECT_EQ(placeholder->data().toMap(), c.handed);
        }
        alert->close();
    }
    settle();
    EXPECT_EQ(notebookTitles(), SeedNotebooks) << "nothing is deleted before the confirmation";
    EXPECT_EQ(locationNames(), SeedLocations);
}

TEST_F(InputPopupTest, CancelAndOutsideTapCloseWithoutWriting)
{
    InputPopup *popup = openDialog();
    popup->txtInput()->setText("Unsaved");
    QTest::mouseClick(popup->btnCancel(), Qt::LeftButton);
    EXPECT_TRUE(stackNames().isEmpty());

    openDialog()->txtInput()->setText("Unsaved");
    // A pop-up above it takes the tap itself.
    auto *above = new Popup("AbovePopup");
    above->open(stage->screens()->activeScreen());
    // The point lies near the corner, outside the centred dialog. With another pop-up on top, the
    // tap must leave both open; once that one has closed, the same tap closes the dialog.
    QTest::mouseClick(stage.get(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(stackNames(), QStringList({ "InputPopup", "AbovePopup" }));
    above->close();
    QTest::mouseClick(stage.get(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(stackNames().isEmpty());

    settle();
    EXPECT_EQ(notebookTitles(), SeedNotebooks);
}

TEST_F(InputPopupTest, SizesFollowTheDensityClass)
{
    struct Case
    {
        const char *profile;
        int width;
        int inputFont;
        int inputHeight; // 0: as laid out
        int buttonRow;
    };
    const Case cases[] = {
        { "phone-low", 384, 22, 0, 50 },
        { "phone-high", 480, 26, 0, 65 },
        { "phone-very-high", 576, 28, 70, 75 },
        { "phone-very-very-high", 650, 36, 95, 95 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile);
        // The sizes depend on the profile a stage is built with, so each case replaces the stage
        // made in SetUp() or by the case before.
        useProfile(DeviceProfile::byName(c.profile));
        InputPopup *popup = openDialog();
        EXPECT_EQ(popup->width(), c.width);
        // pixelSize() gives -1 for a font set in points, so this holds only when the size was set
        // in pixels.
        EXPECT_EQ(popup->txtInput()->font().pixelSize(), c.inputFont);
        if (c.inputHeight) {
            EXPECT_EQ(popup->txtInput()->height(), c.inputHeight);
        }
        EXPECT_EQ(popup->btnSave()->parentWidget()->height(), c.buttonRow);
        expectCentred(popup);
        // QFontInfo reports the font really in use, while QFont gives the one asked for. The check
        // therefore fails if Carlito is not available and another font is substituted.
        EXPECT_EQ(QFontInfo(popup->txtInput()->font()).family(), "Carlito");
    }
}

TEST_F(InputPopupTest, TheDialogRisesAboveTheKeyboardAndSettlesWhenItCloses)
{
    // Covers the rows from 450 to 799. It is set before the dialog opens, because opening already
    // asks for the keyboard.
    const QRect keyboard(0, 450, 480, 350);
    stage->setSoftKeyboardGeometryForTesting(keyboard);
    // Qt gives keyboard focus only to widgets in the active window, and the keyboard follows the
    // focus of the input.
    QApplication::setActiveWindow(stage.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));

    InputPopup *popup = openDialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->isSoftKeyboardOpen(); }))
        << "the dialog asks for the keyboard";
    // QRect::bottom() is the last row covered, so a dialog that ends flush above the keyboard
    // gives 449.
    EXPECT_LE(popup->geometry().bottom(), keyboard.top());
    EXPECT_NEAR(popup->geometry().center().x(), stage->rect().center().x(), 1);

    stage->clearKeyboardFocus();
    EXPECT_FALSE(popup->txtInput()->hasFocus());
    expectCentred(popup);

    // Brings the keyboard back, so that the dialog is closed while it still holds the focus.
    popup->txtInput()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->isSoftKeyboardOpen(); }));
    popup->close();
    EXPECT_FALSE(stage->isSoftKeyboardOpen()) << "the focus goes with the dialog";
}

} // namespace
