/*
 * Drives the share history rows kept in the alert database, and the fetching of a received package
 * until it reaches the merge, a cancel or a rollback. A retrieval starts from a share id: the
 * matching row names the package and its sender, and a package already on the device goes to the
 * merge after a short delay, while one that is not there is asked for through the native bridge.
 * The tests then play the native answers and check the status text, toasts, pop-up stack and main
 * database transaction. The state between these steps lives in the AppModel singleton and in the
 * installed merge callback, so the fixture sets both before a test and resets them after it.
 * Merging itself is replaced by a recorder that notes the package name and sender.
 */
#include "com/model/DataModel/NoteShareHistory.h"

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/SharePackageFile.h"
#include "com/model/DataModel/SharedNoteMerge.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "storage/StorageLocations.h"
#include "support/MainDbFixture.h"
#include "support/OfflineDesktop.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <functional>
#include <ostream>

namespace {

// 1 March 2026, 08:30:15.250 UTC.
const QDateTime kNow = QDateTime(QDate(2026, 3, 1), QTime(8, 30, 15, 250), Qt::UTC);
// The same instant as kNow in the text form the SharedOn column holds, milliseconds included.
const QString kNowText = "2026-03-01 08:30:15.250";
const QString kPopupName = "DownloadingSharedNotePopup";
const QString kSender = "ann@example.org";
const QString kPackage = "ann_1735.sqlite";

using Self = NoteShareHistory;

class NoteShareHistoryTest : public MainDbFixture
{
protected:
    // The zone is five and a half hours ahead of UTC, so the local wall clock reads 14:00:15.250
    // while the stored text must read 08:30:15.250. A row stamped in local time would therefore
    // fail the comparison, which a UTC zone would hide.
    ScopedClock clock { kNow, "Asia/Kolkata" };
    // The tests' own connection to the alert database, where ShareHistory lives. The note
    // transaction runs on the main database instead, so rows are checked through this connection
    // and rollbacks through scalar().
    SqliteConnection alertDb;
    QObject appListener;
    QWidget downloadPopup;
    QList<QStringList> merges; // package name, sender, as handed over
    int mergeCancelled = 0;
    // What setStart() returned when the recorder was installed. The callback is shared by the
    // whole process, so it has to be put back after the test.
    SharedNoteMerge::Start installedBefore;

    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        ASSERT_TRUE(alertDb.open(DatabaseConnectionManager::alertDatabasePath()));
        AppModel &model = AppModel::getInstance();
        model.gcmRegisteredEmailID = "me@example.org";
        model.gcmRegisteredUsername = "Me";
        model.renewGcmLib(); // on this test's native double
        // Tests that expect a merge depend on this flag: a hand-over that finds it off is dropped.
        model.isMergingShareDB = true; // as the download pop-up sets it
        model.addEventListener(AppModelEvent::MERGE_CANCELLED, &appListener,
            [this](const AppModelEvent &) { ++mergeCancelled; });
        // The recorder only notes its arguments, so a test can tell how often the merge was
        // reached and with which names, without a package that is a real database.
        installedBefore
            = SharedNoteMerge::setStart([this](const QString &name, const QString &sender) {
                  merges.append({ name, sender });
              });
    }

    void TearDown() override
    {
        // The recorder captures this fixture, so it must not stay installed once the fixture is
        // gone.
        SharedNoteMerge::setStart(installedBefore);
        // The model outlives the test, and a flag left on would make a later test look as if a
        // retrieval were under way.
        AppModel::getInstance().isMergingShareDB = false;
        alertDb.close();
        MainDbFixture::TearDown();
    }

    // ASSERT_TRUE returns from this helper only. A failed statement marks the test as failed, but
    // the test body runs on.
    void alertExec(const QString &sql, const QVariantList &params = {})
    {
        ASSERT_TRUE(alertDb.run(sql, params)) << alertDb.errorText().toStdString();
    }

    // The condition is spliced into the statement while its values are bound; the default "1" is
    // true for each row. Ordering by rowid returns the rows as they were written, which tests that
    // read rows[0] and rows[1] rely on.
    QList<QVariantMap> shareRows(const QString &where = "1", const QVariantList &params = {})
    {
        SqliteResult r;
        EXPECT_TRUE(alertDb.run(
            "SELECT * FROM ShareHistory WHERE " + where + " ORDER BY rowid", params, &r))
            << alertDb.errorText().toStdString();
        return r.rows;
    }

    // A row as the native side writes it for something received.
    void addReceived(const QString &id, qint64 shareId, const QString &noteId,
        const QString &dbName = kPackage, const QString &by = kSender)
    {
        // Both seen flags are 0 and isNoteDeleted is 1, the reverse of a sent row. With one row of
        // each kind under the same note, a flag that was set can be told from one that was left
        // alone.
        alertExec(R"(INSERT INTO ShareHistory (ShareHistoryID, ShareID, ByEmailID, ShareType,
                NotificationType, isViewed, isNoteViewed, NoteID, DbName, isSynced, isDeleted,
                isNoteDeleted) VALUES (?, ?, ?, 'RECEIVED', 'NOTE', 0, 0, ?, ?, 1, 0, 1))",
            { id, shareId, by, noteId, dbName });
    }

