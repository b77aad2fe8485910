// A note shared from one app install to a buddy's, through the loopback
// server: the package built and uploaded with the note's pictures on the
// sender's phone, the NOTE message, and on the recipient's phone the
// download pop-up fetching, merging and filing it, in another time zone.

#include "bitmap/BitmapData.h"
#include "clock/Clock.h"
#include "com/components/popups/GCM_Share/AccountProtocol.h"
#include "com/components/popups/GCM_Share/DownloadingSharedNotePopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/NoteShareHistory.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/model/DataModel/SharePackageFile.h"
#include "com/model/DataModel/SharedNoteMerge.h"
#include "com/model/ResolutionManager.h"
#include "com/pdf/encoding/JPEGEncoder.h"
#include "com/utils/MediaFolder.h"
#include "com/utils/share/MergeSharedDatabase.h"
#include "com/utils/share/SharePackageCopy.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "sqlite/SqliteConnection.h"
#include "support/AppOnInstall.h"
#include "support/AppSignIn.h"
#include "support/EndToEndFiles.h"
#include "support/PhoneStage.h"
#include "support/QtPrinters.h"
#include "support/ServerAccounts.h"
#include "support/ServerInstallHarness.h"
#include "support/SyntheticPicture.h"
#include "support/TempAppDir.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

// Rows in failure messages as their values, not their bytes.
static void PrintTo(const QVariant &value, std::ostream *os)
{
    *os << (value.isNull() ? std::string("NULL") : '"' + value.toString().toStdString() + '"');
}

namespace {

using EndToEndFiles::fileBytes;
using EndToEndFiles::photoJpeg;
using EndToEndFiles::placeFile;

// Limit in milliseconds for the shorter waits. The share itself and the open pop-up get 60000
// instead, since each covers a whole run of building or fetching.
constexpr int kWaitMs = 20000;

// One name for two uses: the registry builds the pop-up from it, and the top of the pop-up stack
// is compared with it.
const QString kPopupName = QString(DownloadingSharedNotePopup::NAME);

using Account = ServerAccount;

// What Ann's note holds, by id.
struct SharedNote
{
    // Filled by annWritesANote with fresh record ids. The same ids are looked up later in the
    // package and in Bob's database, so a merge that made new ids would fail the checks.
    QString note, pictureOne, pictureTwo, event, alert, todo, itemOne, itemTwo;
    // Quotes and a semicolon show up text that is not bound or escaped somewhere on the way. It
    // holds no '^', because that character separates the fields of the NOTE message.
    QString title = QStringLiteral("Garden plans; 'spring' \"2026\"");
};

// Plain AppModel events heard, each with the status text at that moment.
class AppModelEvents : public QObject
{
public:
    // The recorder itself is the owner of each listener, which is what lets stop() take them all
    // off with one call.
    void listenTo(const QStringList &names)
    {
        for (const QString &name : names)
            AppModel::getInstance().addEventListener(name, this, [this](const AppModelEvent &e) {
                AppModel &model = AppModel::getInstance();
                // Each raise adds one entry to all three lists, so an index means the same moment
                // in each. The status is copied here because the model's text has moved on by the
                // time a test looks at it.
                heard << e.type();
                statuses << model.SyncStatus;
                progress << model.progressStatus;
            });
    }
    void stop() { AppModel::getInstance().removeEventListeners(this); }
    qsizetype count(const QString &name) const { return heard.count(name); }
    // The status text at each raise of that event, in order.
    QStringList statusesAt(const QString &name) const
    {
        // With heard = {a, b, a} and statuses = {x, y, z}, asking for a gives {x, z}. An event
        // never heard gives an empty list.
        QStringList out;
        for (qsizetype i = 0; i < heard.size(); ++i)
            if (heard.at(i) == name)
                out << statuses.at(i);
        return out;
    }

    QStringList heard;
    QStringList statuses;
    QList<int> progress;
};

class ShareEndToEndTest : public ::testing::Test
{
protected:
    TempAppDir env; // puts HOME and XDG back once the installs are gone
    // Declared ahead of the phones because both installs are made from net.add(); members go in
    // reverse order, so the server outlives them.
    LoopbackServerHarness net;
    std::unique_ptr<AppOnInstall> phoneA;
    std::unique_ptr<AppOnInstall> phoneB;
    std::unique_ptr<Stage> stage;
    std::optional<ScopedClock> clock;
    // The merge hook found at the start, kept so that TearDown can put it back for other tests in
    // the same process.
    SharedNoteMerge::Start mergeBefore;
    // Context object handed to the database copy along with its callback.
    QObject listener;

    Account ann;
    Account bob;

    // Ann's phone, as its app saw it.
    QString annMainDb;
    QString annMedia;
    QString annThumbnails;

    void SetUp() override
    {
        // A fatal failure here skips the test body, but GoogleTest still runs TearDown, which
        // therefore has to cope with members that were never filled; reset() on an empty pointer
        // does nothing.
        ASSERT_TRUE(net.isRunning()) << net.errorText().toStdString();
        // One fixed instant for the whole run; the zone is the phone's.
        clock.emplace(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC), "Europe/Berlin");
        // Both installs exist for the whole test, but one app runs at a time: startApp and signIn
        // decide whose. The two device addresses differ, which keeps the phones apart.
        phoneA = std::make_unique<AppOnInstall>(net.add(), QStringLiteral("02:00:00:00:00:0a"));
        phoneB = std::make_unique<AppOnInstall>(net.add(), QStringLiteral("02:00:00:00:00:0b"));
        // The hook is emptied and its old value saved before install() runs, so a later
        // isInstalled() speaks of this installation and not of something left over.
        mergeBefore = SharedNoteMerge::setStart({});
        MergeSharedDatabase::install();
        DownloadingSharedNotePopup::registerWithUi();

