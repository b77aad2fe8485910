/*
 * Exercises the alert dialog by opening it on a stage, clicking its buttons and checking the
 * database, the media folders, the toasts, the pop-up stack and the answers sent as events. The
 * base fixture supplies the stage, folders and helpers, and the parameterised fixtures derive from
 * it and take their data from case tables. A typical test arranges a row or files, opens the
 * dialog, confirms it and then compares what is left. The dialog adapts to its kind one event-loop
 * turn after opening, and the store answers later than the click, so the helpers run the loop at
 * those two points. The application model is shared by the whole process, so the fixture saves the
 * fields it changes and puts them back.
 */
#include "com/components/popups/AlertPopup.h"

#include "com/components/popups/PopupStackBinding.h"
#include "com/model/DataModel/NoteShareHistory.h"
#include "com/model/ResolutionManager.h"
#include "storage/StorageLocations.h"
#include "support/HomeStandIn.h"
#include "support/MainDbFixture.h"
#include "support/WholeText.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/SystemBrowser.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <functional>

namespace {

// The dialog over the home screen of a stage bound to the pop-up stack, on
// a fresh main database with media and thumbnail folders of its own.
class AlertPopupTest : public MainDbFixture
{
protected:
    // The base set-up goes first, and the profile follows clearPopups so that the new stage starts
    // with an empty pop-up stack. The listener is registered before a dialog can exist, so no
    // answer is missed.
    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        model.clearPopups();
        listenFor(TovraEvent::TOVRA_EVENT);
        useProfile(DeviceProfile::byName("phone-low"));
        external = StorageLocations::externalMediaFolder();
        internal = StorageLocations::internalMediaFolder();
        thumbs = StorageLocations::applicationStorageDirectory() + "/thumbnails";
        // mkpath also succeeds when the folder is already there. If it fails, the fatal assertion
        // ends SetUp and the test body is not run, while TearDown still is.
        for (const QString &dir : { external, internal, thumbs })
            ASSERT_TRUE(QDir().mkpath(dir));
    }

    // The stage is destroyed before the model fields are put back, and the base fixture is torn
    // down last. The merge flag and the two shared IDs are not restored from a saved copy but set
    // to false and empty, so a test may set them freely.
    void TearDown() override
    {
        stage.reset();
        model.clearPopups();
        model.deviceRes = saved.deviceRes;
        model.stageWidth = saved.stageWidth;
        model.stageHeight = saved.stageHeight;
        model.notebookID = saved.notebookID;
        model.selectedNotebook = saved.selectedNotebook;
        model.defaultNotebookID = saved.defaultNotebookID;
        model.defaultNotebookTitle = saved.defaultNotebookTitle;
        model.isMergingShareDB = false;
        model.sharedID.clear();
        model.sharedNoteID.clear();
        // The opener a test installs may capture locals of its body by reference, so it has to be
        // dropped once that body has ended.
        SystemBrowser::setOpener(nullptr);
        MainDbFixture::TearDown();
    }

    // Builds the stage for one device and may be called again within a test, as the size tests do
    // after SetUp has already chosen a profile.
    void useProfile(const DeviceProfile &profile)
    {
        // Assigning straight away would construct the new stage while the old one still lived,
        // because the right-hand side is evaluated first. The reset makes sure that the two never
        // overlap.
        stage.reset();
        stage = std::make_unique<Stage>(profile);
        PopupStackBinding::bind(*stage);
        stage->screens()->pushScreen(HomeStandIn::make);
        stage->show();
        // This object is not read afterwards. It is here for what its constructor does with the
        // profile, so it must not be dropped as unused.
        ResolutionManager resolution(profile);
        // The width is the shorter side whichever way the profile is turned: a size of 1280 by 720
        // would give a stageWidth of 720 and a stageHeight of 1280.
        model.stageWidth = qMin(profile.size.width(), profile.size.height());
        model.stageHeight = qMax(profile.size.width(), profile.size.height());
    }

    // Every OptionDataClass Action heard on "Tovra_Event" with Mode "NOTE_EDIT".
    void listenFor(const QString &type)
    {
        // The listener object is a member of the fixture, and the callback writes to another
        // member, so both belong to the test that is running.
        TovraEvent::getInstance().addEventListener(
            type, &noteEditListener, [this](const TovraAbstractEvent &e) {
                // An event whose data is of another type gives a null pointer here and is skipped,
                // as is one with a different Mode.
                if (const auto *d = e.dataAs<OptionDataClass>(); d && d->Mode == "NOTE_EDIT")
                    noteEditAnswers << d->Action;
            });
    }

    // Opened as a caller opens it: set-up after opening, in the same turn.
    AlertPopup *open(const QString &kind, const QString &id = {},
        const std::function<void(AlertPopup &)> &setUp = {})
    {
        // The defaults below are written before setUp runs, so a test can replace or clear them.
        // The kind is set after open(), which means the dialog cannot know it while opening and
        // has to catch up on a later turn.
        auto *popup = new AlertPopup;
        popup->open(stage->screens()->activeScreen(), true);
        popup->labHead()->setText("Delete");
        popup->labMessage()->setText("Are you sure ?");
        popup->itemType = kind;
        popup->itemID = id;
        // An empty std::function converts to false, so callers that need no further set-up can
        // leave the argument out.
        if (setUp)
            setUp(*popup);
        // Gives the dialog the turn in which it fits its labels and head to the fields set above.
        // Without it the tests would see the state from before the set-up.
        QCoreApplication::processEvents();
        return popup;
    }

    // Clicks the first button and then waits for the results. A test that has to look at the state
    // between click and answer must do the two steps itself.
    void confirm(AlertPopup *popup)
    {
        QTest::mouseClick(popup->btnSave(), Qt::LeftButton);
        settle();
    }

