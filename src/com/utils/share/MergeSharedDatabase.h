#pragma once

#include "com/utils/share/SharePackageCheck.h"

#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class AsyncSqliteConnection;
class GCM;
class GCMEvent;
class SqliteConnection;
struct SqliteError;

// Writes a received share package into the main database, inside the
// transaction the download pop-up began; it never commits or rolls back.
// The package is opened read-only and checked (SharePackageCheck) before
// the first write; then the tables are merged one after another, each local
// row matched by its key, the note filed into "Shared Notebook" when it is
// new, the thumbnails of its pictures and videos fetched, and the end
// announced with the AppModel event "downloadingSharedNote". The checks,
// each table's decisions and its writes run on the main database's worker;
// the UI thread hears only the step texts, the end and failures.
//
// Reports: the step in AppModel.SyncStatus; "mergeCancelled" at a
// cancellation test that finds AppModel.isMergingCancelled set; and, when a
// read or write fails, the package is refused or its re-fetch fails,
// "ON_ERROR" with the message followed by the AppModel event "mergeFailed",
// on which the pop-up rolls back and closes. Only the merger that runs
// raises any of them. One merger per retrieval; it deletes itself when it
// has ended.
class MergeSharedDatabase : public QObject
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView MERGE_CANCELLED { "mergeCancelled" };
    static constexpr QLatin1StringView MERGE_FAILED { "mergeFailed" };
    static constexpr QLatin1StringView DOWNLOADING_SHARED_NOTE { "downloadingSharedNote" };
    static constexpr QLatin1StringView SHOW_PROGRESS_STATUS { "showProgressStatus" };
    static constexpr QLatin1StringView DOWNLOAD_PROGRESS_STATUS { "downloadProgressStatus" };
    static constexpr QLatin1StringView CANCEL_TOAST_SUFFIX { " - Note download cancelled..." };
    static constexpr QLatin1StringView SHARED_NOTEBOOK { "Shared Notebook" };

    // open false: a merger that only serves abortFileDownload().
    MergeSharedDatabase(const QString &sharedDatabaseName, const QString &senderDownloadPath,
        bool open, QObject *parent = nullptr);
    ~MergeSharedDatabase() override;

    // Installs the start used by the note store's download (SharedNoteMerge):
    // a new opening merger, then Sync_EventReminder().
    static void install();
    // The merger that runs now, if any.
    static MergeSharedDatabase *running();

    // A file transfer of a retrieval is running: the package fetch (the note
    // store's or the merge's re-fetch) or a thumbnail download. Only then
    // does abortFileDownload() send the cancel request, so an abort can never
    // end a merge that is still writing.
    static bool isTransferRunning();
    // The package fetch's mark, kept by the note store's side of the hand-over
    // (SharedNoteMerge::setPackageFetchRunning).
    static void setPackageFetchRunning(bool running);

    void Sync_EventReminder();
    void mergingCancelledHandler(const QString &where);
    void getItemsForDownload();
    void abortFileDownload();

    QString sharedNoteId() const { return m_sharedNoteId; }
    QString strMyDBVersion() const { return m_strMyDBVersion; }

private:
    // --- Shared by the chain and the download phase ---
    // "ON_ERROR" with message, then "mergeFailed"; the merger ends.
    void stopWithError(const QString &message);
    void mainStatementFailed(const SqliteError &error, const QString &sql);
    void packageStatementFailed(const SqliteError &error, const QString &sql);
    bool cancelTest(const QString &where);
    void finish(); // ended one way or another: detach, delete later

    QString m_sharedDatabaseName;
    QString m_senderDownloadPath;
    std::unique_ptr<AsyncSqliteConnection> m_package;
    QString m_strMyDBVersion;
    QString m_sharedNoteId;
    bool m_ended = false;
    QPointer<GCM> m_gcm;

    // --- The table chain (MergeSharedDatabase.cpp) ---
    QString m_shareTodoIds;
    bool m_refetched = false;
    void onRefetchReply(const GCMEvent &event);

public:
    // Test seam: hears every step text as it is written to AppModel.SyncStatus.
    using StepObserver = std::function<void(const QString &)>;
    static StepObserver setStepObserver(StepObserver observer);
    // Test seam: a table of at least rows package rows is decided and
    // written set-based from the package attached read-only, a smaller one
    // row by row, each row with its own statements (as everywhere when
    // SQLite cannot attach it read-only). Returns the setting before.
    static int setSetBasedFrom(int rows);
    // One table of the chain (defined where the chain is).
    struct TableRule;
    // What the main database's worker decided for one table, and the
    // package as that worker reads it.
    struct TablePlan;
    struct PackageFile;

private:
    QString m_refusal; // found before the package is read: refused at the start
    std::shared_ptr<QString> m_openRefusal; // prepare's reason, set on the package's worker
    QString m_expectedNoteId;
    int m_readRound = 0;
    QStringList m_shareTodoIdList; // m_shareTodoIds split as collected: ids may hold ","
    std::shared_ptr<PackageFile> m_packageFile;
    bool m_writesIssued = false; // a job that may attach m_packageFile was queued
    void openPackage();
    void readPackage();
    void packageUnreadable();
    void checkPackage(const std::optional<QString> &refusal);
    void startStep(int step);
    void mergeStep(int step, const std::shared_ptr<TablePlan> &plan);
    void nextStep(int step);
    // A job on the main database's worker; a failure is reported as the
    // plan's failed statement on the database it names, unless onError
    // takes it (returns true).
    void runMainTask(std::function<bool(SqliteConnection &, TablePlan &, SqliteError &)> task,
        std::shared_ptr<TablePlan> plan, std::function<void()> onDone,
        std::function<bool(const SqliteError &)> onError = {});
    // The package connection of the table steps goes back to that worker,
    // which closes it after what was issued before.
    void releasePackageFile();
    void clearSharedTodoItems();
    void setStep(const QString &text);
    // "Shared DB error," with the reason; the package file is deleted.
    void stopWithRefusal(const QString &reason);
    void runMain(const QString &sql, QVariantList params,
        std::function<void(QList<QVariantMap> &)> onRows = {});

    // --- Filing and thumbnails (MergeSharedDatabaseDownload.cpp) ---
    // Called by the chain when the to-do items are merged.
    void fileNote();
    QList<QVariantMap> m_downloadArr;
    int m_noOfItems = 0;
    int m_noOfItemsDone = 0;
    int m_thumbRepeats = 0;
    QTimer m_thumbTimer;
    bool m_thumbTransfer = false;
    void requestThumbnail();
    void onThumbnailReply(const GCMEvent &event);
    void afterThumbnail(bool again);
    void endThumbnails();
    void stopListening();
    void downloadStatementFailed(const SqliteError &error, const QString &sql, bool onPackage);
    // Drives the filing and thumbnail phase of a merger in tests.
    friend class MergeSharedDatabaseDownloadProbe;
};
