#include "com/views/NoteView.h"

#include "clock/Clock.h"
#include "com/components/HomeScreenHeader.h"
#include "com/components/NoteItemList.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/renderers/noteItems/QuickNoteTitleRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/Class/NoteNavigationDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/ResolutionManager.h"
#include "com/views/Homescreen.h"
#include "com/views/NoteCoachOverlay.h"
#include "storage/StorageLocations.h"
#include "support/CoachRings.h"
#include "support/FullDisk.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QPlainTextEdit>
#include <QToolButton>
#include <memory>

namespace {

// A Monday in June.
const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00.250Z", Qt::ISODate);

class NoteViewTest : public MainDbFixture
{
protected:
    ScopedClock clock { kNow, "Europe/Berlin" };
    std::unique_ptr<Stage> stage;

    void SetUp() override
    {
        // Installed ahead of the base set-up. Writes fail only while a FullDisk object is alive,
        // which one test arranges for the length of a block.
        FullDisk::install();
        MainDbFixture::SetUp();
        createAlertDatabase();
        // The singleton keeps its values between tests, so ids from an earlier note are cleared
        // before a screen can read them.
        AppModel &model = AppModel::getInstance();
        model.deviceMACAddress = "DEV";
        model.noteID = "";
        model.notebookID = "";
        NoteView::registerWithUi();
        AlertPopup::registerWithUi();
        HomeStandIn::registerWithUi();
        stage = std::make_unique<Stage>();
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
    }

    void TearDown() override
    {
        // The screens go before the database does, and the work they leave queued is run in
        // between.
        stage.reset();
        settleAll();
        MainDbFixture::TearDown();
    }

    void settleAll()
    {
        settle();
        // Ends only this helper when it fails; the test carries on with the failure recorded.
        ASSERT_TRUE(drain());
    }

    // An open edit and an open transaction go together, so the tests use this to tell whether an
    // edit has really begun or ended.
    bool inTransaction() { return DataAccess::mainConnection()->inTransaction(); }

    // Null when the active screen is not a note, as after leaving to the home screen.
    NoteView *view() const { return qobject_cast<NoteView *>(stage->screens()->activeScreen()); }

    NoteView *open(const QString &action, const QString &noteID = QString())
    {
        NoteNavigationDataClass nav;
        nav.Action = action;
        nav.noteID = noteID;
        // A stored note is opened from notebook "1"; a new one starts without a notebook.
        nav.notebookID = noteID.isEmpty() ? QString() : QStringLiteral("1");
        stage->screens()->pushScreen(UiRegistry::screen(NoteView::NAME), QVariant::fromValue(nav));
        settleAll();
        return view();
    }

    // A file in the media folder and its thumbnail; the paths.
    QStringList addMedia(const QString &name)
    {
        const QString media = StorageLocations::internalMediaFolder();
        const QString thumbs = StorageLocations::applicationStorageDirectory() + "/thumbnails";
        QDir().mkpath(media);
        QDir().mkpath(thumbs);
        // The order matters to callers: the media file comes first, then its thumbnail, which has
        // the same name with "th_" in front.
        QStringList paths { media + "/" + name, thumbs + "/th_" + name };
        for (const QString &path : paths) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        return paths;
    }

    // Gives bare file names, so a count of 2 means that both the media file and its thumbnail
    // survive.
    static QStringList existing(const QStringList &paths)
    {
        QStringList out;
        for (const QString &p : paths)
            if (QFile::exists(p))
                out << QFileInfo(p).fileName();
        return out;
    }

    QStringList tagNames(const QString &noteID)
    {
        // Lower-cased and sorted, so a comparison depends neither on the case the tags were stored
        // in nor on the order of the rows.
        QStringList out;
        for (const QVariantMap &r :
            query("SELECT t.TagName FROM NoteTags n JOIN Tag t ON t.UTagID = n.UTagID "
                  "WHERE n.UNoteID = ? AND n.isDeleted = 0",
                { noteID }))
            out << r["TagName"].toString().toLower();
        out.sort();
        return out;
    }

    // The item list arrives after the store's pause between its reads.
    bool waitRows(NoteView *v, int rows)
    {
        // Counts rows of the list, not items: a pair of pictures is one row.
        return QTest::qWaitFor([&] { return v->leftScroller()->rowCount() == rows; }, kWaitMs);
    }

    QString rowTexts(NoteView *v)
    {
        QStringList out;
        // A row is either one item or a list of items shown side by side. Lists get brackets even
        // when they hold one item, so "[t2] t3" is a row with a lone picture followed by a row
        // that is a plain item.
        for (const QVariant &row : v->leftNoteItems()) {
            if (row.typeId() == QMetaType::QVariantList) {
                QStringList pair;
                for (const QVariant &item : row.toList())
                    pair << item.toMap()["AttachmentTitle"].toString();
                out << "[" + pair.join(",") + "]";
            } else {
                out << row.toMap()["AttachmentTitle"].toString();
            }
        }
        return out.join(" ");
    }