        // The pop-up needs a shown stage, since bobRetrieves opens it on the active screen of this
        // one.
        stage = shownPhoneStage();
        ASSERT_TRUE(stage);
    }

    void TearDown() override
    {
        // The stage goes first, while the installs its screens may still refer to exist. Objects
        // passed to deleteLater() are only freed when their event is delivered, and no event loop
        // runs here, so the next line delivers those events by hand.
        stage.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The model is a singleton that outlives the test. A test that stopped halfway can leave
        // these flags set, and the next one would then start in the middle of a share or a merge.
        AppModel &model = AppModel::getInstance();
        model.bWIFIConnected = model.bNetConnected = false;
        model.isSharingNote = model.isSharingCancelled = false;
        model.isMergingShareDB = model.isMergingCancelled = false;
        model.sharedDbName.clear();
        model.progressStatus = 0;
        phoneA.reset();
        phoneB.reset();
        // A second round for whatever the two installs handed to deleteLater() while they were
        // taken down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SharedNoteMerge::setStart(mergeBefore);
        // Ended last, so all of the teardown above still sees the fixed time.
        clock.reset();
    }

    // --- Accounts ------------------------------------------------------------

    // One request of the running app through its push wrapper, and the reply.
    static QString appRequest(void (GCM::*call)(const QString &), const QString &text)
    {
        // The call is given as a member pointer, so the same helper serves any GCM request that
        // takes a single text.
        return AppSignIn::request(call, text);
    }
    static void startApp(AppOnInstall &phone) { AppSignIn::start(phone); }
    static void signIn(AppOnInstall &phone, const Account &account)
    {
        AppSignIn::signIn(phone, account);
    }

    // Ann and Bob, buddies, both signed in on their phones; Ann's app runs
    // afterwards.
    void annAndBobBuddies()
    {
        // The accounts are made on the server itself; the phones come in only with signIn.
        ServerAccounts accounts(net);
        ann = accounts.signUp("Ann Lee", "ann@example.org", "Ann-Pass-1");
        bob = accounts.signUp("Bob Stone", "bob@example.org", "Bob-Pass-2");
        ASSERT_NO_FATAL_FAILURE(ServerAccounts::befriend(ann, bob));
        // The order counts. Signing in switches the running app, and annWritesANote asks the
        // running app for its folders and its database, so Ann has to be the last one signed in.
        ASSERT_NO_FATAL_FAILURE(signIn(*phoneB, bob));
        ASSERT_NO_FATAL_FAILURE(signIn(*phoneA, ann));
    }

    // --- Files and rows ----------------------------------------------------------

    static QString canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

    // Rows of a main database, read on a connection of the test's own.
    static QList<QVariantMap> rowsOf(
        const QString &dbPath, const QString &sql, const QVariantList &params = {})
    {
        // A separate connection sees only what the app has committed. The checks are EXPECTs
        // because ASSERT cannot be used in a function that returns a value; a failed open or query
        // is recorded and the rows come back empty.
        SqliteConnection db;
        SqliteResult r;
        EXPECT_TRUE(db.open(dbPath, SqliteConnection::ReadOnly)) << dbPath.toStdString();
        EXPECT_TRUE(db.run(sql, params, &r)) << db.errorText().toStdString();
        return r.rows;
    }