    // Returns the full path of the new file. The file is closed when f goes out of scope, so its
    // content is written before the caller goes on.
    static QString makeFile(const QString &folder, const QString &name)
    {
        QFile f(folder + "/" + name);
        // The fatal ASSERT macros return without a value and cannot be used in a function that
        // returns one, hence EXPECT.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(f.fileName());
        f.write("data");
        return f.fileName();
    }
    static bool exists(const QString &folder, const QString &name)
    {
        return QFile::exists(folder + "/" + name);
    }

    // With live set, rows marked deleted are left out; without it they count as well. Comparing
    // both tells a removed row (0 and 0) from one that is kept but marked (0 and 1).
    int count(const QString &table, const QString &idColumn, const QString &id, bool live = true)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?%3")
                          .arg(table, idColumn, live ? " AND isDeleted = 0" : ""),
            { id })
            .toInt();
    }

    // A key may have more than one row, and the one with the highest ConfigRowID counts as the
    // current value.
    QString configValue(const QString &key)
    {
        return scalar(
            "SELECT Value FROM Config WHERE Key = ? ORDER BY ConfigRowID DESC LIMIT 1", { key })
            .toString();
    }

    AppModel &model = AppModel::getInstance();
    struct Saved
    {
        QString deviceRes;
        int stageWidth, stageHeight;
        QString notebookID, selectedNotebook, defaultNotebookID, defaultNotebookTitle;
    };
    // Filled while the fixture is constructed, so before SetUp changes anything. Members are
    // initialised in the order of their declaration, so this has to stay below model, which it
    // reads.
    const Saved saved { model.deviceRes, model.stageWidth, model.stageHeight, model.notebookID,
        model.selectedNotebook, model.defaultNotebookID, model.defaultNotebookTitle };
    std::unique_ptr<Stage> stage;
    QString external, internal, thumbs;
    QObject noteEditListener;
    // Answers are kept in the order heard. Tests compare the whole list, so an answer sent twice
    // fails as surely as one that is absent.
    QStringList noteEditAnswers;
};

// --- Labels ---

struct LabelCase
{
    // Becomes the suffix of the test's name, which GoogleTest limits to letters, digits and
    // underscores and wants unique within a suite. A kind such as "Play Service" could not serve
    // here itself.
    const char *name;
    const char *kind;
    // The second button's text and object name are separate because they can differ: for the
    // shared note it reads "No" but is named "Cancel".
    const char *first, *second, *secondName;
};

class AlertPopupLabels : public AlertPopupTest, public testing::WithParamInterface<LabelCase>
{
};

// Opens the dialog by hand, since open() would run the event loop and hide the state before the
// first turn.
TEST_P(AlertPopupLabels, FollowTheKindOnceTheCallerHasSetItUp)
{
    const LabelCase &c = GetParam();
    auto *popup = new AlertPopup;
    popup->open(stage->screens()->activeScreen(), true);
    popup->itemType = c.kind;
    // Setting itemType changes nothing by itself. The labels follow on the next turn, which leaves
    // a caller time to finish its set-up.
    EXPECT_EQ(popup->btnSave()->text(), "Save") << "not before the next turn";
    QCoreApplication::processEvents();
    EXPECT_EQ(popup->btnSave()->text(), c.first);
    EXPECT_EQ(popup->btnSave()->objectName(), "Save") << "the first keeps its name";
    EXPECT_EQ(popup->btnCancel()->text(), c.second);
    EXPECT_EQ(popup->btnCancel()->objectName(), c.secondName);
}

// Kinds are matched exactly, including case: "NOTE" and "WEBLINK" give Delete and Cancel, while
// "note" and "Weblink" fall back to Save and Discard, as the empty kind does.
INSTANTIATE_TEST_SUITE_P(Kinds, AlertPopupLabels,
    testing::Values(LabelCase { "Note", "NOTE", "Delete", "Cancel", "Cancel" },
        LabelCase { "Reminder", "REMINDER", "Delete", "Cancel", "Cancel" },
        LabelCase { "Event", "EVENT", "Delete", "Cancel", "Cancel" },
        LabelCase { "Todo", "TODO", "Delete", "Cancel", "Cancel" },
        LabelCase { "Location", "LOCATION", "Delete", "Cancel", "Cancel" },
        LabelCase { "Notebook", "NOTEBOOK", "Delete", "Cancel", "Cancel" },
        LabelCase { "Clue", "RECOMMENDATION", "Delete", "Cancel", "Cancel" },
        LabelCase { "Picture", "PICTURE", "Delete", "Cancel", "Cancel" },
        LabelCase { "Audio", "AUDIO", "Delete", "Cancel", "Cancel" },
        LabelCase { "Video", "VIDEO", "Delete", "Cancel", "Cancel" },
        LabelCase { "File", "FILE", "Delete", "Cancel", "Cancel" },
        LabelCase { "QuickNote", "QuickNote", "Delete", "Cancel", "Cancel" },
        LabelCase { "Weblink", "WEBLINK", "Delete", "Cancel", "Cancel" },
        LabelCase { "Attachment", "NOTE_ATTACHMENT", "Delete", "Cancel", "Cancel" },
        LabelCase { "SharedNote", "DOWNLOAD_DELETED_SHARED_NOTE", "Yes", "No", "Cancel" },
        LabelCase { "PlayService", "Play Service", "Install", "Cancel", "Cancel" },
        LabelCase { "Empty", "", "Save", "Discard", "Discard" },
        LabelCase { "OtherCase", "note", "Save", "Discard", "Discard" },
        LabelCase { "Unknown", "Weblink", "Save", "Discard", "Discard" }),
    [](const auto &row) { return std::string(row.param.name); });