    // An opened note: pictures, a quick text and a video, a minute apart.
    void addFilledNote(const QString &id)
    {
        addNote(id, "2025-05-01 08:00:00.000");
        const QStringList kinds { "PICTURE", "PICTURE", "PICTURE", "QuickNote", "VIDEO",
            "PICTURE" };
        // The index is the item's id, title, file name and minute, so A3 is the quick text "t3" at
        // 08:03. The time pattern has room for one digit, which limits the list to ten kinds.
        for (int i = 0; i < kinds.size(); ++i)
            addAttachment(QString("A%1").arg(i), id, kinds[i], QString("t%1").arg(i),
                QString("f%1.jpg").arg(i), QString("2025-05-01 08:0%1:00.000").arg(i));
    }

    // A fresh stage of this phone, upright or turned, the home below, with
    // the note hints not yet seen.
    void showHintsOn(const DeviceProfile &p, Qt::Orientation o)
    {
        // Cleared before a note is opened, since the flags decide then whether the hints are
        // shown.
        AppModel::getInstance().coachNoteEdit = false;
        AppModel::getInstance().coachNoteView = false;
        // Reset on its own line so that the old stage is gone before the new one is built;
        // assigning directly would have both alive for a moment.
        stage.reset();
        stage = std::make_unique<Stage>(p);
        stage->setOrientation(o);
        ResolutionManager resolution(p);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
    }
};

TEST_F(NoteViewTest, NewNoteKindsStartAnEditInATransaction)
{
    struct Case
    {
        QString action;
        QString rows;
        QString header; // the quick-add editors put the header aside
    };
    // A plain new note starts with one placeholder quick text, while the quick-add kinds start
    // with an empty list.
    const QList<Case> cases { { "CREATE_NOTE", "Add Quick Text", "edit" },
        { "QUICK_ADD_TODO", "", "reminder" }, { "QUICK_ADD_EVENT", "", "reminder" } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action.toStdString());
        // Without this a "New Note" toast from the case before would satisfy the check below.
        bridge.clearCalls();
        NoteView *v = open(c.action);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->currentState(), "edit");
        EXPECT_EQ(v->scrHead()->currentState(), c.header);
        EXPECT_TRUE(AppModel::getInstance().bNoteEditable);
        EXPECT_TRUE(inTransaction());
        EXPECT_TRUE(waitRows(v, c.rows.isEmpty() ? 0 : 1));
        EXPECT_EQ(rowTexts(v), c.rows);
        EXPECT_TRUE(toasts().contains("New Note"));
        // Remembered now because leaving the note clears it from the model, and the row has to be
        // looked up afterwards.
        const QString id = AppModel::getInstance().noteID;
        EXPECT_FALSE(id.isEmpty());
        // Leaving an untouched new note: nothing of it remains.
        v->onCancelPress();
        settleAll();
        EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
        EXPECT_FALSE(stage->popups()->hasPopups()) << "nothing is asked";
        EXPECT_FALSE(inTransaction());
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM Notes WHERE UNoteID = ?", { id }).toInt(), 0);
        EXPECT_EQ(AppModel::getInstance().noteID, "");
    }
}

// A left note's parts may broadcast while they go (a focused field closes the
// soft keyboard); the note, half destroyed by then, must not act on it.
TEST_F(NoteViewTest, ALeftNoteHearsNothingWhileItsPartsGo)
{
    struct Leaving : QWidget
    {
        using QWidget::QWidget;
        // Qt deletes a widget's children in the base destructor, after the body of the note's own
        // destructor has run. This broadcast therefore comes at the moment the note can no longer
        // handle it.
        ~Leaving() override
        {
            OptionDataClass data;
            // An action with a visible effect: a note that still listened would put "NB-late" into
            // the model's notebook id.
            data.Action = QStringLiteral("NOTEBOOK_CHANGED");
            data.selContextID = QStringLiteral("NB-late");
            TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
        }
    };
    NoteView *v = open("CREATE_NOTE");
    ASSERT_NE(v, nullptr);
    // Owned by the note through its parent, so it is destroyed along with it.
    new Leaving(v);
    v->onCancelPress();
    settleAll();
    EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
    EXPECT_EQ(AppModel::getInstance().notebookID, "");
}