    // Builds a parameterised INSERT from the map. A QVariantMap is sorted by key and keys() and
    // values() share that order, so column and mark line up: UNoteID and NoteTitle become "INSERT
    // INTO Notes (NoteTitle, UNoteID) VALUES (?, ?)". Table and column names go into the text as
    // they are, so pass only literals; the values are bound.
    static void write(SqliteConnection &db, const QString &table, const QVariantMap &row)
    {
        QStringList marks;
        for (qsizetype i = 0; i < row.size(); ++i)
            marks << QStringLiteral("?");
        // A failed ASSERT leaves only this helper and the caller goes on with its next row. That
        // is why the tests check HasFailure() once the note is written.
        ASSERT_TRUE(db.run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, row.keys().join(u", "), marks.join(u", ")),
            row.values()))
            << db.errorText().toStdString();
    }

    // Ann's note as her editors leave it: two camera pictures (their rows
    // name the thumbnails), an event with an alert, a to-do list of two
    // items; dates in Berlin wall-clock time, stamps in UTC. Another note of
    // hers stays on her phone.
    SharedNote annWritesANote(const QByteArray &pictureOne, const QByteArray &pictureTwo)
    {
        // Fresh ids for each record, made by the running app's own generator.
        SharedNote n;
        n.note = DataAccess::newRecordId();
        n.pictureOne = DataAccess::newRecordId();
        n.pictureTwo = DataAccess::newRecordId();
        n.event = DataAccess::newRecordId();
        n.alert = DataAccess::newRecordId();
        n.todo = DataAccess::newRecordId();
        n.itemOne = DataAccess::newRecordId();
        n.itemTwo = DataAccess::newRecordId();

        const QString thumbs = MediaFolder::thumbnailFolder();
        // Confirms that Ann's app is the running one; otherwise the pictures would land on Bob's
        // phone. Canonical paths make two spellings of one folder compare equal.
        EXPECT_EQ(canonical(thumbs), canonical(phoneA->install().thumbnailFolder()));
        EXPECT_EQ(canonical(MediaFolder::folder()), canonical(phoneA->install().mediaFolder()));
        // Remembered now because these lookups follow the running app. Once Bob's app is started
        // they answer with his folders and his database, while the tests still have to read Ann's.
        annMedia = MediaFolder::folder();
        annThumbnails = thumbs;
        annMainDb = DatabaseConnectionManager::mainDatabasePath();
        // Puts down two files for each picture: the full image as base.jpg and a smaller 4:3
        // thumbnail under the name the row will carry. A side of 96 gives 96 x 72, a side of 120
        // gives 120 x 90. The contents differ, so an upload that swapped the two would be noticed.
        const auto picture = [&](const QString &base, const QByteArray &jpeg, int side) {
            placeFile(MediaFolder::pathForNew(base + ".jpg"), jpeg);
            placeFile(QDir(thumbs).filePath(MediaFolder::cameraPictureRowName(base)),
                photoJpeg(side, side * 3 / 4));
        };
        picture("garden_1", pictureOne, 96);
        picture("garden_2", pictureTwo, 120);

        SqliteConnection db;
        EXPECT_TRUE(db.open(annMainDb, SqliteConnection::ReadWrite));
        // Ann's app is running on the same file. With a timeout SQLite waits for a lock to clear
        // instead of failing the statement at once.
        db.setBusyTimeout(DatabaseConnectionManager::kBusyTimeoutMs);
        const QString at = "2026-02-27 16:20:00.000";
        // Adds the bookkeeping columns to a copy of the row. Pass false for NotebookXReference and
        // Alerts, whose rows are written without CreatedDateTime.
        const auto stamps = [&](QVariantMap row, bool created = true) {
            row["isSynced"] = 0;
            row["isDeleted"] = 0;
            row["LastModifiedDateTime"] = at;
            if (created)
                row["CreatedDateTime"] = at;
            return row;
        };
        write(db, "Notes", stamps({ { "UNoteID", n.note }, { "NoteTitle", n.title } }));
        // Ann keeps the note in notebook 1. On Bob's phone it has to end up in notebook 2, so a
        // merge that simply copied this row would show.
        write(db, "NotebookXReference",
            stamps({ { "UXReferenceID", DataAccess::newRecordId() }, { "UBookID", "1" },
                       { "UNoteID", n.note } },
                false));
        // FileName holds the thumbnail's name and OriginalFileName the picture's. ItemSize is the
        // byte count of the full picture. ServerFileID starts at 0 and must be above 0 once the
        // share has uploaded the file.
        const auto attachment
            = [&](const QString &id, const QString &title, const QString &base, qint64 size) {
                  write(db, "NoteAttachment",
                      stamps({ { "UNoteAttachmentID", id }, { "UNoteID", n.note },
                          { "AttachmentType", "PICTURE" }, { "AttachmentTitle", title },
                          { "OriginalFileName", base + ".jpg" },
                          { "FileName", MediaFolder::cameraPictureRowName(base) },
                          { "ItemSize", size }, { "ServerFileID", 0 } }));
              };
        attachment(n.pictureOne, "Beds in March", "garden_1", pictureOne.size());
        attachment(n.pictureTwo, "The shed", "garden_2", pictureTwo.size());
        // Between the American and the European change to summer time: five
        // hours from Berlin to New York, where "now" has six.
        write(db, "EventReminder",
            stamps({ { "UEventReminderID", n.event }, { "UNoteID", n.note }, { "UContextID", "" },
                { "EventReminderType", "Event" }, { "EventReminderTitle", "Seed swap" },
                { "StartDate", "2026-03-20 19:30:00.000" },
                { "EndDate", "2026-03-20 21:00:00.000" }, { "StartTime", "7:30 pm" },
                { "EndTime", "9:00 pm" }, { "FrequencyID", 1 }, { "Alert", 1 } }));
        // Reminds 15 minutes before the start. The row knows its event but not its note, so it
        // reaches the package and the comparison only by way of UEventReminderID.
        write(db, "Alerts",
            stamps({ { "UAlertID", n.alert }, { "UEventReminderID", n.event },
                       { "EventReminderType", "Event" }, { "OnDate", "2026-03-20 19:30:00.000" },
                       { "RemindAt", "2026-03-20 19:15:00.000" }, { "FrequencyID", 1 },
                       { "Status", "Active" } },
                false));
        write(db, "Todo",
            stamps({ { "UTodoID", n.todo }, { "UNoteID", n.note }, { "TodoTitle", "Buy" },
                { "UContextID", "" } }));
        // One item with Status 0 and one with Status 1, so a merge that reset the status would be
        // caught in the comparison.
        write(db, "ToDoItems",
            stamps({ { "UTodoItemID", n.itemOne }, { "UTodoID", n.todo },
                { "ItemTitle", "Tomato seeds" }, { "TodoItemTypeID", 1 }, { "Status", 0 } }));
        // The quote in this title would end a string literal early if any step of the build or the
        // merge pasted values into its SQL. It has to arrive on Bob's phone letter for letter.
        write(db, "ToDoItems",
            stamps({ { "UTodoItemID", n.itemTwo }, { "UTodoID", n.todo },
                { "ItemTitle", "Robert'); DROP TABLE Notes;--" }, { "TodoItemTypeID", 1 },
                { "Status", 1 } }));

        // A note that is not shared.
        write(db, "Notes",
            stamps({ { "UNoteID", "02:00:00:00:00:0aOTHER" }, { "NoteTitle", "Diary" } }));
        // The other note brings an event of its own, so the check that the package holds exactly
        // one event also proves that child rows of other notes stay out.
        write(db, "EventReminder",
            stamps({ { "UEventReminderID", "02:00:00:00:00:0aOTHER-EVENT" },
                { "UNoteID", "02:00:00:00:00:0aOTHER" }, { "UContextID", "" },
                { "EventReminderType", "Event" }, { "EventReminderTitle", "Dentist" },
                { "StartDate", "2026-03-05 08:00:00.000" },
                { "EndDate", "2026-03-05 09:00:00.000" } }));
        return n;
    }

    // What two phones must agree on, table by table: the rows of the note
    // with their ids and items, dates and sync marks left out.
    struct Compared
    {
        const char *table;
        const char *where; // one bound parameter: the note id
        // Goes into the SELECT as written. The key must stand first, because noteRows takes the
        // text before the first comma as its sort column.
        const char *columns;
    };
    static const std::vector<Compared> &compared()
    {
        static const std::vector<Compared> tables {
            { "Notes", "UNoteID = ?", "UNoteID, NoteTitle, PDFName, ColorCode, isDeleted" },
            { "NoteAttachment", "UNoteID = ?",
                "UNoteAttachmentID, UNoteID, AttachmentType, AttachmentTitle, OriginalFileName, "
                "FileName, ItemSize, ServerFileID, isDeleted" },
            { "EventReminder", "UNoteID = ?",
                "UEventReminderID, UNoteID, UContextID, EventReminderType, EventReminderTitle, "
                "StartTime, EndTime, FrequencyID, Alert, isDeleted" },
            { "Alerts",
                "UEventReminderID IN (SELECT UEventReminderID FROM EventReminder WHERE "
                "UNoteID = ?)",
                "UAlertID, UEventReminderID, EventReminderType, FrequencyID, Status, isDeleted" },
            { "Todo", "UNoteID = ?", "UTodoID, UNoteID, TodoTitle, isDeleted" },
            { "ToDoItems", "UTodoID IN (SELECT UTodoID FROM Todo WHERE UNoteID = ?)",
                "UTodoItemID, UTodoID, ItemTitle, TodoItemTypeID, Status, isDeleted" },
        };
        return tables;
    }

    // Values as text (a column's affinity may store a bound number as
    // either), NULL kept apart from the empty text.
    static QList<QVariantMap> noteRows(
        const QString &dbPath, const Compared &c, const QString &noteId)
    {
        // The first column is the key: rows in key order on both phones.
        const QString key = QString::fromLatin1(c.columns).section(u',', 0, 0);
        // Sorted by key because the lists are compared position by position, and the two databases
        // may have received the same rows in a different order.
        QList<QVariantMap> rows = rowsOf(dbPath,
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                .arg(QLatin1StringView(c.columns), QLatin1StringView(c.table),
                    QLatin1StringView(c.where), key),
            { noteId });
        // A null QVariant turns into an empty string in toString(), so without the marker a lost
        // value and an empty one would compare equal.
        for (QVariantMap &row : rows)
            for (QVariant &value : row)
                value = value.isNull() ? QVariant(QStringLiteral("<null>"))
                                       : QVariant(value.toString());
        return rows;
    }

    // A stored date text to the second.
    static QString toSecond(const QVariant &stored) { return stored.toString().left(19); }

    // --- The run ------------------------------------------------------------------

    // Ann's share dialog: the copy, the build, and once the package is up the
    // NOTE message to Bob and her sent row. The share id the server gave.
    QString annSharesTheNote(const SharedNote &n, AppModelEvents &events, QString *packageName)
    {
        AppModel &model = AppModel::getInstance();
        // The first two events trace the progress; the other three are the ways a share can end.
        // Listening starts before anything is set going, so no early raise is missed.
        events.listenTo({ "showProgressStatus", "shareUploadStatus", "shareDBnUpload",
            "shareCancelled", "shareFailed" });
        // The model carries the state that the share dialog would set. The note id is read again
        // further down for the NOTE message.
        model.noteID = n.note;
        model.isSharingCancelled = false;
        model.isSharingNote = true;
        model.SyncStatus = "Sharing Note ...";

        // Three states in one value: no value while the copy runs, an empty text when it
        // succeeded, a text when it failed. A failure without a message becomes "failed", or it
        // would look like success.
        std::optional<QString> copyError;
        SharePackageCopy::copyMainDatabase(&listener, [&](bool ok, const QString &errorText) {
            copyError = ok ? QString() : (errorText.isEmpty() ? "failed" : errorText);
        });
        // qWaitFor keeps the event loop turning, which is what lets the callback arrive at all.
        EXPECT_TRUE(QTest::qWaitFor([&] { return copyError.has_value(); }, kWaitMs))
            << "the copy did not end";
        if (!copyError || !copyError->isEmpty()) {
            ADD_FAILURE() << "copy: " << copyError.value_or("none").toStdString();
            return {};
        }
        EXPECT_TRUE(QFileInfo::exists(ShareDAO::sharePackagePath()));

        // The build begins only after the copy has ended well and its file exists. Its outcome
        // comes as an event and not as a return value.
        ShareDAO dao;
        dao.extractShareDB(n.note);
        // Waits for any of the three endings, so a share that fails or is cancelled is reported at
        // once and does not use up the whole minute.
        const bool ended = QTest::qWaitFor(
            [&] {
                return events.count("shareDBnUpload") + events.count("shareCancelled")
                    + events.count("shareFailed")
                    > 0;
            },
            60000);
        EXPECT_TRUE(ended) << "the share did not end: " << events.heard.join('|').toStdString()
                           << " / " << model.SyncStatus.value().toStdString();
        // The loop turns a little longer, so a doubled ending or a failure right after the success
        // is still counted by the checks below.
        QTest::qWait(100); // nothing else may come
        EXPECT_EQ(events.count("shareDBnUpload"), 1) << events.heard.join('|').toStdString() << "\n"
                                                     << phoneA->toasts().join('|').toStdString();
        EXPECT_EQ(events.count("shareCancelled") + events.count("shareFailed"), 0);
        // The recorder belongs to the test, which reads its counts afterwards. Taking the
        // listeners off freezes them before the message is sent.
        events.stop();
        if (events.count("shareDBnUpload") != 1)
            return {};
        *packageName = model.sharedDbName;

        // The share dialog's NOTE message: names, sender, name, addresses,
        // note id, title, package, registration id, "NOTE".
        const QString message = QStringList { bob.name, model.gcmRegisteredEmailID,
            model.gcmRegisteredUsername, bob.email, model.noteID, n.title, model.sharedDbName,
            model.gcmRegistrationID, "NOTE" }
                                    .join(u'^');
        // Nine fields joined by '^'. The package name is the one the model holds after the upload,
        // so the message cannot be put together any earlier.
        const QString reply = appRequest(&GCM::SendMessage, message);
        EXPECT_FALSE(reply.contains("ERROR")) << reply.toStdString();
        // Sections count from 0: the second '^' field, cut at its first comma. A reply like
        // "a^57,58^b" gives "57". A reply without that field gives an empty text, which stops the
        // calling test.
        const QString shareId = reply.section(u'^', 1, 1).section(u',', 0, 0);
        EXPECT_TRUE(NoteShareHistory::serverShareId(shareId)) << reply.toStdString();
        // The sent row is written here, in the dialog's place, and only after the server has given
        // an id. The first test reads it back from Ann's ShareHistory.
        EXPECT_FALSE(NoteShareHistory()
                         .insertShareIntoHistory(shareId.toInt(), n.title, bob.email, bob.name,
                             model.sharedDbName, "NOTE")
                         .isEmpty());
        model.isSharingNote = false;
        return shareId;
    }

    // Bob's phone opens the download pop-up by name, as a shared-notes row
    // does; true once it has gone.
    testing::AssertionResult bobRetrieves(const QString &shareId, const QString &noteId)
    {
        // Made by name from the registry with the two values a shared-notes row passes, so the
        // registration done in SetUp is tested too.
        Popup *popup = UiRegistry::createPopup(
            kPopupName, QVariantMap { { "sharedID", shareId }, { "sharedNoteID", noteId } });
        if (!popup)
            return testing::AssertionFailure() << "no pop-up";
        // The registry can answer with a placeholder instead of the real pop-up. It would open and
        // close without fetching anything, so it counts as a failure. It was never opened, so it
        // is deleted here.
        if (qobject_cast<PlaceholderPopup *>(popup)) {
            delete popup;
            return testing::AssertionFailure() << "the pop-up is a placeholder";
        }
        // Turns null by itself when the pop-up is deleted, which may happen during the waits. That
        // is why each condition tests the pointer before it asks isOpen().
        QPointer<Popup> open = popup;
        popup->open(stage->screens()->activeScreen(), true);
        AppModel &model = AppModel::getInstance();
        // Opening has to be seen before closing is awaited; a pop-up that is not open yet would
        // otherwise pass for one that has finished.
        if (!QTest::qWaitFor([&] { return open && open->isOpen(); }, kWaitMs))
            return testing::AssertionFailure() << "the pop-up did not open";
        if (model.topPopupName() != kPopupName)
            return testing::AssertionFailure() << "not on the pop-up stack";
        // Gone or closed both count as finished. Fetching, merging and filing all happen while it
        // is open, hence the longer limit, and the status text in the message tells at which step
        // it got stuck.
        if (!QTest::qWaitFor([&] { return !open || !open->isOpen(); }, 60000))
            return testing::AssertionFailure()
                << "the pop-up stayed open at \"" << model.SyncStatus.value().toStdString() << "\"";
        // The tests read Bob's database on another connection straight after this, so the app's
        // own connection has to come to rest first.
        if (!settleMainConnection(kWaitMs))
            return testing::AssertionFailure() << "the main connection did not settle";
        return testing::AssertionSuccess();
    }
};

} // namespace