// Pins the limit from both sides. A head of exactly 55 characters stays whole, while one of 57
// keeps its first 55 and gains three dots, so it ends up at 58, longer than it was.
TEST_F(AlertPopupTest, HeadsLongerThan55CharactersAreCutOnceSetUp)
{
    const QString fiftyFive(55, QLatin1Char('h'));
    AlertPopup *whole = open("NOTE", {}, [&](AlertPopup &p) { p.labHead()->setText(fiftyFive); });
    EXPECT_EQ(whole->labHead()->text(), fiftyFive);
    AlertPopup *cut
        = open("NOTE", {}, [&](AlertPopup &p) { p.labHead()->setText(fiftyFive + "XY"); });
    EXPECT_EQ(cut->labHead()->text(), fiftyFive + "...");
    // The second dialog was opened over the first, and the name on top of the stack is the same
    // for both.
    EXPECT_EQ(model.topPopupName(), "AlertPopup");
}

// --- Deletes through the store ---

struct DeleteCase
{
    const char *name;
    const char *kind;
    // The flag the caller hands to the dialog. The row's own flag is set separately in the arrange
    // statement, so the two can be made to disagree.
    int isSynced;
    const char *arrange; // the row "X"
    const char *table, *idColumn;
    const char *toast;
    bool marked; // the row is kept, marked deleted
};

class AlertPopupDeletes : public AlertPopupTest, public testing::WithParamInterface<DeleteCase>
{
};

// Checks the order of events as well as the outcome, which is why it clicks and settles in
// separate steps instead of calling confirm().
TEST_P(AlertPopupDeletes, DeleteTheRowAndThenShowTheirToast)
{
    const DeleteCase &c = GetParam();
    exec(c.arrange);
    AlertPopup *popup = open(c.kind, "X", [&](AlertPopup &p) { p.isSynced = c.isSynced; });
    QTest::mouseClick(popup->btnSave(), Qt::LeftButton);
    // Straight after the click the dialog has already left the stack, but no toast has appeared,
    // because the toast has to wait for the store's answer.
    EXPECT_TRUE(toasts().isEmpty()) << "nothing before the store answers";
    EXPECT_TRUE(model.popupArray.isEmpty()) << "the dialog closes at once";
    settle();
    EXPECT_EQ(count(c.table, c.idColumn, "X"), 0);
    EXPECT_EQ(count(c.table, c.idColumn, "X", false), c.marked ? 1 : 0);
    // Comparing the whole list also shows that there is just one toast. The check below it makes
    // sure that a delete is not taken for an answer to the note screen.
    EXPECT_EQ(toasts(), QStringList { c.toast });
    EXPECT_TRUE(noteEditAnswers.isEmpty());
}

// The type must be a string literal, since it is joined to its neighbours, while the synced flag
// is turned into text by the # operator. ATTACHMENT("VOICE", 0) ends in VALUES ('X', 'N', 'VOICE',
// 'a.jpg', 0).
#define ATTACHMENT(type, synced)                                                                   \
    "INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, FileName, "           \
    "isSynced) VALUES ('X', 'N', '" type "', 'a.jpg', " #synced ")"

// The kind given to the dialog need not equal the row's AttachmentType: "AUDIO" deletes a row
// stored as VOICE, and "NOTE_ATTACHMENT" one stored as QuickNote. The row is found by its ID.
INSTANTIATE_TEST_SUITE_P(Kinds, AlertPopupDeletes,
    testing::Values(DeleteCase { "Reminder", "REMINDER", 0,
                        "INSERT INTO EventReminder (UEventReminderID, EventReminderType) "
                        "VALUES ('X', 'Reminders')",
                        "EventReminder", "UEventReminderID", "Reminder deleted...", false },
        DeleteCase { "SyncedEvent", "EVENT", 1,
            "INSERT INTO EventReminder (UEventReminderID, EventReminderType, isSynced) "
            "VALUES ('X', 'Appointments', 1)",
            "EventReminder", "UEventReminderID", "Event deleted...", true },
        DeleteCase { "Todo", "TODO", 0, "INSERT INTO Todo (UTodoID, TodoTitle) VALUES ('X', 'l')",
            "Todo", "UTodoID", "Todo List deleted...", false },
        // The row's own flag decides, not the caller's.
        DeleteCase { "Location", "LOCATION", 1,
            "INSERT INTO Location (ULocationID, LocationName) VALUES ('X', 'Home')", "Location",
            "ULocationID", "Location deleted...", false },
        DeleteCase { "Notebook", "NOTEBOOK", 0,
            "INSERT INTO Notebook (UBookID, NotebookTitle) VALUES ('X', 'Work')", "Notebook",
            "UBookID", "Notebook deleted...", false },
        DeleteCase { "Clue", "RECOMMENDATION", 1,
            "INSERT INTO NoteRecommendation (URecommendationID, isSynced) VALUES ('X', 1)",
            "NoteRecommendation", "URecommendationID", "Clue has been deleted...", true },
        DeleteCase { "Picture", "PICTURE", 0, ATTACHMENT("PICTURE", 0), "NoteAttachment",
            "UNoteAttachmentID", "Picture has been deleted...", false },
        DeleteCase { "Audio", "AUDIO", 0, ATTACHMENT("VOICE", 0), "NoteAttachment",
            "UNoteAttachmentID", "Audio has been deleted...", false },
        DeleteCase { "SyncedVideo", "VIDEO", 1, ATTACHMENT("VIDEO", 1), "NoteAttachment",
            "UNoteAttachmentID", "Video has been deleted...", true },
        DeleteCase { "File", "FILE", 0, ATTACHMENT("FILE", 0), "NoteAttachment",
            "UNoteAttachmentID", "File has been deleted...", false },
        DeleteCase { "QuickNote", "QuickNote", 0, ATTACHMENT("QuickNote", 0), "NoteAttachment",
            "UNoteAttachmentID", "Quick text has been deleted...", false },
        DeleteCase { "Weblink", "WEBLINK", 0, ATTACHMENT("Weblink", 0), "NoteAttachment",
            "UNoteAttachmentID", "WEBLINK has been deleted...", false },
        DeleteCase { "Attachment", "NOTE_ATTACHMENT", 0, ATTACHMENT("QuickNote", 0),
            "NoteAttachment", "UNoteAttachmentID", "NOTE_ATTACHMENT has been deleted...", false },
        // The store's own notice; the dialog adds none.
        DeleteCase { "Note", "NOTE", 0, "INSERT INTO Notes (UNoteID, NoteTitle) VALUES ('X', 'n')",
            "Notes", "UNoteID", "Note has been deleted...", false }),
    [](const auto &row) { return std::string(row.param.name); });