TEST_F(NoteViewTest, OpenedNoteShowsItsItemsInPairsAndWaitsInView)
{
    addFilledNote("N1");
    NoteView *v = open("OPEN_NOTE", "N1");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->currentState(), "view");
    EXPECT_FALSE(AppModel::getInstance().bNoteEditable);
    EXPECT_EQ(AppModel::getInstance().noteID, "N1");
    EXPECT_FALSE(inTransaction());
    // Six items make four rows. Neighbouring pictures and videos are joined two at a time and a
    // quick text ends the run: t0 and t1 pair up, t2 is left alone before t3, then t4 and t5 pair
    // up.
    ASSERT_TRUE(waitRows(v, 4));
    EXPECT_EQ(rowTexts(v), "[t0,t1] [t2] t3 [t4,t5]");
    EXPECT_FALSE(AppModel::getInstance().isScreenLoading);

    // A deletion elsewhere reloads the list.
    exec("UPDATE NoteAttachment SET isDeleted = 1 WHERE UNoteAttachmentID = 'A3'");
    OptionDataClass refresh;
    refresh.Action = "REFRESH_DATA";
    refresh.Mode = "ITEM_DELETED_UPDATED";
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, refresh);
    ASSERT_TRUE(waitRows(v, 3));
    // With t3 gone the five remaining media items form one run, so they are paired anew from the
    // start and t5 is now the one left over.
    EXPECT_EQ(rowTexts(v), "[t0,t1] [t2,t4] [t5]");

    // Filed into another notebook at once.
    OptionDataClass moved;
    moved.Action = "NOTEBOOK_CHANGED";
    moved.selContextID = "2";
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, moved);
    // No edit is open, so the move is not held back for a Done; the cross-reference row already
    // has the new notebook once the work has settled.
    settleAll();
    EXPECT_EQ(AppModel::getInstance().notebookID, "2");
    EXPECT_EQ(
        scalar("SELECT UBookID FROM NotebookXReference WHERE UNoteID = 'N1'").toString(), "2");

    // The back key in view leaves at once.
    OptionDataClass back;
    back.Action = "BACK_CLICKED";
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, back);
    // One pass of the event loop has to be enough, which is why settleAll is not used here.
    QCoreApplication::processEvents();
    EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
}

TEST_F(NoteViewTest, DoneKeepsTheEditThenTagsAndDeletesTheDroppedFiles)
{
    addFilledNote("N1");
    // Words of the title that must not become tags.
    AppModel::getInstance().acStopWords = QStringList { "the", "to" };
    NoteView *v = open("OPEN_NOTE", "N1");
    ASSERT_TRUE(waitRows(v, 4));
    v->onEditClicked();
    settleAll();
    ASSERT_TRUE(inTransaction());
    const QStringList dropped = addMedia("old.jpg");
    const QStringList made = addMedia("new.jpg");
    // Given by its thumbnail's name, yet both the thumbnail and the media file are expected to go.
    v->deletedFiles().append("th_old.jpg");
    v->newNoteFiles().append("new.jpg");
    // The stored title is emptied, so the one found after the save can only have come from the
    // navigation data set next.
    exec("UPDATE Notes SET NoteTitle = '' WHERE UNoteID = 'N1'");
    v->navigationData().noteTitle = "Trip to the lake";
    v->onDoneClicked();
    // Done only starts the save. The screen changes state, and the files are removed, after the
    // store has answered; otherwise a failed save would leave items without their files.
    EXPECT_EQ(v->currentState(), "edit") << "until the store has written the note";
    EXPECT_EQ(existing(dropped).size(), 2) << "files wait for the save";
    settleAll();
    EXPECT_EQ(v->currentState(), "view");
    EXPECT_FALSE(AppModel::getInstance().bNoteEditable);
    EXPECT_FALSE(inTransaction());
    EXPECT_EQ(stage->screens()->activeScreen(), v) << "Done stays on the note";
    EXPECT_EQ(
        scalar("SELECT NoteTitle FROM Notes WHERE UNoteID = 'N1'").toString(), "Trip to the lake");
    // "Trip to the lake" loses "to" and "the" as stop words, leaving "trip" and "lake"; "june" and
    // "monday" come from the fixed date.
    EXPECT_EQ(tagNames("N1"), (QStringList { "june", "lake", "monday", "trip" }));
    EXPECT_TRUE(existing(dropped).isEmpty());
    EXPECT_EQ(existing(made).size(), 2);
    EXPECT_TRUE(v->deletedFiles().isEmpty());
    // The list is emptied while the files stay: they now belong to a saved note, and a later
    // discard must not delete them.
    EXPECT_TRUE(v->newNoteFiles().isEmpty());
}

TEST_F(NoteViewTest, DiscardDropsTheEditAndItsNewFilesOnly)
{
    struct Case
    {
        QString noteID;
        QString toast;
    };
    // The same discard is run on a note that was never saved and on a stored one, which differ in
    // the toast and in whether the row survives.
    for (const Case &c :
        { Case { "", "Note Discarded..." }, Case { "N1", "Note changes Discarded..." } }) {
        SCOPED_TRACE(c.toast.toStdString());
        if (!c.noteID.isEmpty())
            addFilledNote(c.noteID);
        NoteView *v = open(c.noteID.isEmpty() ? "CREATE_NOTE" : "OPEN_NOTE", c.noteID);
        if (!c.noteID.isEmpty())
            v->onEditClicked();
        const QString id = AppModel::getInstance().noteID;
        const QStringList dropped = addMedia("old.jpg");
        const QStringList made = addMedia("rec.mp4");
        v->deletedFiles().append("old.jpg");
        v->newNoteFiles().append("rec.mp4");
        // Toasts from opening the note, or from the previous case, are dropped so that only those
        // of the discard are checked.
        bridge.clearCalls();
        // The answer is broadcast as the dialog would give it, without the dialog being opened.
        OptionDataClass answer;
        answer.Action = "ON_DISCARD";
        answer.Mode = "NOTE_EDIT";
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, answer);
        settleAll();
        EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
        EXPECT_TRUE(toasts().contains(c.toast));
        EXPECT_FALSE(inTransaction());
        // Files made during the edit have no item once it is rolled back, so they are removed.
        // Those of deleted items stay, because the rollback brings the items back.
        EXPECT_TRUE(existing(made).isEmpty());
        EXPECT_EQ(existing(dropped).size(), 2);
        const int notes = scalar("SELECT COUNT(*) FROM Notes WHERE UNoteID = ?", { id }).toInt();
        EXPECT_EQ(notes, c.noteID.isEmpty() ? 0 : 1);
        // Cleared by hand, since the discard rightly left them and the next case uses the same
        // names.
        QFile::remove(dropped[0]);
        QFile::remove(dropped[1]);
    }
}