TEST_F(ShareEndToEndTest, NoteSharedInBerlinArrivesWholeInNewYork)
{
    // ASSERTs inside a helper leave only the helper. The wrapper makes such a failure end the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(annAndBobBuddies());
    AppModel &model = AppModel::getInstance();
    // Two sizes give two different files, so pictures stored under each other's ids would not pass
    // the byte comparison.
    const QByteArray pictureOne = photoJpeg(640, 480);
    const QByteArray pictureTwo = photoJpeg(300, 400);
    const SharedNote n = annWritesANote(pictureOne, pictureTwo);
    // annWritesANote records its failures without stopping; sharing a half-written note would only
    // produce misleading errors later.
    ASSERT_FALSE(HasFailure());

    // --- Ann's phone: build, upload, NOTE message ---
    AppModelEvents events;
    QString packageName;
    const QString shareId = annSharesTheNote(n, events, &packageName);
    ASSERT_FALSE(shareId.isEmpty());

    // Both pictures went up, thumbnail first, with the status texts in order.
    const auto sizePart = [](qint64 bytes) {
        // Integer division drops the rest: 2047 bytes read " (1 KB)", while 1023 bytes read "
        // (1023 bytes)".
        return bytes >= 1024 ? QStringLiteral(" (%1 KB)").arg(bytes / 1024)
                             : QStringLiteral(" (%1 bytes)").arg(bytes);
    };
    // Two pictures, two raises. The second test, where no picture has to go up, expects 0.
    EXPECT_EQ(events.count("showProgressStatus"), 2);
    const QStringList statuses = events.statusesAt("shareUploadStatus");
    // Neighbouring repeats are folded into one, because the same text may be raised several times
    // while a file goes up. The order of the different texts is kept, so a step out of turn still
    // fails.
    QStringList texts;
    for (const QString &s : statuses)
        if (texts.isEmpty() || texts.last() != s)
            texts << s;
    EXPECT_EQ(texts,
        (QStringList { "Uploading file... ",
            "Uploading file 1 of 2, " + sizePart(pictureOne.size()),
            "Uploading file 2 of 2, " + sizePart(pictureTwo.size()), "Sending note..." }))
        << statuses.join('|').toStdString();
    static const QRegularExpression uniqueName(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"
                       "tovraShareDB\\.sqlite$"));
    EXPECT_TRUE(uniqueName.match(packageName).hasMatch()) << packageName.toStdString();
    // 36 characters of unique id plus the 19 of "tovraShareDB.sqlite".
    EXPECT_EQ(packageName.size(), 55);
    // Neither the built package nor a copy under its uploaded name may stay behind on Ann's phone.
    EXPECT_FALSE(QFileInfo::exists(ShareDAO::sharePackagePath()));
    EXPECT_FALSE(QFileInfo::exists(QDir(annMedia).filePath(packageName)));

    // The server holds the files under the ids Ann's rows now carry, the
    // thumbnails and the package in Ann's folder.
    ASSERT_TRUE(settleMainConnection(kWaitMs));
    TovraServer &server = net.tovraServer();
    // Ordered by rowid, which for these rows is the order of writing, so row 0 is garden_1 and
    // matches originals[0] below.
    const QList<QVariantMap> annPictures = rowsOf(annMainDb,
        "SELECT UNoteAttachmentID, FileName, ServerFileID FROM NoteAttachment WHERE UNoteID = ? "
        "ORDER BY rowid",
        { n.note });
    ASSERT_EQ(annPictures.size(), 2);
    const QByteArray originals[] = { pictureOne, pictureTwo };
    for (qsizetype i = 0; i < annPictures.size(); ++i) {
        const QVariantMap &row = annPictures.at(i);
        SCOPED_TRACE(row.value("FileName").toString().toStdString());
        const qint64 id = row.value("ServerFileID").toLongLong();
        // The row was written with 0, so a positive id shows that the upload's answer was stored.
        // A zero could not be looked up on the server either.
        ASSERT_GT(id, 0);
        const auto stored = server.core().files().byId(id);
        ASSERT_TRUE(stored);
        // The row names the thumbnail; mediaNameOf turns that into the name of the full picture,
        // which is the one stored under this id.
        EXPECT_EQ(stored->name, MediaFolder::mediaNameOf(row.value("FileName").toString()));
        EXPECT_EQ(
            fileBytes(server.core().files().pathOf(stored->owner, stored->name)), originals[i]);
        const QString thumb = row.value("FileName").toString();
        // Thumbnails are looked up under "FN" and not under the owner as the pictures are. They
        // are compared with the files on Ann's phone, which the share must have left in place.
        EXPECT_EQ(fileBytes(server.core().files().pathOf("FN", thumb)),
            fileBytes(QDir(annThumbnails).filePath(thumb)));
    }
    const QString uploaded = server.core().files().pathOf(ann.email, packageName);
    ASSERT_TRUE(QFileInfo::exists(uploaded));
    {
        // The package holds the one note, with the server's file ids, the
        // event in UTC wall-clock time, nothing of the other note.
        EXPECT_EQ(rowsOf(uploaded, "SELECT UNoteID FROM Notes"),
            (QList<QVariantMap> { { { "UNoteID", n.note } } }));
        const auto ids = rowsOf(uploaded, "SELECT ServerFileID FROM NoteAttachment ORDER BY rowid");
        ASSERT_EQ(ids.size(), 2);
        // The package must carry the ids given during this very share, so the pictures have to be
        // up before it is finished. A package built too early would hold 0.
        EXPECT_EQ(ids.at(0).value("ServerFileID"), annPictures.at(0).value("ServerFileID"));
        EXPECT_EQ(ids.at(1).value("ServerFileID"), annPictures.at(1).value("ServerFileID"));
        const auto packed
            = rowsOf(uploaded, "SELECT UEventReminderID, StartDate FROM EventReminder");
        ASSERT_EQ(packed.size(), 1);
        EXPECT_EQ(packed.first().value("UEventReminderID").toString(), n.event);
        // Berlin is one hour ahead of UTC on 20 March, so 19:30 becomes 18:30.
        EXPECT_EQ(toSecond(packed.first().value("StartDate")), "2026-03-20 18:30:00");
    }

    // Ann's own database lost nothing to the build: the other note, the
    // dates as she entered them.
    EXPECT_EQ(rowsOf(annMainDb, "SELECT UNoteID FROM Notes WHERE UNoteID = ?",
                  { "02:00:00:00:00:0aOTHER" })
                  .size(),
        1);
    const auto annEvent = rowsOf(
        annMainDb, "SELECT StartDate FROM EventReminder WHERE UEventReminderID = ?", { n.event });
    ASSERT_EQ(annEvent.size(), 1);
    EXPECT_EQ(toSecond(annEvent.first().value("StartDate")), "2026-03-20 19:30:00");

    // Ann's sent row; Bob's install took the pushed share into its history.
    const auto sent = phoneA->install().rows("ShareHistory", "NoteID = ?", { n.note });
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("ShareType").toString(), "SHARED");
    EXPECT_EQ(sent.first().value("ShareID").toString(), shareId);
    EXPECT_EQ(sent.first().value("DbName").toString(), packageName);
    // Bob's app is not the running one at this point. The push reaches his install in its own
    // time, so the row is awaited and not expected at once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !phoneB->install().rows("ShareHistory", "NoteID = ?", { n.note }).isEmpty(); },
        kWaitMs));
    const QVariantMap received
        = phoneB->install().rows("ShareHistory", "NoteID = ?", { n.note }).first();
    EXPECT_EQ(received.value("ShareType").toString(), "RECEIVED");
    EXPECT_EQ(received.value("ShareID").toString(), shareId);
    EXPECT_EQ(received.value("DbName").toString(), packageName);
    EXPECT_EQ(received.value("ByEmailID").toString(), ann.email);
    // Not viewed yet; the same flag is checked again after the pop-up has run and must then be
    // set.
    EXPECT_FALSE(received.value("isNoteViewed").toBool());

    // --- Bob's phone, in New York ---
    ASSERT_NO_FATAL_FAILURE(startApp(*phoneB));
    // Only the zone changes, the instant stays: 09:00 UTC was 10:00 in Berlin and is 04:00 in New
    // York.
    Clock::setZone("America/New_York");
    const QString bobMainDb = DatabaseConnectionManager::mainDatabasePath();
    const QString bobThumbnails = MediaFolder::thumbnailFolder();
    // If both names led to one file, the table comparisons below would compare Ann's rows with
    // themselves and pass.
    ASSERT_NE(canonical(bobMainDb), canonical(annMainDb));
    if (!SharedNoteMerge::isInstalled())
        GTEST_SKIP() << "no merge of shared notes is installed yet";
    // Leaves only the toasts of the retrieval for the check further down.
    phoneB->clearToasts();
    ASSERT_TRUE(bobRetrieves(shareId, n.note)) << phoneB->toasts().join('|').toStdString();

    // Nothing went wrong on the way.
    EXPECT_EQ(model.topPopupName(), QString());
    EXPECT_FALSE(model.isMergingShareDB);
    EXPECT_FALSE(model.isMergingCancelled);
    EXPECT_EQ(model.noteID, n.note);
    EXPECT_EQ(model.sharedDbName, QString());
    // "rror" matches both "Error" and "error".
    for (const QString &toast : phoneB->toasts())
        EXPECT_FALSE(toast.contains("rror") || toast.contains("cancelled")) << toast.toStdString();

    // The same note, item by item, committed on Bob's phone.
    for (const Compared &c : compared()) {
        SCOPED_TRACE(c.table);
        const QList<QVariantMap> annRows = noteRows(annMainDb, c, n.note);
        // Guards the comparison: two empty lists would be equal and prove nothing.
        EXPECT_FALSE(annRows.isEmpty());
        EXPECT_EQ(noteRows(bobMainDb, c, n.note), annRows);
    }
    EXPECT_TRUE(
        rowsOf(bobMainDb, "SELECT 1 FROM Notes WHERE UNoteID = ?", { "02:00:00:00:00:0aOTHER" })
            .isEmpty());

    // The event and its alert at New York's wall-clock time of the instant.
    const auto event = rowsOf(bobMainDb,
        "SELECT StartDate, EndDate FROM EventReminder WHERE UEventReminderID = ?", { n.event });
    ASSERT_EQ(event.size(), 1);
    // 19:30 in Berlin is 18:30 UTC, and New York is already on summer time on 20 March, four hours
    // behind UTC, so 14:30. Using the offset of the current day, 1 March, would give 13:30.
    EXPECT_EQ(toSecond(event.first().value("StartDate")), "2026-03-20 14:30:00");
    EXPECT_EQ(toSecond(event.first().value("EndDate")), "2026-03-20 16:00:00");
    const auto alert = rowsOf(
        bobMainDb, "SELECT OnDate, RemindAt, Status FROM Alerts WHERE UAlertID = ?", { n.alert });
    ASSERT_EQ(alert.size(), 1);
    EXPECT_EQ(toSecond(alert.first().value("OnDate")), "2026-03-20 14:30:00");
    // The 15 minutes between reminder and start survive the change of zone.
    EXPECT_EQ(toSecond(alert.first().value("RemindAt")), "2026-03-20 14:15:00");
    EXPECT_EQ(alert.first().value("Status").toString(), "Active");

    // Thumbnails as Ann's phone holds them.
    for (const QVariantMap &row : annPictures) {
        const QString thumb = row.value("FileName").toString();
        SCOPED_TRACE(thumb.toStdString());
        const QByteArray bytes = fileBytes(QDir(bobThumbnails).filePath(thumb));
        // Two files that could not be read would give equal empty contents, so the bytes must
        // exist before they are compared.
        EXPECT_FALSE(bytes.isEmpty());
        EXPECT_EQ(bytes, fileBytes(QDir(annThumbnails).filePath(thumb)));
    }

    // Filed once into "Shared Notebook"; the share seen; the package gone.
    EXPECT_EQ(rowsOf(bobMainDb,
                  "SELECT x.UBookID, b.NotebookTitle FROM NotebookXReference x JOIN Notebook b "
                  "ON b.UBookID = x.UBookID WHERE x.UNoteID = ?",
                  { n.note }),
        (QList<QVariantMap> { { { "UBookID", "2" }, { "NotebookTitle", "Shared Notebook" } } }));
    const auto seen = phoneB->install().rows("ShareHistory", "NoteID = ?", { n.note });
    // Still one row: viewing marks the received share and does not add another.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen.first().value("isNoteViewed").toBool());
    EXPECT_TRUE(SharePackageFile::locate(packageName).isEmpty());
    // Looks into each folder directly as well, so the result does not rest on locate() alone.
    for (const QString &folder : SharePackageFile::packageFolders())
        EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(packageName))) << folder.toStdString();
    // SQLite answers with a single row "ok" when it finds no damage in the file.
    EXPECT_EQ(rowsOf(bobMainDb, "PRAGMA integrity_check"),
        (QList<QVariantMap> { { { "integrity_check", "ok" } } }));
}