// --- Media files ---

struct MediaCase
{
    const char *name;
    const char *kind;
    const char *fileName;
    QStringList media; // files in the external media folder
    QStringList internalMedia; // files in the internal one
    QStringList thumbnails;
    // The order matters, because the test gathers what has vanished from the external folder
    // first, then the internal one, then the thumbnails, and compares the lists as they stand.
    QStringList gone; // "ext/", "int/" or "th/" + name
};

class AlertPopupMedia : public AlertPopupTest, public testing::WithParamInterface<MediaCase>
{
};

// Lays out the files, deletes one item and lists every arranged file that has vanished. Files that
// should survive are part of the arrangement, so deleting too much fails as well as deleting too
// little.
TEST_P(AlertPopupMedia, GoOnlyWithTheirItem)
{
    const MediaCase &c = GetParam();
    for (const QString &f : c.media)
        makeFile(external, f);
    for (const QString &f : c.internalMedia)
        makeFile(internal, f);
    for (const QString &f : c.thumbnails)
        makeFile(thumbs, f);
    // The row is stored without a file name, so the name of the file to remove can come only from
    // the dialog's fileName field.
    exec("INSERT INTO NoteAttachment (UNoteAttachmentID, AttachmentType) VALUES ('X', ?)",
        { c.kind });
    confirm(open(c.kind, "X", [&](AlertPopup &p) { p.fileName = c.fileName; }));
    // Fatal, because the state of the files says little if the row itself was not deleted.
    ASSERT_EQ(count("NoteAttachment", "UNoteAttachmentID", "X"), 0);

    QStringList gone;
    for (const QString &f : c.media)
        if (!exists(external, f))
            gone << "ext/" + f;
    for (const QString &f : c.internalMedia)
        if (!exists(internal, f))
            gone << "int/" + f;
    for (const QString &f : c.thumbnails)
        if (!exists(thumbs, f))
            gone << "th/" + f;
    EXPECT_EQ(gone, c.gone);
}

// A picture's thumbnail is "th_" plus the full name, so p.jpg has th_p.jpg. A video's keeps the
// name up to its last dot and takes .jpg, so clip.v1.mp4 has th_clip.v1.jpg. The external folder
// is tried first and the internal one only if the file is not there. When neither holds it, the
// thumbnail stays too.
INSTANTIATE_TEST_SUITE_P(Kinds, AlertPopupMedia,
    testing::Values(MediaCase { "Picture", "PICTURE", "p.jpg", { "p.jpg", "q.jpg" }, {},
                        { "th_p.jpg", "th_p.jpg.jpg" }, { "ext/p.jpg", "th/th_p.jpg" } },
        MediaCase { "VideoThumbnailByStem", "VIDEO", "clip.v1.mp4", { "clip.v1.mp4" }, {},
            { "th_clip.v1.jpg", "th_clip.v1.mp4" }, { "ext/clip.v1.mp4", "th/th_clip.v1.jpg" } },
        MediaCase { "AudioHasNoThumbnail", "AUDIO", "a.m4a", { "a.m4a" }, {}, { "th_a.m4a" },
            { "ext/a.m4a" } },
        MediaCase { "FileHasNoThumbnail", "FILE", "d.pdf", { "d.pdf" }, {}, { "th_d.jpg" },
            { "ext/d.pdf" } },
        MediaCase {
            "ExternalFirst", "PICTURE", "p.jpg", { "p.jpg" }, { "p.jpg" }, {}, { "ext/p.jpg" } },
        MediaCase { "InternalWhenNotExternal", "PICTURE", "p.jpg", {}, { "p.jpg" }, { "th_p.jpg" },
            { "int/p.jpg", "th/th_p.jpg" } },
        MediaCase { "NoFileKeepsTheThumbnail", "PICTURE", "p.jpg", {}, {}, { "th_p.jpg" }, {} },
        MediaCase {
            "QuickNoteTouchesNoFile", "QuickNote", "p.jpg", { "p.jpg" }, {}, { "th_p.jpg" }, {} }),
    [](const auto &row) { return std::string(row.param.name); });

// Deleting a note removes the files of the items handed over in noteItemsArr. No attachment rows
// are stored here, so the list alone tells the dialog what to remove.
TEST_F(AlertPopupTest, ADeletedNoteTakesTheMediaOfItsItems)
{
    exec("INSERT INTO Notes (UNoteID, NoteTitle) VALUES ('N', 'n')");
    // The picture is listed below as "th_cam.jpg", so the prefix has to come off to find cam.jpg
    // in the media folder, while the thumbnail goes under the listed name.
    makeFile(external, "cam.jpg");
    makeFile(thumbs, "th_cam.jpg");
    // The note's files are spread over both media folders on purpose, since the folder is looked
    // up for each item separately.
    makeFile(internal, "clip.mp4");
    makeFile(thumbs, "th_clip.jpg");
    makeFile(external, "voice.m4a");
    makeFile(external, "link.html");
    makeFile(thumbs, "th_.jpg");
    const auto item = [](const char *type, const char *file) {
        return QVariantMap { { "AttachmentType", type }, { "FileName", file } };
    };
    // A camera picture is stored under its thumbnail's name.
    const QVariantList items { item("PICTURE", "th_cam.jpg"), item("VIDEO", "clip.mp4"),
        item("VOICE", "voice.m4a"), item("FILE", ""), item("Weblink", "link.html"),
        item("PICTURE", "th_") };
    confirm(open("NOTE", "N", [&](AlertPopup &p) { p.noteItemsArr = items; }));

    EXPECT_EQ(count("Notes", "UNoteID", "N"), 0);
    EXPECT_FALSE(exists(external, "cam.jpg"));
    EXPECT_FALSE(exists(thumbs, "th_cam.jpg"));
    EXPECT_FALSE(exists(internal, "clip.mp4"));
    EXPECT_FALSE(exists(thumbs, "th_clip.jpg"));
    EXPECT_FALSE(exists(external, "voice.m4a"));
    EXPECT_TRUE(exists(external, "link.html")) << "a link has no media file";
    EXPECT_TRUE(exists(thumbs, "th_.jpg")) << "a bare prefix names nothing";
    // However many items the note had, there is a single toast.
    EXPECT_EQ(toasts(), QStringList { "Note has been deleted..." });
}