TEST_F(NoteViewTest, CancelWithContentAsksAndSaveLeavesOnlyOnceWritten)
{
    addNote("N2", "2025-05-01 08:00:00.000");
    // With no title of its own, the note has to take one from its quick text when it is saved.
    exec("UPDATE Notes SET NoteTitle = '' WHERE UNoteID = 'N2'");
    addAttachment("Q1", "N2", "QuickNote", "Buy milk\nand eggs at the corner shop", "",
        "2025-05-01 09:00:00.000");
    NoteView *v = open("OPEN_NOTE", "N2");
    const QString id = "N2";
    ASSERT_TRUE(waitRows(v, 1));
    v->onEditClicked();
    settleAll();

    v->onBackClicked();
    ASSERT_TRUE(stage->popups()->hasPopups()) << "a note with content is not dropped unasked";
    auto *dialog = qobject_cast<AlertPopup *>(stage->popups()->topPopup());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->labMessage()->text(), "Note is not saved.. \nDo you want to save it ? ");
    // While the question is open nothing is decided yet: the note stays on screen and its
    // transaction stays open.
    EXPECT_EQ(stage->screens()->activeScreen(), v);
    EXPECT_TRUE(inTransaction());

    dialog->btnSave()->click();
    settleAll();
    EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
    // Fits a cut at 24 characters of the raw text: 8 for "Buy milk", 1 for the line feed and 15
    // for "and eggs at the". The line feed then becomes two spaces, which makes the title 25 long.
    EXPECT_EQ(scalar("SELECT NoteTitle FROM Notes WHERE UNoteID = ?", { id }).toString(),
        "Buy milk  and eggs at the");
    EXPECT_FALSE(inTransaction());
}

TEST_F(NoteViewTest, RefusedSaveLeavesTheNoteInEdit)
{
    // Both ways of saving are tried, as the dialog's Save would leave the note on success while
    // Done would stay on it.
    for (const bool fromDialog : { false, true }) {
        SCOPED_TRACE(fromDialog ? "Save" : "Done");
        addFilledNote("N1");
        NoteView *v = open("OPEN_NOTE", "N1");
        ASSERT_TRUE(waitRows(v, 4));
        v->onEditClicked();
        settleAll();
        const QStringList dropped = addMedia("old.jpg");
        v->deletedFiles().append("old.jpg");
        // ABORT undoes only the statement that failed and leaves the transaction open, so the save
        // is refused but the edit can go on.
        exec("CREATE TRIGGER refuse BEFORE UPDATE ON Notes BEGIN SELECT RAISE(ABORT, 'no'); "
             "END");
        if (fromDialog) {
            OptionDataClass answer;
            answer.Action = "ON_SAVE";
            answer.Mode = "NOTE_EDIT";
            TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, answer);
        } else {
            v->onDoneClicked();
        }
        settleAll();
        // Holds for Save as well: the screen is left only after a successful write.
        EXPECT_EQ(stage->screens()->activeScreen(), v);
        EXPECT_EQ(v->currentState(), "edit");
        EXPECT_TRUE(AppModel::getInstance().bNoteEditable);
        EXPECT_TRUE(inTransaction());
        // The files and the list naming them are untouched, so a second attempt at saving can
        // still remove them.
        EXPECT_EQ(existing(dropped).size(), 2);
        EXPECT_EQ(v->deletedFiles().names(), QStringList { "old.jpg" });
        // Tags are written after the note itself, so a refused save must not leave any.
        EXPECT_TRUE(tagNames("N1").isEmpty());

        // Discard still ends the edit; the store takes writes again.
        OptionDataClass discard;
        discard.Action = "ON_DISCARD";
        discard.Mode = "NOTE_EDIT";
        TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, discard);
        settleAll();
        EXPECT_FALSE(inTransaction());
        // The trigger and the note are removed, since the second pass adds N1 and creates the
        // trigger again.
        exec("DROP TRIGGER refuse");
        exec("DELETE FROM NotebookXReference WHERE UNoteID = 'N1'");
        exec("DELETE FROM NoteAttachment WHERE UNoteID = 'N1'");
        exec("DELETE FROM Notes WHERE UNoteID = 'N1'");
    }
}