public:
    // Public because the PackageOnDevice cases call it from a lambda outside the class.
    static QString downloadFolder()
    {
        return QDir(StorageLocations::externalStorageRoot())
            .filePath(SharePackageFile::DOWNLOAD_FOLDER);
    }

protected:
    // Creates missing folders and truncates an existing file, so passing empty bytes turns a
    // package that is there into an empty one. An empty package counts as not fetched, which is
    // how tests force a new request.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Other calls to the GCM side are left out, so an empty list means that no package was asked
    // for, not that the native side heard nothing.
    QStringList transferRequests() const
    {
        QStringList out;
        for (const auto &call : bridge.callsTo("GCM"))
            if (call.function == "FileTransfer")
                out.append(call.text());
        return out;
    }

    // A native answer on "Register".
    void answer(const QString &text) { bridge.notify("GCM", "FILE_TRANSFER", text); }

    // The download pop-up on top of the pop-up stack, as it opens.
    void openDownloadPopup()
    {
        // The stack reports its top pop-up by this name, so the name has to be set before the
        // push.
        downloadPopup.setObjectName(kPopupName);
        AppModel::getInstance().pushPopup(&downloadPopup);
    }

    // False both when the pop-up is gone and when another one covers it. A test with a second
    // pop-up has to look at the stack's size instead.
    bool isDownloadPopupOnTop() const
    {
        return AppModel::getInstance().topPopupName() == kPopupName;
    }

    // The note's transaction as the download pop-up begins it, holding a row.
    std::shared_ptr<AsyncSqliteConnection> beginNoteTransaction()
    {
        // Returns the connection so that the test can ask later whether the transaction is still
        // open. The marker row is written after the transaction begins and disappears only if that
        // is rolled back.
        const auto conn = DataAccess::mainConnection();
        NotesDAO().beginConnection();
        conn->execute("INSERT INTO Config (UserID, Key, Value) VALUES (1, 'InTransaction', 'x')");
        return conn;
    }

    void expectRolledBack(const std::shared_ptr<AsyncSqliteConnection> &conn)
    {
        // The connection works asynchronously, so the rollback may still be queued when the caller
        // gets here. Without draining first, both checks could look too early.
        ASSERT_TRUE(drain());
        EXPECT_FALSE(conn->inTransaction());
        // A commit would also leave inTransaction() false; only the missing marker row shows that
        // the work was undone.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM Config WHERE Key = 'InTransaction'").toInt(), 0);
    }
};

// --- rows of what was sent ----------------------------------------------------