// --- Failed deletes ---

struct FailCase
{
    const char *name;
    const char *kind;
    int isSynced;
    const char *arrange;
    // A statement that creates a trigger, so that the store's own delete or update fails with a
    // real database error.
    const char *trigger;
    const char *errorToast;
};

class AlertPopupFailures : public AlertPopupTest, public testing::WithParamInterface<FailCase>
{
};

// A failed delete must leave the files alone, since the row that refers to them is still there. It
// must also show the store's error without a success toast after it.
TEST_P(AlertPopupFailures, ShowOnlyTheStoresErrorAndKeepEveryFile)
{
    const FailCase &c = GetParam();
    exec(c.arrange);
    exec(c.trigger);
    makeFile(external, "p.jpg");
    makeFile(thumbs, "th_p.jpg");
    const QVariantList items { QVariantMap {
        { "AttachmentType", "PICTURE" }, { "FileName", "p.jpg" } } };
    // The file name and the item list are both set whatever the kind, so a single attachment and a
    // whole note each have a file they could wrongly remove.
    confirm(open(c.kind, "X", [&](AlertPopup &p) {
        p.isSynced = c.isSynced;
        p.fileName = "p.jpg";
        p.noteItemsArr = items;
    }));
    EXPECT_EQ(toasts(), QStringList { c.errorToast });
    EXPECT_TRUE(exists(external, "p.jpg"));
    EXPECT_TRUE(exists(thumbs, "th_p.jpg"));
}

// RAISE(ABORT) undoes the statement and reports 'refused' as its error text, which most of the
// expected toasts carry at their end. The event to refuse depends on the row: an unsynced one is
// removed by DELETE, a synced one is marked by UPDATE.
#define REFUSE(when, table)                                                                        \
    "CREATE TRIGGER f BEFORE " when " ON " table " BEGIN SELECT RAISE(ABORT, 'refused'); END"

INSTANTIATE_TEST_SUITE_P(Kinds, AlertPopupFailures,
    testing::Values(
        FailCase { "Picture", "PICTURE", 0,
            "INSERT INTO NoteAttachment (UNoteAttachmentID, AttachmentType) VALUES ('X', "
            "'PICTURE')",
            REFUSE("DELETE", "NoteAttachment"), "NoteAttachmentDAO Error...refused" },
        FailCase { "SyncedPicture", "PICTURE", 1,
            "INSERT INTO NoteAttachment (UNoteAttachmentID, AttachmentType, isSynced) VALUES "
            "('X', 'PICTURE', 1)",
            REFUSE("UPDATE", "NoteAttachment"), "NoteAttachmentDAO Error...refused" },
        FailCase { "Note", "NOTE", 0, "INSERT INTO Notes (UNoteID) VALUES ('X')",
            REFUSE("DELETE", "Notes"), "A - Notes DAO Err - refused" },
        FailCase { "Reminder", "REMINDER", 0,
            "INSERT INTO EventReminder (UEventReminderID, EventReminderType) VALUES ('X', "
            "'Reminders')",
            REFUSE("DELETE", "EventReminder"), "Event Reminder DAO Error..." },
        FailCase { "Todo", "TODO", 0, "INSERT INTO Todo (UTodoID) VALUES ('X')",
            REFUSE("DELETE", "Todo"), "Todo List DAO Error...refused" },
        FailCase { "Location", "LOCATION", 0, "INSERT INTO Location (ULocationID) VALUES ('X')",
            REFUSE("DELETE", "Location"), "LocationDAO Error...refused" },
        FailCase { "Notebook", "NOTEBOOK", 0, "INSERT INTO Notebook (UBookID) VALUES ('X')",
            REFUSE("DELETE", "Notebook"), "NotebookDAO Error...refused" },
        FailCase { "Clue", "RECOMMENDATION", 0,
            "INSERT INTO NoteRecommendation (URecommendationID) VALUES ('X')",
            REFUSE("DELETE", "NoteRecommendation"), "NoteAttachmentDAO Error...refused" }),
    [](const auto &row) { return std::string(row.param.name); });

// --- Safe names ---

struct NameCase
{
    const char *name;
    // A QString and not a C string, because one case contains a zero character, at which a C
    // string would end.
    QString fileName;
    // True when the name leads to a file the dialog may delete. Being plain text of the right form
    // is not enough for that.
    bool accepted;
};

class AlertPopupNames : public AlertPopupTest, public testing::WithParamInterface<NameCase>
{
};