// A full disk fails the commit, and SQLite takes the whole edit back: the
// note is as it was stored, so the screen says why and leaves it as a
// discard does, keeping the files of the items the store still holds.
TEST_F(NoteViewTest, AFullDiskAtTheSaveSaysSoAndLeavesTheStoredNote)
{
    for (const QString &noteID : { QString(), QStringLiteral("N1") }) {
        SCOPED_TRACE(noteID.isEmpty() ? "new note" : "opened note");
        if (!noteID.isEmpty())
            addFilledNote(noteID);
        NoteView *v = open(noteID.isEmpty() ? "CREATE_NOTE" : "OPEN_NOTE", noteID);
        if (!noteID.isEmpty()) {
            ASSERT_TRUE(waitRows(v, 4));
            // Only a stored note needs this; a new one is in edit from the start.
            v->onEditClicked();
        }
        settleAll();
        ASSERT_TRUE(inTransaction());
        const QString id = AppModel::getInstance().noteID;
        // Read before the save, to show later that the stored title came back unchanged.
        const QString before
            = scalar("SELECT NoteTitle FROM Notes WHERE UNoteID = ?", { id }).toString();
        const QStringList dropped = addMedia("old.jpg");
        const QStringList made = addMedia("rec.mp4");
        v->deletedFiles().append("old.jpg");
        v->newNoteFiles().append("rec.mp4");
        // A title long enough that the file must grow to hold it.
        v->navigationData().noteTitle = QString(20000, QLatin1Char('w'));
        bridge.clearCalls();
        {
            // The disk is full only inside this block, so the checks after it can use the database
            // normally.
            FullDisk full;
            v->onDoneClicked();
            settleAll();
        }
        EXPECT_FALSE(toasts().contains("Note Saved...")) << toasts().join(" | ").toStdString();
        EXPECT_TRUE(toasts().contains("A - Notes DAO Err - database or disk is full"))
            << toasts().join(" | ").toStdString();
        // Differs from a refused update, after which the edit stays open: here the transaction is
        // gone, so there is nothing left to edit and the screen is left.
        EXPECT_EQ(stage->screens()->activeScreenName(), "Homescreen");
        EXPECT_FALSE(AppModel::getInstance().bNoteEditable);
        EXPECT_FALSE(inTransaction());
        // The row of a new note existed only in the transaction and goes with it; N1 was stored
        // before and remains.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM Notes WHERE UNoteID = ?", { id }).toInt(),
            noteID.isEmpty() ? 0 : 1);
        if (!noteID.isEmpty()) {
            EXPECT_EQ(scalar("SELECT NoteTitle FROM Notes WHERE UNoteID = ?", { id }).toString(),
                before);
        }
        EXPECT_EQ(existing(dropped).size(), 2) << "the stored items keep their files";
        EXPECT_TRUE(existing(made).isEmpty()) << "the taken-back items leave none";
        // These files are kept by the code under test, so they are removed here before the next
        // case adds them again.
        QFile::remove(dropped[0]);
        QFile::remove(dropped[1]);
    }
}

TEST_F(NoteViewTest, LeavingRemovesUntouchedPlaceholdersOfAllNotes)
{
    // Both items belong to a note that is never opened here. P1 still has the placeholder's text
    // while P2 has been typed over, and only the text tells them apart.
    addNote("OLD", "2025-05-01 08:00:00.000");
    addAttachment("P1", "OLD", "QuickNote", "Add Quick Text", "", "2025-05-01 08:00:00.000");
    addAttachment("P2", "OLD", "QuickNote", "typed", "", "2025-05-01 08:00:00.000");
    NoteView *v = open("CREATE_NOTE");
    v->onDoneClicked();
    settleAll();
    ASSERT_EQ(v->currentState(), "view");
    const QString id = AppModel::getInstance().noteID;
    // A note holding nothing but its placeholder gives no words for a title, so the fixed one is
    // stored.
    EXPECT_EQ(scalar("SELECT NoteTitle FROM Notes WHERE UNoteID = ?", { id }).toString(),
        "untitled note");
    // The clean-up is tied to leaving the screen, not to Done.
    v->onBackClicked();
    settleAll();
    EXPECT_EQ(AppModel::getInstance().noteID, "");
    QStringList left;
    for (const QVariantMap &r : query("SELECT UNoteAttachmentID FROM NoteAttachment WHERE "
                                      "isDeleted = 0 AND AttachmentType = 'QuickNote'"))
        left << r["UNoteAttachmentID"].toString();
    // P1 is gone although its note was not the one being left.
    EXPECT_FALSE(left.contains("P1"));
    EXPECT_TRUE(left.contains("P2"));
}