// Ann shares the note again after changing it: its pictures are on the
// server already, so only the package goes up; Bob's copy is updated in
// place, keeps its one filing, and the item Ann removed is gone.
TEST_F(ShareEndToEndTest, NoteSharedAgainUpdatesTheBuddysCopyInPlace)
{
    ASSERT_NO_FATAL_FAILURE(annAndBobBuddies());
    const SharedNote n = annWritesANote(photoJpeg(320, 240), photoJpeg(200, 150));
    ASSERT_FALSE(HasFailure());
    QString firstPackage;
    AppModelEvents first;
    const QString firstShare = annSharesTheNote(n, first, &firstPackage);
    ASSERT_FALSE(firstShare.isEmpty());
    ASSERT_NO_FATAL_FAILURE(startApp(*phoneB));
    Clock::setZone("America/New_York");
    if (!SharedNoteMerge::isInstalled())
        GTEST_SKIP() << "no merge of shared notes is installed yet";
    const QString bobMainDb = DatabaseConnectionManager::mainDatabasePath();
    // Awaited by share id and not by note id, since both shares of this test concern the same
    // note.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !phoneB->install().rows("ShareHistory", "ShareID = ?", { firstShare }).isEmpty();
        },
        kWaitMs));
    ASSERT_TRUE(bobRetrieves(firstShare, n.note)) << phoneB->toasts().join('|').toStdString();
    // Both items must have arrived first, or the later check that one is gone would hold without
    // any removal.
    ASSERT_EQ(
        rowsOf(bobMainDb, "SELECT ItemTitle FROM ToDoItems WHERE UTodoID = ?", { n.todo }).size(),
        2);

    // Ann, back in Berlin, renames the note and drops an item.
    ASSERT_NO_FATAL_FAILURE(startApp(*phoneA));
    // The zone has to go back with the phone. The build turns wall-clock times into UTC, and in
    // New York's zone 19:30 would become 23:30 UTC instead of 18:30.
    Clock::setZone("Europe/Berlin");
    {
        // The block closes this connection before the share copies the database.
        SqliteConnection db;
        ASSERT_TRUE(db.open(annMainDb, SqliteConnection::ReadWrite));
        db.setBusyTimeout(DatabaseConnectionManager::kBusyTimeoutMs);
        // The new stamp lies after the one the rows were written with, 27 February 16:20, as a
        // real edit's would.
        ASSERT_TRUE(db.run("UPDATE Notes SET NoteTitle = ?, LastModifiedDateTime = ? WHERE "
                           "UNoteID = ?",
            { "Garden plans, take two", "2026-02-28 10:00:00.000", n.note }));
        // The row is removed outright, not marked as deleted. The second package therefore says
        // nothing about it, and the merge has to conclude from its absence that Bob's copy goes
        // too.
        ASSERT_TRUE(db.run("DELETE FROM ToDoItems WHERE UTodoItemID = ?", { n.itemTwo }));
    }
    // Same ids, new title: the message and the sent row take the title from here, not from the
    // database.
    SharedNote again = n;
    again.title = "Garden plans, take two";
    // A fresh recorder, so the counts of the first share do not mix with these.
    AppModelEvents second;
    QString secondPackage;
    const QString secondShare = annSharesTheNote(again, second, &secondPackage);
    ASSERT_FALSE(secondShare.isEmpty());
    EXPECT_NE(secondShare, firstShare);
    EXPECT_NE(secondPackage, firstPackage);
    // Nothing but the package went up this time.
    EXPECT_EQ(second.count("showProgressStatus"), 0);
    // Compared without folding repeats, so the text must have been raised exactly once.
    EXPECT_EQ(second.statusesAt("shareUploadStatus"), QStringList { "Sending note..." });

    ASSERT_NO_FATAL_FAILURE(startApp(*phoneB));
    Clock::setZone("America/New_York");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !phoneB->install()
                        .rows("ShareHistory", "ShareID = ?", { secondShare })
                        .isEmpty();
        },
        kWaitMs));
    phoneB->clearToasts();
    ASSERT_TRUE(bobRetrieves(secondShare, n.note)) << phoneB->toasts().join('|').toStdString();

    // One row with the new title: the note was updated, not added a second time.
    EXPECT_EQ(rowsOf(bobMainDb, "SELECT NoteTitle FROM Notes WHERE UNoteID = ?", { n.note }),
        (QList<QVariantMap> { { { "NoteTitle", "Garden plans, take two" } } }));
    // Accepts either way of removing the item, a deleted row or one marked isDeleted; what counts
    // is that a single live item remains.
    EXPECT_EQ(
        rowsOf(bobMainDb,
            "SELECT UTodoItemID, ItemTitle FROM ToDoItems WHERE UTodoID = ? AND isDeleted = 0",
            { n.todo }),
        (QList<QVariantMap> { { { "UTodoItemID", n.itemOne }, { "ItemTitle", "Tomato seeds" } } }));
    EXPECT_EQ(
        rowsOf(bobMainDb, "SELECT UBookID FROM NotebookXReference WHERE UNoteID = ?", { n.note }),
        (QList<QVariantMap> { { { "UBookID", "2" } } }));
    // The time must still be 14:30 after the second merge. A conversion applied again to Bob's
    // stored value would have moved it.
    const auto event = rowsOf(
        bobMainDb, "SELECT StartDate FROM EventReminder WHERE UEventReminderID = ?", { n.event });
    ASSERT_EQ(event.size(), 1);
    EXPECT_EQ(toSecond(event.first().value("StartDate")), "2026-03-20 14:30:00");
    // Goes over the rows of both shares, so retrieving the second must not leave the first one
    // unseen.
    for (const QVariantMap &row : phoneB->install().rows("ShareHistory", "NoteID = ?", { n.note }))
        EXPECT_TRUE(row.value("isNoteViewed").toBool())
            << row.value("ShareID").toString().toStdString();
    EXPECT_TRUE(SharePackageFile::locate(secondPackage).isEmpty());
    EXPECT_FALSE(AppModel::getInstance().isMergingShareDB);
}