// Tries each name against a folder that holds a plain file, a subfolder and a link, with a file of
// the same name as the forbidden target both outside and in the subfolder.
TEST_P(AlertPopupNames, OnlyOnePlainBaseNameInsideItsFolderIsDeleted)
{
    const NameCase &c = GetParam();
    // The outside file sits where "../" or a link would lead.
    const QString outside = makeFile(QFileInfo(external).absolutePath(), "victim.jpg");
    // The subfolder serves two cases: a path leading into it, and its own bare name, which passes
    // as text but is not a file.
    ASSERT_TRUE(QDir(external).mkpath("sub"));
    makeFile(external + "/sub", "victim.jpg");
    makeFile(external, "plain.jpg");
    // The link lies inside the folder but resolves to the outside file, so a check of the name
    // alone would let it through.
    ASSERT_TRUE(QFile::link(outside, external + "/link.jpg"));

    // This first check looks at the text only, so the link, the folder and the absent file pass it
    // although they are not accepted in the end. The empty name is excluded by hand, which leaves
    // open what isPlainBaseName says about it.
    EXPECT_EQ(AlertPopup::isPlainBaseName(c.fileName) && !c.fileName.isEmpty(),
        c.accepted || c.fileName == "link.jpg" || c.fileName == "sub" || c.fileName == "none.jpg");
    // The second check looks at the disk and returns an empty path for whatever is not acceptable,
    // so here the result has to match the accepted column exactly.
    EXPECT_EQ(!AlertPopup::existingFileIn(external, c.fileName).isEmpty(), c.accepted);

    exec("INSERT INTO NoteAttachment (UNoteAttachmentID, AttachmentType) VALUES ('X', 'FILE')");
    confirm(open("FILE", "X", [&](AlertPopup &p) { p.fileName = c.fileName; }));
    EXPECT_EQ(toasts(), QStringList { "File has been deleted..." }) << "the row goes regardless";
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_TRUE(exists(external + "/sub", "victim.jpg"));
    // Catches a name that gets cut short. "Nul" and "Newline" both begin like the real file, and
    // neither may remove it.
    EXPECT_EQ(exists(external, "plain.jpg"), c.fileName != "plain.jpg");
}

// The length of 11 covers nine characters of plain.jpg, the zero and the x. Without it fromUtf16
// would stop at the zero and yield the acceptable name plain.jpg.
INSTANTIATE_TEST_SUITE_P(Names, AlertPopupNames,
    testing::Values(NameCase { "Plain", "plain.jpg", true },
        NameCase { "Parent", "../victim.jpg", false },
        NameCase { "SubFolder", "sub/victim.jpg", false },
        NameCase { "Backslash", "sub\\victim.jpg", false },
        NameCase { "AbsolutePath", "/tmp/victim.jpg", false }, NameCase { "Dot", ".", false },
        NameCase { "DotDot", "..", false }, NameCase { "Empty", "", false },
        NameCase { "Nul", QString::fromUtf16(u"plain.jpg\0x", 11), false },
        NameCase { "Newline", "plain\n.jpg", false },
        NameCase { "LinkOutOfTheFolder", "link.jpg", false }, NameCase { "AFolder", "sub", false },
        NameCase { "Missing", "none.jpg", false }),
    [](const auto &row) { return std::string(row.param.name); });

// --- Notebook reset ---

struct NotebookCase
{
    const char *name;
    bool isDefault;
    int isSelected;
    // The expected state of the model afterwards: first the pair for the notebook being shown,
    // then the pair for the default one.
    const char *notebookID, *selected, *defaultID, *defaultTitle;
    const char *configId, *configTitle;
};

class AlertPopupNotebook : public AlertPopupTest, public testing::WithParamInterface<NotebookCase>
{
};

// Begins with Y shown and X as the default in both the model and the Config table, then deletes X
// with different flags and checks which of the pairs go back to the built-in notebook.
TEST_P(AlertPopupNotebook, ResetsWhatPointedAtTheDeletedNotebook)
{
    const NotebookCase &c = GetParam();
    exec("INSERT INTO Notebook (UBookID, NotebookTitle) VALUES ('X', 'Work')");
    // An UPDATE that matches no row changes nothing, so this relies on the fresh database already
    // having both Config keys.
    exec("UPDATE Config SET Value = 'X' WHERE Key = 'NotebookID'");
    exec("UPDATE Config SET Value = 'Work' WHERE Key = 'NotebookTitle'");
    // The shown notebook is Y in all cases, even where isSelected says that the deleted X is
    // shown. The reset therefore has to follow the flags the caller passes and not a comparison of
    // IDs.
    model.notebookID = "Y";
    model.selectedNotebook = "Other";
    model.defaultNotebookID = "X";
    model.defaultNotebookTitle = "Work";
    confirm(open("NOTEBOOK", "X", [&](AlertPopup &p) {
        p.isDefaultNoteBook = c.isDefault;
        p.isSelected = c.isSelected;
    }));
    EXPECT_EQ(model.notebookID, c.notebookID);
    EXPECT_EQ(model.selectedNotebook, c.selected);
    EXPECT_EQ(model.defaultNotebookID, c.defaultID);
    EXPECT_EQ(model.defaultNotebookTitle, c.defaultTitle);
    EXPECT_EQ(configValue("NotebookID"), c.configId);
    EXPECT_EQ(configValue("NotebookTitle"), c.configTitle);
    EXPECT_EQ(count("Notebook", "UBookID", "X"), 0);
    EXPECT_EQ(toasts(), QStringList { "Notebook deleted..." });
}

// The isDefault flag moves both pairs and the Config values. With isSelected alone only the shown
// pair moves, and the default stays at X and "Work". With neither flag everything keeps its
// starting value.
INSTANTIATE_TEST_SUITE_P(Cases, AlertPopupNotebook,
    testing::Values(
        // The default notebook while another is shown: both point at the built-in one.
        NotebookCase { "DefaultNotShown", true, 0, "1", "TOVRA Notebook", "1", "TOVRA Notebook",
            "1", "TOVRA Notebook" },
        NotebookCase {
            "ShownNotDefault", false, 1, "1", "TOVRA Notebook", "X", "Work", "X", "Work" },
        NotebookCase { "Neither", false, 0, "Y", "Other", "X", "Work", "X", "Work" }),
    [](const auto &row) { return std::string(row.param.name); });

// --- The other kinds and the second button ---