// Done tapped while the quick text is still being typed: the text is the
// note's, kept by the save and by leaving the note, on a new note and on an
// edit alike.
TEST_F(NoteViewTest, DoneKeepsTheQuickTextStillBeingTyped)
{
    addNote("N1", "2025-05-01 08:00:00.000");
    addAttachment("Q1", "N1", "QuickNote", "Buy milk", "", "2025-05-01 08:01:00.000");
    struct Case
    {
        const char *name;
        QString action;
        QString noteID;
    };
    for (const Case &c : { Case { "new note", "CREATE_NOTE", "" },
             Case { "edited note", "OPEN_NOTE", "N1" } }) {
        SCOPED_TRACE(c.name);
        NoteView *v = open(c.action, c.noteID);
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(waitRows(v, 1));
        if (c.action == "OPEN_NOTE") {
            v->onEditClicked();
            settleAll();
        }
        const QString noteID = AppModel::getInstance().noteID;
        // The rows can be counted before their widgets are drawn, so the card is waited for
        // separately.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !v->itemRows().isEmpty(); }, kWaitMs));
        auto *card = qobject_cast<QuickNoteTitleRenderer *>(v->itemRows().first());
        ASSERT_NE(card, nullptr);
        // A field gets keyboard focus only in an active window, so the stage has to be active
        // before the keys are sent.
        stage->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
        QWidget *field = card->findChild<QPlainTextEdit *>();
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, kWaitMs));
        // Selects the text already in the field, so that the typing replaces it instead of adding
        // to it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, "Oat milk and honey");
        // Done takes no focus: the field still has it.
        v->scrHead()->btnDone()->click();
        settleAll();
        ASSERT_EQ(v->currentState(), "view");
        // The live quick texts of the note, as stored.
        const auto stored = [&] {
            QStringList out;
            for (const QVariantMap &r :
                query("SELECT AttachmentTitle FROM NoteAttachment WHERE UNoteID = ? "
                      "AND AttachmentType = 'QuickNote' AND isDeleted = 0",
                    { noteID }))
                out << r["AttachmentTitle"].toString();
            return out;
        };
        // The whole list is compared: the old text must not remain beside the new one, and the new
        // one must not be stored twice.
        EXPECT_EQ(stored(), QStringList { "Oat milk and honey" });
        EXPECT_FALSE(inTransaction());
        // Leaving removes untouched placeholders, and the new note's quick text began as one. It
        // survives only if the typed text has replaced the placeholder's in the store.
        v->onBackClicked();
        settleAll();
        EXPECT_EQ(stored(), QStringList { "Oat milk and honey" }) << "after leaving the note";
    }
}

TEST_F(NoteViewTest, HomeNewNoteButtonOpensANoteThatDoneSaves)
{
    AppModel::getInstance().coachHome = true;
    stage->screens()->pushScreen<Homescreen>();
    auto *home = qobject_cast<Homescreen *>(stage->screens()->activeScreen());
    ASSERT_NE(home, nullptr);
    home->header()->btnNewNote()->click();
    settleAll();
    NoteView *v = view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->currentState(), "edit");
    // Taken while the note is open, and used to prove that Done stored this note and not some
    // other.
    const QString id = AppModel::getInstance().noteID;
    v->scrHead()->btnDone()->click();
    settleAll();
    EXPECT_EQ(v->currentState(), "view");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Notes WHERE UNoteID = ?", { id }).toInt(), 1);
    EXPECT_FALSE(inTransaction());
}

TEST_F(NoteViewTest, ANewNoteSavedOnTheScreenIsEditedAgainAsAStoredOne)
{
    NoteView *v = open("CREATE_NOTE", "");
    const QString id = AppModel::getInstance().noteID;
    v->onDoneClicked();
    settleAll();
    ASSERT_EQ(v->currentState(), "view");
    // After the save the note must count as stored, although this screen was opened to create it.
    v->onEditClicked();
    settleAll();
    ASSERT_TRUE(inTransaction());
    OptionDataClass answer;
    answer.Action = "ON_DISCARD";
    answer.Mode = "NOTE_EDIT";
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, answer);
    settleAll();
    // The toast shows which of the two discards ran. Treating the note as new again would report
    // it as discarded and lose the saved row.
    EXPECT_TRUE(toasts().contains("Note changes Discarded..."));
    EXPECT_FALSE(toasts().contains("Note Discarded...")) << "the note is still stored";
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Notes WHERE UNoteID = ?", { id }).toInt(), 1);
    EXPECT_FALSE(inTransaction());
}

