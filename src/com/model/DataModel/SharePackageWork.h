#pragma once

#include "com/model/DataModel/ShareDAO.h"
#include "sqlite/AsyncSqliteConnection.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>

class GCM;
class GCMEvent;

// The state and steps of one ShareDAO's package half: the build of the
// package (the pruning chain on the package's own connection) and its
// upload (the note's files, then the package under a unique name). One
// object per ShareDAO, used again for every note of a multiple-note share:
// every counter and name starts afresh at build() and at the upload's
// select. It owns every handler and timer of the share, so dropping it (with
// its ShareDAO) stops a running share without a word.
class SharePackageWork : public QObject
{
    Q_OBJECT
public:
    explicit SharePackageWork(ShareDAO &dao);
    ~SharePackageWork() override;

    // --- Ends of a share (ShareDAOPackageCore.cpp) ---
    // The cancel handler: isSharingCancelled set, the package in application
    // storage deleted, "Note Sharing cancelled...", "shareCancelled".
    void cancelled(const QString &step);
    // A share stopped by a failure: the toast (text as given), every handler
    // detached, the package file and its media-folder copy deleted,
    // "shareFailed" raised. Nothing is raised twice for one share.
    void failed(const QString &toast);
    // "ShareDAO Error... " + the error's text through failed().
    void failedStatement(const SqliteError &error);
    // Tests AppModel.isSharingCancelled; when set, cancelled(step) and true.
    bool cancelTest(const QString &step);

    // --- Build (ShareDAOPackage.cpp) ---
    void build(const QString &noteID);
    void deleteDefaultQuickNote();

    static constexpr QLatin1StringView COMPACT_ERROR_TOAST { "SQL Connection DB Compact Error" };

    // Test seams of the build, each returning the one it replaces. The probe
    // sees every cancel test by its step name just before the flag is read;
    // the end runs in place of the upload (getItemsForUpload) once the
    // package is built and compacted.
    using CancelProbe = std::function<void(const QString &step)>;
    using BuildEnd = std::function<void(ShareDAO &dao)>;
    static CancelProbe setCancelProbe(CancelProbe probe);
    static BuildEnd setBuildEnd(BuildEnd end);

    // --- Upload (ShareDAOUpload.cpp) ---
    void selectUploads();
    void abortUpload();

    // The package connection of the running build and upload.
    AsyncSqliteConnection &package() { return *m_package; }
    // Opens a fresh package connection on ShareDAO::sharePackagePath().
    void reopenPackage();

    // The media-folder copy made for the package upload (empty: none yet).
    QString m_packageCopyPath;
    QString m_noteID;

private:
    ShareDAO &m_dao;
    std::unique_ptr<AsyncSqliteConnection> m_package;
    bool m_ended = false;

    // --- Build state (ShareDAOPackage.cpp) ---
    QList<QVariantMap> m_toConvert;
    int m_convertIndex = 0;
    quint64 m_buildRun = 0; // the build a pending answer or timer belongs to
    void prune(int index);
    void convertDates(int index);
    void convertNext(int index);
    void finishConversions();
    void dropTable(int index);
    void compact();
    bool buildCancelled(const QString &step);
    void runStep(
        const QString &sql, const QVariantList &params, std::function<void(SqliteResult &)> next);

    // --- Upload state (ShareDAOUpload.cpp) ---
    QList<QVariantMap> m_uploads;
    int m_index = 0;
    bool m_thumbUp = false;
    QString m_lastRequest;
    int m_repeats = 0;
    QString m_packageName;
    QTimer m_repeatTimer;
    QPointer<GCM> m_gcm;
    void onAttachmentReply(const GCMEvent &event);
    void onPackageReply(const GCMEvent &event);
    // Which replies the upload waits for; a reply in another stage is stray.
    enum class UploadStage { Idle, Attachments, Copy, Package };
    UploadStage m_stage = UploadStage::Idle;
    bool m_sentThumb = false; // the last attachment request was a thumbnail
    void nextAttachmentRequest();
    void recordServerFileId(int serverFileID);
    void afterAttachment();
    void copyPackage();
    void sendPackage();
    bool send(const QString &request, void (SharePackageWork::*handler)(const GCMEvent &));
    void repeatOrGiveUp(void (SharePackageWork::*handler)(const GCMEvent &));
    void detach(void (SharePackageWork::*handler)(const GCMEvent &));
    void removePackageCopy();

public:
    // Waits before the first, second and third repeat of a request answered
    // with an error; the fourth error gives the share up.
    static constexpr int REPEAT_DELAYS_MS[] = { 1000, 2000, 4000 };
    // The toast of a share given up on the transfer service's answers.
    static constexpr QLatin1StringView UPLOAD_FAILED_TOAST {
        "Note Sharing failed... The note could not be uploaded, please try again later."
    };

    friend class ShareDAO;
};