TEST_F(AlertPopupTest, SaveOfTheUnsavedNoteAsksTheNoteScreenAndShowsNoToastOfItsOwn)
{
    // The empty kind gives the Save and Discard buttons. The head is cleared after opening, so the
    // text found below must have been filled in by the dialog during the following turn.
    AlertPopup *popup = open("", {}, [](AlertPopup &p) {
        p.labHead()->clear();
        p.labMessage()->setText("Note is not saved.. \nDo you want to save it ? ");
    });
    EXPECT_FALSE(popup->labHead()->text().isEmpty()) << "a head of its own";
    confirm(popup);
    // The dialog does not save the note itself. It sends ON_SAVE and closes, and leaves the toast
    // to whoever handles the answer.
    EXPECT_EQ(noteEditAnswers, QStringList { "ON_SAVE" });
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_TRUE(model.popupArray.isEmpty());
}

TEST_F(AlertPopupTest, TheSecondButtonOnlyAnswersDiscardAndCloses)
{
    exec("INSERT INTO Todo (UTodoID) VALUES ('X')");
    for (const char *kind : { "", "TODO", "Play Service", "DOWNLOAD_DELETED_SHARED_NOTE" }) {
        // The list grows over the whole test, so it is emptied to compare the answer of this round
        // alone.
        noteEditAnswers.clear();
        AlertPopup *popup = open(kind, "X");
        QTest::mouseClick(popup->btnCancel(), Qt::LeftButton);
        settle();
        EXPECT_EQ(noteEditAnswers, QStringList { "ON_DISCARD" }) << kind;
        EXPECT_TRUE(model.popupArray.isEmpty()) << kind;
    }
    EXPECT_EQ(count("Todo", "UTodoID", "X"), 1);
    EXPECT_TRUE(toasts().isEmpty());
}

// A tap outside differs from the second button: the dialog closes without sending ON_DISCARD. Only
// the dialog on top of the stack may react.
TEST_F(AlertPopupTest, AnOutsideTapClosesTheTopDialogWithoutAnyAnswer)
{
    exec("INSERT INTO Todo (UTodoID) VALUES ('X')");
    AlertPopup *lower = open("TODO", "X");
    auto *upper = new Popup("Upper");
    upper->setFixedSize(50, 50);
    upper->open(stage->screens()->activeScreen(), true);
    // With the plain pop-up on top the tap closes neither of them, so the stack still holds both
    // and the upper one has to be closed by hand.
    stage->popups()->outsideTap();
    EXPECT_EQ(model.popupArray.size(), 2) << "under another pop-up the tap is not its own";
    upper->close();
    EXPECT_EQ(model.topPopup(), lower);
    stage->popups()->outsideTap();
    settle();
    EXPECT_TRUE(model.popupArray.isEmpty());
    EXPECT_TRUE(noteEditAnswers.isEmpty());
    EXPECT_EQ(count("Todo", "UTodoID", "X"), 1);
}

TEST_F(AlertPopupTest, InstallOpensThePlayServicesStorePage)
{
    QList<QUrl> opened;
    // Takes the place of the real browser, so the test records the address without leaving the
    // process. Returning true reports that the page was opened.
    SystemBrowser::setOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    confirm(open("Play Service"));
    // Fatal, because first() must not be called on an empty list.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().query(), "id=com.google.android.gms");
    EXPECT_TRUE(model.popupArray.isEmpty());
}

// Adds a shared note that is marked as deleted in the alert database, with the model pointing at
// it by the same ID, "SN".
class AlertPopupSharedNote : public AlertPopupTest
{
protected:
    void SetUp() override
    {
        AlertPopupTest::SetUp();
        // The base SetUp has to run first, since it creates the alert database that this second
        // connection opens. Through it the test sees what was really stored.
        ASSERT_TRUE(alertDb.open(DatabaseConnectionManager::alertDatabasePath()));
        ASSERT_TRUE(alertDb.run("INSERT INTO ShareHistory (ShareHistoryID, NoteID, "
                                "isNoteDeleted) VALUES ('H', 'SN', 1)"));
        model.sharedNoteID = "SN";
        model.sharedID = "42";
    }
    // Reads the first row without a filter, so it relies on the row inserted by SetUp being the
    // first in the table.
    int noteDeletedMark()
    {
        SqliteResult r;
        EXPECT_TRUE(alertDb.run("SELECT isNoteDeleted FROM ShareHistory", {}, &r));
        return r.rows.value(0).value("isNoteDeleted").toInt();
    }
    SqliteConnection alertDb;
};

// The stack holds one pop-up at the end, so the download has replaced the dialog and does not lie
// over it. The new pop-up receives both IDs from the model as its data.
TEST_F(AlertPopupSharedNote, YesClearsTheDeletedMarkAndOpensTheDownloadInItsPlace)
{
    confirm(open("DOWNLOAD_DELETED_SHARED_NOTE"));
    EXPECT_EQ(noteDeletedMark(), 0);
    ASSERT_EQ(model.popupArray.size(), 1);
    EXPECT_EQ(model.topPopupName(), "DownloadingSharedNotePopup");
    auto *download = qobject_cast<PlaceholderPopup *>(model.topPopup());
    // The cast gives null for any other type, and the lines below would then dereference it, so
    // this check is fatal.
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->data().toMap().value("sharedNoteID"), "SN");
    EXPECT_EQ(download->data().toMap().value("sharedID"), "42");
    EXPECT_TRUE(toasts().isEmpty());
}

// While the flag is set, Yes still closes the dialog but has no other effect than the toast: the
// mark stays at 1 and no download opens, so the user can try again later.
TEST_F(AlertPopupSharedNote, YesWhileAMergeRunsOnlyRefuses)
{
    model.isMergingShareDB = true;
    confirm(open("DOWNLOAD_DELETED_SHARED_NOTE"));
    EXPECT_EQ(toasts(), QStringList { "Another shared note retrieval in process.. " });
    EXPECT_EQ(noteDeletedMark(), 1);
    EXPECT_TRUE(model.popupArray.isEmpty());
}