// Needs neither a stage nor a database, because the title is worked out from the rows alone.
TEST(NoteViewTitle, ComesFromTheLeadingQuickTextsOrTheFirstOtherRow)
{
    const auto item = [](const QString &kind, const QVariantMap &fields) {
        QVariantMap row = fields;
        row["AttachmentType"] = kind;
        return QVariant(row);
    };
    // Both count as empty: the placeholder because it is the app's own text, the blank one because
    // it holds only spaces.
    const QVariant placeholder = item("QuickNote", { { "AttachmentTitle", "Add Quick Text" } });
    const QVariant blank = item("QuickNote", { { "AttachmentTitle", "  " } });
    struct Case
    {
        const char *name;
        QVariantList rows;
        QString title;
    };
    // The first row with usable content decides. With "\r\n" the break already takes two of the 24
    // characters, so the long text ends at "th", one letter sooner than with a single "\n". An
    // event or to-do gives its own title, a recommendation gives none, a link with no file name
    // falls back to the original name, and a row of pictures is judged by its item.
    const QList<Case> cases {
        { "no rows", {}, "untitled note" },
        { "only placeholders", { placeholder, blank }, "untitled note" },
        { "long quick text",
            { placeholder,
                item("QuickNote",
                    { { "AttachmentTitle", "Buy milk\r\nand eggs at the corner shop" } }) },
            "Buy milk  and eggs at th" },
        { "event before quick text",
            { item("Event", { { "EventReminderTitle", "Dentist" } }),
                item("QuickNote", { { "AttachmentTitle", "call first" } }) },
            "Dentist" },
        { "to-do", { blank, item("TODO", { { "TodoTitle", "Packing" } }) }, "Packing" },
        { "clue", { item("RECOMMENDATION", { { "AttachmentTitle", "x" } }) }, "untitled note" },
        { "unnamed link",
            { item("Weblink", { { "FileName", "" }, { "OriginalFileName", "http://a.b" } }) },
            "http://a.b" },
        { "recording", { item("VOICE", { { "FileName", "r.mp4" } }) }, "r.mp4" },
        { "pictures",
            { QVariant(QVariantList { item("PICTURE", { { "OriginalFileName", "p.jpg" } }) }) },
            "p.jpg" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(NoteView::autoTitle(c.rows), c.title) << c.name;
}

} // namespace

TEST_F(NoteViewTest, FirstUseHintsCoverEachKindOfNoteUntilDismissed)
{
    struct Case
    {
        QString action;
        QString noteID;
        bool dismissed;
        QString kind; // empty: no hints
    };
    // Added once and opened by two of the cases; viewing does not change it.
    addFilledNote("N1");
    const QList<Case> cases { { "CREATE_NOTE", "", false, "edit" },
        { "OPEN_NOTE", "N1", false, "view" }, { "CREATE_NOTE", "", true, "" },
        { "OPEN_NOTE", "N1", true, "" } };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.action + " dismissed " + QString::number(c.dismissed)).toStdString());
        // Both flags are set before the note opens, so each case starts from a known state
        // whichever kind of hint it would show.
        AppModel::getInstance().coachNoteEdit = c.dismissed;
        AppModel::getInstance().coachNoteView = c.dismissed;
        NoteView *v = open(c.action, c.noteID);
        ASSERT_NE(v, nullptr);
        auto *hints = v->findChild<NoteCoachOverlay *>();
        // A missing overlay reads as an empty kind, so one comparison covers both the kind shown
        // and the absence of hints.
        EXPECT_EQ(hints ? hints->kind() : QString(), c.kind);
        if (hints) {
            // The overlay has to cover the note completely, as its marks are placed over parts of
            // the screen.
            EXPECT_EQ(hints->geometry(), v->rect());
        }
        // Taken off directly, without the note's own way of leaving, so the next case opens above
        // the home screen again.
        stage->screens()->popScreen();
        settleAll();
    }
}

// The note hints ring the header's buttons and the tools they name,
// wherever the density puts them, upright and turned.
TEST_F(NoteViewTest, HintsRingTheButtonsTheyNameOnEveryProfile)
{
    addFilledNote("N1");
    struct Case
    {
        QString action;
        QString noteID;
        QStringList header;
        QStringList tools;
    };
    // The two kinds of hint point at different controls, so each case names the header buttons and
    // the tool to be ringed.
    const QList<Case> cases {
        { "CREATE_NOTE", "", { "Cancel", "Done" }, { "btnMenu" } },
        { "OPEN_NOTE", "N1", { "Edit", "Search" }, { "btnColor" } },
    };
    for (const DeviceProfile &p : DeviceProfile::profiles()) {
        for (const Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
            for (const Case &c : cases) {
                SCOPED_TRACE(p.name.toStdString() + (o == Qt::Vertical ? " port " : " land ")
                    + c.action.toStdString());
                // Each combination gets a fresh stage with the hint flags cleared, so no layout or
                // dismissal carries over.
                showHintsOn(p, o);
                NoteView *v = open(c.action, c.noteID);
                ASSERT_NE(v, nullptr);
                auto *hints = v->findChild<NoteCoachOverlay *>();
                ASSERT_NE(hints, nullptr);
                // The buttons are looked up by object name inside their own bar, so renaming one
                // of these widgets breaks this test.
                auto *header = v->findChild<QWidget *>("NoteScreenHeader");
                auto *tools = v->findChild<QWidget *>("NoteOptionHeader");
                ASSERT_TRUE(header && tools);
                for (const QString &name : c.header)
                    EXPECT_TRUE(ringDrawnRound(hints, header->findChild<QWidget *>(name)))
                        << name.toStdString();
                for (const QString &name : c.tools)
                    EXPECT_TRUE(ringDrawnRound(hints, tools->findChild<QWidget *>(name)))
                        << name.toStdString();
            }
        }
    }
}