struct SentCase
{
    // GoogleTest finds this function by argument type and prints the case's name on a failure
    // instead of the raw bytes of the struct.
    friend void PrintTo(const SentCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    QString kind;
    QString dbName;
    // Also selects the call: a case with no file name uses the overload without file arguments and
    // passes share id 0.
    QString fileName;
    int fileSize;
};

class SentRows : public NoteShareHistoryTest, public testing::WithParamInterface<SentCase>
{
};

TEST_P(SentRows, CarryTheSenderTheRecipientTheStampAndTheFlags)
{
    const SentCase &c = GetParam();
    AppModel &model = AppModel::getInstance();
    // The insert takes no note id. It reads this one from the model, and only for the kind NOTE.
    model.noteID = "DEV-open-note";
    const QString id = c.fileName.isEmpty()
        ? Self().insertShareIntoHistory(0, "Title", "bob@x", "Bob", c.dbName, c.kind)
        : Self().insertShareIntoHistory(
            42, "Title", "bob@x", "Bob", c.dbName, c.kind, c.fileName, c.fileSize);
    // 36 is the length of a UUID written with hyphens and without braces: 32 hex digits and 4
    // hyphens.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(model.ChatMessageID, id);
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join('|').toStdString();

    const auto rows = shareRows();
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap &row = rows.first();
    EXPECT_EQ(row["ShareHistoryID"].toString(), id);
    EXPECT_EQ(row["ShareID"].toInt(), c.fileName.isEmpty() ? 0 : 42);
    EXPECT_EQ(row["ByEmailID"].toString(), "me@example.org");
    EXPECT_EQ(row["ByName"].toString(), "Me");
    EXPECT_EQ(row["ToEmailID"].toString(), "bob@x");
    // On a sent row the friend is the recipient, so the same address stands in both ToEmailID and
    // FriendsEmailID, and the user's own address is in ByEmailID.
    EXPECT_EQ(row["FriendsEmailID"].toString(), "bob@x");
    EXPECT_EQ(row["FriendsName"].toString(), "Bob");
    EXPECT_EQ(row["ShareType"].toString(), "SHARED");
    EXPECT_EQ(row["NotificationType"].toString(), c.kind);
    EXPECT_EQ(row["NoteTitle"].toString(), "Title");
    EXPECT_EQ(row["DbName"].toString(), c.dbName);
    EXPECT_EQ(row["FileName"].toString(), c.fileName);
    EXPECT_EQ(row["FileSize"].toInt(), c.fileSize);
    EXPECT_EQ(row["SharedOn"].toString(), kNowText) << "UTC wall-clock fields";
    for (const char *one : { "isViewed", "isNoteViewed" })
        EXPECT_EQ(row[one].toInt(), 1) << one;
    for (const char *zero : { "isSynced", "isDeleted", "isNoteDeleted", "isContactUnfriended" })
        EXPECT_EQ(row[zero].toInt(), 0) << zero;
    // A message or a file belongs to no note, so its row gets a fresh id of its own. That id must
    // be neither the open note's nor the row's, or operations that select by NoteID would reach
    // rows they have nothing to do with.
    if (c.kind == "NOTE") {
        EXPECT_EQ(row["NoteID"].toString(), "DEV-open-note");
    } else {
        EXPECT_EQ(row["NoteID"].toString().size(), 36);
        EXPECT_NE(row["NoteID"].toString(), id);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SentRows,
    testing::Values(SentCase { "Note", "NOTE", "share_77.sqlite", "", 0 },
        SentCase { "Message", "MESSAGE", "", "", 0 },
        SentCase { "File", "FILE", "srv-file-9", "plan.pdf", 123456 }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(NoteShareHistoryTest, SeveralNotesRecordTheNoteOpenAtEachCall)
{
    AppModel &model = AppModel::getInstance();
    for (const char *note : { "N1", "N2" }) {
        // The caller has to set the open note before each insert. Two inserts after a single
        // assignment would record the same note twice.
        model.noteID = note;
        Self().insertShareIntoHistory(0, "T", "bob@x", "Bob", "p.sqlite", "NOTE");
    }
    const auto rows = shareRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["NoteID"].toString(), "N1");
    EXPECT_EQ(rows[1]["NoteID"].toString(), "N2");
}

struct ScreenCase
{
    friend void PrintTo(const ScreenCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    QString screen; // empty: no screen at all
    // How many REFRESH_DATA answers the insert should raise: one with the chat on top, none with
    // another screen or with no screen.
    int refreshes;
};

class InsertRefresh : public NoteShareHistoryTest, public testing::WithParamInterface<ScreenCase>
{
};

TEST_P(InsertRefresh, TellsOnlyTheChatToReadItsRowsAgain)
{
    const ScreenCase &c = GetParam();
    Stage stage;
    // With an empty name the stage stays without a screen, so the insert also has to cope with
    // there being no current screen to ask for its name.
    if (!c.screen.isEmpty())
        stage.screens()->pushScreen([&] { return new Screen(c.screen); });
    Self().insertShareIntoHistory(0, "hi", "bob@x", "Bob", "", "MESSAGE");
    EXPECT_EQ(
        answersFor(DataAccess::ITEM_DELETED_UPDATED, DataAccess::REFRESH_DATA).size(), c.refreshes);
}

INSTANTIATE_TEST_SUITE_P(Screens, InsertRefresh,
    testing::Values(ScreenCase { "Chat", "UserChatView", 1 },
        ScreenCase { "ShareScreen", "SharedNoteView", 0 }, ScreenCase { "None", "", 0 }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(NoteShareHistoryTest, AFailedInsertToastsAndTellsNobody)
{
    alertExec("DROP TABLE ShareHistory");
    Stage stage;
    // The chat has to be on top here. On another screen no refresh would be raised even by a
    // successful insert, and the last check would prove nothing.
    stage.screens()->pushScreen([] { return new Screen("UserChatView"); });
    // An empty id is the caller's sign that no row was written.
    EXPECT_EQ(Self().insertShareIntoHistory(0, "hi", "bob@x", "Bob", "", "MESSAGE"), "");
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts().first().startsWith("A - Notes DAO Err - no such table"))
        << toasts().first().toStdString();
    EXPECT_TRUE(answersFor(DataAccess::ITEM_DELETED_UPDATED).isEmpty());
}

// --- the server's id on its row -----------------------------------------------

// The confirmation of the first send arrives after a second send was written:
// it belongs to the first row, not to the one written last.
TEST_F(NoteShareHistoryTest, TheServerIdGoesToTheRowItConfirms)
{
    const QString first = Self().insertShareIntoHistory(0, "one", "bob@x", "Bob", "", "MESSAGE");
    const QString second = Self().insertShareIntoHistory(0, "two", "bob@x", "Bob", "", "MESSAGE");
    Self().updateShareIntoHistory(first, "9001");
    EXPECT_EQ(shareRows("ShareHistoryID = ?", { first }).value(0)["ShareID"].toLongLong(), 9001);
    EXPECT_EQ(shareRows("ShareHistoryID = ?", { second }).value(0)["ShareID"].toLongLong(), 0);
    EXPECT_TRUE(toasts().isEmpty());
}

struct RefusedIdCase
{
    friend void PrintTo(const RefusedIdCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    QString shareId;
};

class RefusedShareIds : public NoteShareHistoryTest,
                        public testing::WithParamInterface<RefusedIdCase>
{
};

TEST_P(RefusedShareIds, StampNothing)
{
    // The row id is valid, so the refused share id is the only thing that can keep ShareID at 0.
    const QString row = Self().insertShareIntoHistory(0, "one", "bob@x", "Bob", "", "MESSAGE");
    Self().updateShareIntoHistory(row, GetParam().shareId);
    EXPECT_EQ(toasts(), QStringList { "A - Notes DAO Err - " + Self::REFUSED_SHARE_ID });
    EXPECT_EQ(shareRows().value(0)["ShareID"].toInt(), 0);
}

// Unstamped sent rows carry ShareID 0: a bad id read as 0 would fetch one of
// them. Refused before anything is read or requested.
TEST_P(RefusedShareIds, EndTheDownloadWithoutARequest)
{
    addReceived("R0", 0, "N0"); // what "0" would find
    const auto conn = beginNoteTransaction();
    openDownloadPopup();

    // A refused id sends no request, so no native answer will follow to end the download. The
    // refusal itself has to roll back the transaction and take the pop-up away.
    Self().getDbToMerge(GetParam().shareId);
    EXPECT_EQ(toasts(), QStringList { "A - Notes DAO Err - " + Self::REFUSED_SHARE_ID });
    EXPECT_TRUE(transferRequests().isEmpty());
    EXPECT_FALSE(isDownloadPopupOnTop());
    expectRolledBack(conn);
    EXPECT_TRUE(merges.isEmpty());
}

// Only plain ASCII digits giving a number above zero are accepted. " 7" and "7.0" show that
// nothing is trimmed or rounded, and twenty nines exceed even an unsigned 64-bit integer, whose
// largest value is 18446744073709551615. The last case is a digit to Unicode, so a check that
// accepts any Unicode digit would let it through.
INSTANTIATE_TEST_SUITE_P(Texts, RefusedShareIds,
    testing::Values(RefusedIdCase { "Empty", "" }, RefusedIdCase { "Word", "abc" },
        RefusedIdCase { "TrailingLetter", "12a" }, RefusedIdCase { "Negative", "-5" },
        RefusedIdCase { "Zero", "0" }, RefusedIdCase { "Blank", " 7" },
        RefusedIdCase { "Decimal", "7.0" }, RefusedIdCase { "TooLarge", "99999999999999999999" },
        RefusedIdCase { "ArabicIndicDigit", QString::fromUtf8("\u0663") }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(NoteShareHistoryTest, AnEmptyRowIdIsRefused)
{
    Self().insertShareIntoHistory(0, "one", "bob@x", "Bob", "", "MESSAGE");
    // The share id "5" is valid, so the refusal is about the row id. An update with an empty id
    // would match no row and end without an error, leaving the confirmation lost unnoticed.
    Self().updateShareIntoHistory("", "5");
    EXPECT_EQ(toasts(), QStringList { "A - Notes DAO Err - " + Self::REFUSED_ROW_ID });
    EXPECT_EQ(shareRows().value(0)["ShareID"].toInt(), 0);
}

// --- flags note handling changes ------------------------------------------------

struct FlagCase
{
    friend void PrintTo(const FlagCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    // Runs one operation on the note id it is given; the four numbers below are what both rows of
    // that note must hold afterwards.
    std::function<void(const QString &noteId)> op;
    int isViewed, isNoteViewed, isNoteDeleted, isSynced;
};

class NoteFlags : public NoteShareHistoryTest, public testing::WithParamInterface<FlagCase>
{
};

TEST_P(NoteFlags, ChangeEveryRowOfTheNoteAndNoOther)
{
    const FlagCase &c = GetParam();
    // Gives the sent row the same NoteID as the received row R1, so that the operation has to
    // change two rows of different origin.
    AppModel::getInstance().noteID = "N";
    Self().insertShareIntoHistory(0, "sent", "bob@x", "Bob", "p.sqlite", "NOTE");
    // Sent row: seen 1/1, not deleted, isSynced 0; received rows: 0/0, deleted, synced.
    alertExec("UPDATE ShareHistory SET isSynced = 1");
    addReceived("R1", 5, "N");
    // Differs from R1 in its share id and note, and would show an update that forgot to select by
    // note.
    addReceived("OTHER", 6, "M");

    c.op("N");
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join('|').toStdString();
    const auto rows = shareRows("NoteID = 'N'");
    ASSERT_EQ(rows.size(), 2);
    for (const QVariantMap &row : rows) {
        const std::string id = row["ShareHistoryID"].toString().toStdString();
        const bool received = row["ShareType"].toString() == "RECEIVED";
        // Picks the wanted value, or the row's own earlier one when the case says -1. For
        // FetchedAndSeen, isViewed must be 1 on both rows, while isNoteDeleted is -1 and so stays
        // 0 on the sent row and 1 on the received one.
        auto expect = [&](const char *column, int wanted, int unchangedSent, int unchangedRecv) {
            const int before = received ? unchangedRecv : unchangedSent;
            EXPECT_EQ(row[column].toInt(), wanted < 0 ? before : wanted) << id << " " << column;
        };
        expect("isViewed", c.isViewed, 1, 0);
        expect("isNoteViewed", c.isNoteViewed, 1, 0);
        expect("isNoteDeleted", c.isNoteDeleted, 0, 1);
        // Both rows start at 1, so a 0 expected here can only come from the operation under test.
        expect("isSynced", c.isSynced, 1, 1);
    }
    const QVariantMap other = shareRows("ShareHistoryID = 'OTHER'").value(0);
    EXPECT_EQ(other["isViewed"].toInt(), 0);
    EXPECT_EQ(other["isNoteViewed"].toInt(), 0);
    EXPECT_EQ(other["isNoteDeleted"].toInt(), 1);
    EXPECT_EQ(other["isSynced"].toInt(), 1);
}

// -1: the flag keeps the row's own value.
INSTANTIATE_TEST_SUITE_P(Operations, NoteFlags,
    testing::Values(
        FlagCase { "FetchedAndSeen", [](const QString &n) { Self().updateShareHistoryStatus(n); },
            1, 1, -1, -1 },
        FlagCase { "DeletedMarkCleared",
            [](const QString &n) { Self().updateIsNoteDeletedStatus(n); }, -1, -1, 0, 0 },
        FlagCase {
            "NoteDeleted", [](const QString &n) { Self().markNoteDeleted(n); }, -1, 0, 1, 0 }),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(NoteShareHistoryTest, AFailedFlagUpdateToasts)
{
    alertExec("DROP TABLE ShareHistory");
    Self().updateShareHistoryStatus("N");
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts().first().startsWith("A - Notes DAO Err - no such table"));
}

// --- fetching a received package ----------------------------------------------

TEST_F(NoteShareHistoryTest, AShareWithoutARowEndsAsFileNotFound)
{
    addReceived("R", 5, "N");
    const auto conn = beginNoteTransaction();
    openDownloadPopup();

    // "6" is a well-formed id, so it passes the check on its text and fails only at the lookup,
    // the one row there having ShareID 5. This end has its own status and toast, unlike a refused
    // id.
    Self().getDbToMerge("6");
    EXPECT_EQ(AppModel::getInstance().SyncStatus, "File not found..");
    EXPECT_EQ(toasts(), QStringList { "\nThis note does not exist..\n" });
    EXPECT_FALSE(isDownloadPopupOnTop());
    EXPECT_TRUE(transferRequests().isEmpty());
    expectRolledBack(conn);
}

TEST_F(NoteShareHistoryTest, ThePopupIsRemovedOnlyWhenItIsOnTop)
{
    QWidget popup, above;
    popup.setObjectName(kPopupName);
    above.setObjectName("ErrorDialog");
    AppModel &model = AppModel::getInstance();
    model.pushPopup(&popup);
    model.pushPopup(&above);
    // No row has this share id, so the retrieval ends at once and tries to remove its pop-up. The
    // dialog above must not be taken away in its place, so both stay on the stack.
    Self().getDbToMerge("6");
    EXPECT_EQ(model.popupArray.size(), 2);
}

struct OnDeviceCase
{
    friend void PrintTo(const OnDeviceCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    // A function rather than a path, so that the folder is worked out while the test runs and not
    // when the cases are built.
    std::function<QString()> folder;
};

class PackageOnDevice : public NoteShareHistoryTest,
                        public testing::WithParamInterface<OnDeviceCase>
{
};

TEST_P(PackageOnDevice, IsHandedToTheMergeWithoutARequest)
{
    addReceived("R", 5, "N");
    // The content has to be non-empty, since an empty file would be asked for again instead of
    // being handed over.
    writeFile(QDir(GetParam().folder()).filePath(kPackage), "SQLite format 3");
    Self().getDbToMerge("5");
    AppModel &model = AppModel::getInstance();
    EXPECT_EQ(model.SyncStatus, "Starting Db merge..");
    EXPECT_EQ(model.sharedDbName, kPackage);
    EXPECT_TRUE(merges.isEmpty()) << "after the short delay";
    // The status and the package name are set before getDbToMerge() returns, but the hand-over
    // comes later. Waiting this way keeps the event loop running so that it can take place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !merges.isEmpty(); }, kWaitMs));
    EXPECT_EQ(merges, (QList<QStringList> { { kPackage, kSender } }));
    EXPECT_TRUE(transferRequests().isEmpty());
    EXPECT_TRUE(toasts().isEmpty());
}

// A package is found in either of the two folders, and the outcome is the same for both.
INSTANTIATE_TEST_SUITE_P(Folders, PackageOnDevice,
    testing::Values(
        OnDeviceCase { "Downloads", [] { return NoteShareHistoryTest::downloadFolder(); } },
        OnDeviceCase {
            "AppStorage", [] { return StorageLocations::applicationStorageDirectory(); } }),
    [](const auto &row) { return std::string(row.param.name); });

// The pop-up that asked for a package may go before the package is handed
// over (its opener went and it rolled back), or ask again meanwhile: only a
// retrieval still on is merged, and only once.
TEST_F(NoteShareHistoryTest, OnlyTheRetrievalStillOnIsHandedToTheMerge)
{
    addReceived("R", 5, "N");
    writeFile(QDir(downloadFolder()).filePath(kPackage), "SQLite format 3");
    AppModel &model = AppModel::getInstance();

    Self().getDbToMerge("5");
    // Ends the retrieval after the call has returned but before its delay has run out.
    model.isMergingShareDB = false;
    // That something does not happen can only be shown by waiting it out; three times the delay
    // leaves room for a late hand-over.
    QTest::qWait(3 * Self::MERGE_DELAY_MS);
    EXPECT_TRUE(merges.isEmpty()) << "the delayed hand-over of an ended retrieval";

    model.isMergingShareDB = true;
    Self().getDbToMerge("5");
    Self().getDbToMerge("5");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !merges.isEmpty(); }, kWaitMs));
    // The wait above stops at the first merge, so a second one from the repeated call would go
    // unseen without this further wait.
    QTest::qWait(3 * Self::MERGE_DELAY_MS);
    EXPECT_EQ(merges, (QList<QStringList> { { kPackage, kSender } }));

    // Fetched, but the retrieval ended while the package was on its way.
    merges.clear();
    // Emptying the file sends the next call down the request path. The calls before found the
    // package on the device, which is why exactly one request is counted below.
    writeFile(QDir(downloadFolder()).filePath(kPackage), "");
    Self().getDbToMerge("5");
    ASSERT_EQ(transferRequests().size(), 1);
    // The package does arrive, so the flag switched off next is the only reason left for not
    // merging.
    writeFile(QDir(downloadFolder()).filePath(kPackage), "SQLite format 3");
    model.isMergingShareDB = false;
    answer("DOWNLOAD_SUCCESSFUL");
    QTest::qWait(3 * Self::MERGE_DELAY_MS);
    EXPECT_TRUE(merges.isEmpty());
}

TEST_F(NoteShareHistoryTest, WithoutAnInstalledMergeThePackageIsRefused)
{
    // Takes the recorder out again. TearDown still restores what was installed before the test,
    // because that was saved in SetUp.
    SharedNoteMerge::setStart({});
    addReceived("R", 5, "N");
    writeFile(QDir(downloadFolder()).filePath(kPackage), "SQLite format 3");
    const auto conn = beginNoteTransaction();
    Self().getDbToMerge("5");
    // The missing merge is noticed only at the delayed hand-over, so the toast has to be waited
    // for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toasts().isEmpty(); }, kWaitMs));
    EXPECT_EQ(toasts(), QStringList { "A - Notes DAO Err - " + Self::NO_MERGE });
    expectRolledBack(conn);
}

// The native side's answers to the package request, played back in order.
struct TransferCase
{
    friend void PrintTo(const TransferCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    QStringList answers;
    bool packageArrives; // written before the last answer
    QString syncStatus;
    QStringList toasts;
    bool merged;
    // The transfer was stopped by the user: the cancel event is raised once and the model's flag
    // set, but the transaction and the pop-up are left as they are.
    bool cancelled;
    bool ended; // rolled back and pop-up removed
};

class PackageTransfer : public NoteShareHistoryTest,
                        public testing::WithParamInterface<TransferCase>
{
};

TEST_P(PackageTransfer, EndsAsItsAnswersSay)
{
    const TransferCase &c = GetParam();
    addReceived("R", 5, "N");
    // An empty file left by an earlier attempt is fetched again.
    writeFile(QDir(downloadFolder()).filePath(kPackage), "");
    const auto conn = beginNoteTransaction();
    openDownloadPopup();
    AppModel &model = AppModel::getInstance();

    Self().getDbToMerge("5");
    EXPECT_EQ(model.SyncStatus, "Downloading file..");
    // The request is one text of four fields joined by carets: the package name twice, the sender
    // and the command. A caret inside a name or a sender would shift the fields, which is why such
    // names are refused before a request is built.
    EXPECT_EQ(transferRequests(),
        QStringList { kPackage + "^" + kPackage + "^" + kSender + "^DOWNLOAD_SHARED_DB" });

    for (int i = 0; i < c.answers.size(); ++i) {
        // Written just before the last answer, so earlier progress answers still meet the empty
        // file. In the Success case it appears after progress 40 and before DOWNLOAD_SUCCESSFUL.
        if (c.packageArrives && i == c.answers.size() - 1)
            writeFile(QDir(downloadFolder()).filePath(kPackage), "SQLite format 3");
        answer(c.answers[i]);
    }
    // A failure does not reset the status. After NO_INTERNET_CONNECTION it still reads
    // "Downloading file..", and the toast alone tells the user what happened.
    EXPECT_EQ(model.SyncStatus, c.syncStatus);
    EXPECT_EQ(toasts(), c.toasts);
    // Read straight after the last answer without waiting, whereas a package found on the device
    // is handed over only after a delay.
    EXPECT_EQ(merges.isEmpty(), !c.merged);
    if (c.merged) {
        EXPECT_EQ(merges, (QList<QStringList> { { kPackage, kSender } }));
    }
    EXPECT_EQ(mergeCancelled, c.cancelled ? 1 : 0);
    EXPECT_EQ(model.isMergingCancelled, c.cancelled);
    EXPECT_EQ(isDownloadPopupOnTop(), !c.ended);
    if (c.ended) {
        expectRolledBack(conn);
    } else {
        ASSERT_TRUE(drain());
        EXPECT_TRUE(conn->inTransaction()) << "the merge or the pop-up ends it";
    }
    // Waiting for an answer still, or done and no longer listening.
    const bool waiting = !c.merged && !c.cancelled && c.toasts.isEmpty();
    // The listener must stay while an answer is still due and go once the download has ended.
    // ProgressOnly has no merge, cancel or toast and so keeps it; the other cases have one of the
    // three and must have dropped it.
    EXPECT_EQ(model.gcmLib->hasEventListener(GCMEvent::REGISTER), waiting);
    if (!waiting) {
        // A success reported after the end must change nothing: the count stays at 1 where the
        // package was merged and at 0 elsewhere.
        answer("DOWNLOAD_SUCCESSFUL");
        EXPECT_EQ(merges.size(), c.merged ? 1 : 0) << "a late answer is nobody's";
    }
}

const QString kDownloading = "Downloading file..";
// Shown as soon as the native side reports success, before the file is checked. NothingArrived
// therefore ends with this text although nothing is merged.
const QString kUpdating = "Updating data...";
const QString kNoConnection = "\nOops.. Tovra finds no data connection. Please try again...\n";
const QString kTransferError = "\nAn error occured... Please try again...\n";

INSTANTIATE_TEST_SUITE_P(Answers, PackageTransfer,
    testing::Values(TransferCase { "Success",
                        { "TRANSFER_PROGRESS^0", "TRANSFER_PROGRESS^40", "DOWNLOAD_SUCCESSFUL" },
                        true, kUpdating, {}, true, false, false },
        // Progress is not the package: still waiting, nothing opened.
        TransferCase { "ProgressOnly", { "TRANSFER_PROGRESS^50", "TRANSFER_PROGRESS^90" }, false,
            kDownloading, {}, false, false, false },
        TransferCase { "NoConnection", { "NO_INTERNET_CONNECTION" }, false, kDownloading,
            { kNoConnection }, false, false, true },
        TransferCase { "TransferError", { "TRANSFER_PROGRESS^10", "S3_DOWNLOAD_ERROR" }, false,
            kDownloading, { kTransferError }, false, false, true },
        // Stopped by the user: a cancel, never a merge of what is half there.
        TransferCase { "Aborted", { "TRANSFER_PROGRESS^10", "ABORT_SUCCESSFUL" }, false,
            kDownloading, {}, false, true, false },
        // Answered as done, yet the file is still empty.
        TransferCase { "NothingArrived", { "DOWNLOAD_SUCCESSFUL" }, false, kUpdating,
            { kTransferError }, false, false, true }),
    [](const auto &row) { return std::string(row.param.name); });

// On a desktop whose server is not there the desktop's own native layer
// answers the package request, and the download ends as without a data
// connection: the toast says so, the transaction is rolled back and the
// pop-up goes.
class PackageTransferOffline : public NoteShareHistoryTest
{
protected:
    // Attached to the fixture's bridge. Its toasts are collected in its own list, so the test
    // below reads them from here and not from toasts().
    OfflineDesktop desktop { &bridge };
};

TEST_F(PackageTransferOffline, EndsAsNoDataConnection)
{
    addReceived("R", 5, "N");
    const auto conn = beginNoteTransaction();
    openDownloadPopup();
    AppModel &model = AppModel::getInstance();

    Self().getDbToMerge("5");
    EXPECT_EQ(model.SyncStatus, kDownloading);
    // No answer is played in this test. The desktop layer gives its own some time after the
    // request, so the end of the download has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop.toasts.isEmpty(); }, kWaitMs));
    EXPECT_EQ(desktop.toasts, QStringList { kNoConnection });
    EXPECT_FALSE(isDownloadPopupOnTop());
    expectRolledBack(conn);
    EXPECT_TRUE(merges.isEmpty());
    EXPECT_FALSE(model.gcmLib->hasEventListener(GCMEvent::REGISTER));
}

// --- names from outside -----------------------------------------------------------

struct NameCase
{
    friend void PrintTo(const NameCase &c, std::ostream *os) { *os << c.name; }
    const char *name;
    QString dbName;
    QString sender;
    QString safeName; // empty: refused
    // The expected reason, used only when safeName is empty. A bad package name and a bad sender
    // are reported with different texts.
    QString refusal;
};

class OutsideNames : public NoteShareHistoryTest, public testing::WithParamInterface<NameCase>
{
};

TEST_P(OutsideNames, AreReducedToABaseNameOrRefused)
{
    const NameCase &c = GetParam();
    addReceived("R", 5, "N", c.dbName, c.sender);
    // What a path out of the folder would reach.
    writeFile(QDir(StorageLocations::externalStorageRoot()).filePath("evil.sqlite"), "secret");
    const auto conn = beginNoteTransaction();
    Self().getDbToMerge("5");
    if (c.safeName.isEmpty()) {
        EXPECT_EQ(toasts(), QStringList { "A - Notes DAO Err - " + c.refusal });
        EXPECT_TRUE(transferRequests().isEmpty());
        expectRolledBack(conn);
    } else {
        EXPECT_TRUE(toasts().isEmpty());
        EXPECT_EQ(AppModel::getInstance().sharedDbName, c.safeName);
        // Had a path been followed to the file written above, that file would have counted as a
        // package on the device and no request would have been sent.
        EXPECT_EQ(transferRequests(),
            QStringList { c.safeName + "^" + c.safeName + "^" + c.sender + "^DOWNLOAD_SHARED_DB" })
            << "fetched into the folder, not read from outside it";
    }
    // Holds for accepted names too, because their request has not been answered yet.
    EXPECT_TRUE(merges.isEmpty());
}

// Slashes and backslashes both separate folders, and only the last part is kept. "a/.." leaves
// ".." and "folder/" leaves nothing, so neither names a file. The long name has 256 characters,
// one more than common file systems allow. The sender "ann@x^UPLOAD" would turn the four-field
// request into five, with UPLOAD standing where the command belongs.
INSTANTIATE_TEST_SUITE_P(Names, OutsideNames,
    testing::Values(NameCase { "Plain", kPackage, kSender, kPackage, "" },
        NameCase { "UpTwoFolders", "../../evil.sqlite", kSender, "evil.sqlite", "" },
        NameCase { "AbsolutePath", "/etc/evil.sqlite", kSender, "evil.sqlite", "" },
        NameCase { "BackslashPath", "..\\..\\evil.sqlite", kSender, "evil.sqlite", "" },
        NameCase { "Empty", "", kSender, "", Self::REFUSED_PACKAGE_NAME },
        NameCase { "DotDot", "a/..", kSender, "", Self::REFUSED_PACKAGE_NAME },
        NameCase { "TrailingSlash", "folder/", kSender, "", Self::REFUSED_PACKAGE_NAME },
        NameCase { "Caret", "a^b.sqlite", kSender, "", Self::REFUSED_PACKAGE_NAME },
        NameCase { "LineBreak", "a\nb.sqlite", kSender, "", Self::REFUSED_PACKAGE_NAME },
        NameCase { "TooLong", QString(256, 'a'), kSender, "", Self::REFUSED_PACKAGE_NAME },
        NameCase { "SenderWithCaret", kPackage, "ann@x^UPLOAD", "", Self::REFUSED_SENDER },
        NameCase { "NoSender", kPackage, "", "", Self::REFUSED_SENDER }),
    [](const auto &row) { return std::string(row.param.name); });

// A link planted in the download folder is not followed out of it.
TEST_F(NoteShareHistoryTest, ALinkOutOfTheFolderIsNotThePackage)
{
    const QString outside = QDir(StorageLocations::externalStorageRoot()).filePath("evil.sqlite");
    writeFile(outside, "secret");
    QDir().mkpath(downloadFolder());
    const QString link = QDir(downloadFolder()).filePath(kPackage);
    ASSERT_TRUE(QFile::link(outside, link));
    // The link lies in the folder but its target does not, and the target decides, so the result
    // is an empty path.
    EXPECT_EQ(SharePackageFile::resolveInside(downloadFolder(), kPackage), "");

    addReceived("R", 5, "N");
    Self().getDbToMerge("5");
    // The link does not count as a package on the device, so the package is requested as if
    // nothing were there.
    EXPECT_EQ(AppModel::getInstance().SyncStatus, "Downloading file..");
    // The same check is made again after the transfer. The link still leads outside, so the
    // reported success ends as a transfer error and nothing is merged.
    answer("DOWNLOAD_SUCCESSFUL");
    EXPECT_EQ(toasts(), QStringList { kTransferError });
    EXPECT_TRUE(merges.isEmpty());
}

TEST_F(NoteShareHistoryTest, ALinkInsideTheFolderAndAFolderOfThatName)
{
    const QString folder = downloadFolder();
    writeFile(QDir(folder).filePath("real.sqlite"), "x");
    ASSERT_TRUE(
        QFile::link(QDir(folder).filePath("real.sqlite"), QDir(folder).filePath("l.sqlite")));
    QDir().mkpath(QDir(folder).filePath("sub.sqlite"));
    // A link whose target stays in the folder is accepted, and the result keeps the link's own
    // name, not real.sqlite. The expected path starts from the canonical folder, since the storage
    // root may itself be reached through a link.
    EXPECT_EQ(SharePackageFile::resolveInside(folder, "l.sqlite"),
        QFileInfo(folder).canonicalFilePath() + "/l.sqlite");
    // A folder that bears a package's name is not a file to merge, so both lookups answer with an
    // empty path.
    EXPECT_EQ(SharePackageFile::resolveInside(folder, "sub.sqlite"), "");
    EXPECT_EQ(SharePackageFile::locate("sub.sqlite"), "");
}

// --- the hand-off ---------------------------------------------------------------

TEST(SharedNoteMergeTest, HandsOverToWhatIsInstalledAndRefusesWithoutOne)
{
    // Removes whatever is installed, so that the refusal is tested from a known state, and keeps
    // it for the last line. This is a plain TEST without a fixture to restore it.
    const SharedNoteMerge::Start before = SharedNoteMerge::setStart({});
    EXPECT_FALSE(SharedNoteMerge::isInstalled());
    // The return value is how a caller learns that nobody took the package and that it has to end
    // the retrieval itself.
    EXPECT_FALSE(SharedNoteMerge::start("p.sqlite", "a@x"));

    QStringList heard;
    SharedNoteMerge::setStart(
        [&](const QString &name, const QString &sender) { heard << name << sender; });
    EXPECT_TRUE(SharedNoteMerge::start("p.sqlite", "a@x"));
    EXPECT_EQ(heard, (QStringList { "p.sqlite", "a@x" }));
    // The installed callback refers to the local list by reference, so it has to be replaced
    // before that list goes out of scope.
    SharedNoteMerge::setStart(before);
}

} // namespace