TEST_F(AlertPopupTest, RegisteredByNameItTakesItsFieldsFromTheData)
{
    // The name must be registered before createPopup can build the dialog from it. The map keys
    // match the dialog's fields, and here the kind is known before open(), unlike in the open()
    // helper.
    AlertPopup::registerWithUi();
    exec("INSERT INTO Location (ULocationID) VALUES ('L')");
    Popup *popup = UiRegistry::createPopup("AlertPopup",
        QVariantMap { { "labHead", "Delete Location : Home" },
            { "labMessage", "Are you sure you want to delete this location ?" },
            { "itemType", "LOCATION" }, { "itemID", "L" } });
    popup->open(stage->screens()->activeScreen(), true);
    auto *alert = qobject_cast<AlertPopup *>(popup);
    ASSERT_NE(alert, nullptr);
    // A kind given with the fields shows its buttons from the first paint,
    // not "Save" and "Discard" until the next turn.
    EXPECT_EQ(alert->btnSave()->text(), "Delete");
    EXPECT_EQ(alert->btnCancel()->text(), "Cancel");
    EXPECT_EQ(alert->btnCancel()->objectName(), "Cancel");
    // Runs the turn that may cut long heads, so the next check also shows that the head from the
    // data survives it.
    QCoreApplication::processEvents();
    EXPECT_EQ(alert->labHead()->text(), "Delete Location : Home");
    confirm(alert);
    EXPECT_EQ(count("Location", "ULocationID", "L"), 0);
    EXPECT_EQ(toasts(), QStringList { "Location deleted..." });
}

// Checks the layout with the longest head that can be shown, on several densities. The head must
// be readable in full, and the message and the buttons must still fit below it.
TEST_F(AlertPopupTest, AHeadTooWideForOneLineWrapsWholeAndTheDialogGrows)
{
    const QString fiftyFive
        = QStringLiteral("Delete Notebook : Plans for the summer holidays by the ");
    // Guards the literal, whose last character is a space. If it were edited to another length,
    // the cut text expected below would no longer be right.
    ASSERT_EQ(fiftyFive.size(), 55);
    const QList<std::pair<const char *, QString>> heads {
        { "phone-low", "Delete Note : Shopping list" },
        { "phone-low", fiftyFive + "sea" },
        { "phone-high", fiftyFive + "sea" },
        { "phone-very-very-high", fiftyFive + "sea" },
    };
    for (const auto &[profile, head] : heads) {
        useProfile(DeviceProfile::byName(profile));
        AlertPopup *popup = open("NOTE", {}, [&](AlertPopup &p) { p.labHead()->setText(head); });
        const QString shown = popup->labHead()->text();
        // The short head is shown unchanged. The long one has 58 characters and is cut to its
        // first 55 plus three dots.
        EXPECT_TRUE(shown == head || shown == fiftyFive + "...") << qPrintable(shown);
        EXPECT_TRUE(readsWhole(popup->labHead())) << profile;
        // The message and the buttons keep their room below it.
        EXPECT_TRUE(readsWhole(popup->labMessage())) << profile;
        EXPECT_TRUE(popup->rect().contains(popup->buttonRow()->geometry())) << profile;
        EXPECT_GE(popup->buttonRow()->y(), popup->labMessage()->geometry().bottom()) << profile;
        EXPECT_TRUE(stage->rect().contains(popup->geometry())) << profile;
        // The dialog is closed and the loop is run before the next round destroys the stage it
        // belongs to.
        popup->close();
        QCoreApplication::processEvents();
    }
}

// --- Sizes ---

struct SizeCase
{
    const char *name;
    const char *profile;
    // Pixel values, compared exactly. A headHeight of 0 means that the head's height is not
    // checked for that row.
    int width, rowHeight, buttonFont, dividerWeight, messageFont, headHeight;
};

class AlertPopupSizes : public AlertPopupTest, public testing::WithParamInterface<SizeCase>
{
};

// SetUp has already built a stage for "phone-low", so the profile is changed before the dialog
// opens and takes its sizes.
TEST_P(AlertPopupSizes, FollowTheDensityClass)
{
    const SizeCase &c = GetParam();
    useProfile(DeviceProfile::byName(c.profile));
    AlertPopup *popup = open("NOTE");
    EXPECT_EQ(popup->width(), c.width);
    EXPECT_EQ(popup->buttonRow()->height(), c.rowHeight);
    EXPECT_EQ(popup->btnSave()->font().pixelSize(), c.buttonFont);
    EXPECT_EQ(popup->divider()->width(), c.dividerWeight);
    EXPECT_EQ(popup->labMessage()->font().pixelSize(), c.messageFont);
    if (c.headHeight) {
        EXPECT_EQ(popup->labHead()->height(), c.headHeight);
    }
    // An odd number of pixels cannot be halved evenly: 359 would give 179 and 180, so a difference
    // of one is allowed.
    EXPECT_NEAR(popup->btnSave()->width(), popup->btnCancel()->width(), 1);
    EXPECT_EQ(popup->geometry().center().x(), stage->rect().center().x());
}

// The low phone and the medium tablet share their fonts but differ in width and row height. The
// highest density is the one row with a head height to check, 100 pixels.
INSTANTIATE_TEST_SUITE_P(Classes, AlertPopupSizes,
    testing::Values(SizeCase { "Low", "phone-low", 360, 50, 24, 1, 22, 0 },
        SizeCase { "MediumTablet", "tablet-medium", 520, 60, 24, 1, 22, 0 },
        SizeCase { "VeryHigh", "phone-very-high", 468, 75, 28, 1, 28, 0 },
        SizeCase { "VeryVeryHigh", "phone-very-very-high", 702, 95, 32, 2, 38, 100 }),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