// The note hints read apart on every phone, upright and turned: no caption
// over another and no arrow through another mark's caption.
TEST_F(NoteViewTest, HintCaptionsAndArrowsStayClearOnEveryProfile)
{
    addFilledNote("N1");
    for (const DeviceProfile &p : DeviceProfile::profiles()) {
        for (const Qt::Orientation o : { Qt::Vertical, Qt::Horizontal }) {
            // An empty id opens a new note with the edit hints, and N1 opens with the view hints.
            for (const QString &noteID : { QString(), QStringLiteral("N1") }) {
                SCOPED_TRACE(p.name.toStdString() + (o == Qt::Vertical ? " port " : " land ")
                    + (noteID.isEmpty() ? "new" : "opened"));
                showHintsOn(p, o);
                NoteView *v = open(noteID.isEmpty() ? "CREATE_NOTE" : "OPEN_NOTE", noteID);
                ASSERT_NE(v, nullptr);
                auto *hints = v->findChild<NoteCoachOverlay *>();
                ASSERT_NE(hints, nullptr);
                // Clashes come back as a list of texts, and an empty list means that none were
                // found.
                EXPECT_EQ(coachClashes(hints), QStringList());
            }
        }
    }
}

TEST_F(NoteViewTest, QuickTextCardsWriteIntoTheRowsTheScreenHolds)
{
    addNote("N1", "2025-05-01 08:00:00.000");
    addAttachment("Q1", "N1", "QuickNote", "Buy milk", "", "2025-05-01 08:01:00.000");
    NoteView *v = open("OPEN_NOTE", "N1");
    ASSERT_TRUE(waitRows(v, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->itemRows().isEmpty(); }, kWaitMs));
    auto *card = qobject_cast<QuickNoteTitleRenderer *>(v->itemRows().first());
    ASSERT_NE(card, nullptr);
    // Identity is checked, not equal contents: the card has to write into the very record the
    // screen saves from and titles itself by.
    EXPECT_TRUE(ItemRow::of(v->leftNoteItems().first()).sameRecord(card->row()));

    // A reload reads the same columns into new records: the card takes the
    // new one, so a text typed after it still reaches the screen's rows.
    v->onEditClicked();
    // A handle on the record from before the reload, to recognise when it has been replaced.
    const ItemRow before = ItemRow::of(v->leftNoteItems().first());
    OptionDataClass refresh;
    refresh.Action = "REFRESH_DATA";
    refresh.Mode = "ITEM_DELETED_UPDATED";
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, refresh);
    // The reload brings the same values, so comparing texts would not show that it had happened;
    // only the change of record does.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !ItemRow::of(v->leftNoteItems().first()).sameRecord(before); }, kWaitMs));
    QApplication::processEvents();
    ASSERT_FALSE(v->itemRows().isEmpty());
    // Fetched again, because the list may have built a new card for the row.
    card = qobject_cast<QuickNoteTitleRenderer *>(v->itemRows().first());
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(ItemRow::of(v->leftNoteItems().first()).sameRecord(card->row()));
    // The handle is a temporary, yet the change lasts because it goes into the shared record. The
    // title worked out below reads it back from the screen's own rows.
    ItemRow::of(v->leftNoteItems().first()).setValue("AttachmentTitle", "Buy oat milk");
    v->navigationData().noteTitle.clear();
    EXPECT_EQ(NoteView::autoTitle(v->leftNoteItems()), "Buy oat milk");
    v->onCancelPress();
    settleAll();
}

TEST_F(NoteViewTest, ALongNoteBuildsOnlyTheRowsInViewAndATurnRedrawsThem)
{
    addNote("N1", "2025-05-01 08:00:00.000");
    // One second apart, from 09:00:00 to 09:09:59, so no two items tie on time.
    for (int i = 0; i < 600; ++i)
        addAttachment(QString("Q%1").arg(i), "N1", "QuickNote", QString("text %1").arg(i), "",
            QDateTime(QDate(2025, 5, 1), QTime(9, 0), QTimeZone::utc())
                .addSecs(i)
                .toString("yyyy-MM-dd HH:mm:ss.zzz"));
    NoteView *v = open("OPEN_NOTE", "N1");
    // Either state is right here, depending on whether the read has already finished: still
    // loading with the indicator shown, or complete with all 600 rows.
    EXPECT_TRUE(v->biLoading()->isVisible() || v->leftScroller()->rowCount() == 600);
    ASSERT_TRUE(waitRows(v, 600));
    EXPECT_FALSE(v->biLoading()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->itemRows().isEmpty(); }, kWaitMs));
    // A loose bound: how many rows fit depends on the layout, but it has to stay far below 600.
    EXPECT_LT(v->itemRows().size(), 100);

    // These pointers may be dangling after the turn, so they are only compared and never followed.
    const QList<ListItemRenderer *> before = v->itemRows();
    stage->setOrientation(Qt::Horizontal);
    QApplication::processEvents();
    // The old widgets go before the new ones are ready, so the list may be empty for a moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->itemRows().isEmpty(); }, kWaitMs));
    for (ListItemRenderer *row : v->itemRows())
        EXPECT_FALSE(before.contains(row)) << "every row drawn anew";
    stage->setOrientation(Qt::Vertical);
}
