#pragma once

// One phone that syncs with Dropbox: its own HOME and XDG folders (so its
// media folder, application storage directory, main database, pending list
// and token store are its own), the packaged main database, and its own
// desktop native layer. Edits go through the app's data-access objects; a
// sync run goes through the Sync pop-up as a user would press it.
//
// Several devices may take turns in one process (start() leaves the one
// running); a child process runs one device for its whole life. The
// environment is changed for good.
//
// Header-only: the caller defines TOVRA_SEED_DB (the packaged database).

#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/DBStatusClass.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/Class/NoteEventClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/Class/ToDoListItem.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/NoteAttachmentDAO.h"
#include "com/model/DataModel/NotesDAO.h"
#include "com/model/DataModel/TodoListDAO.h"
#include "com/utils/MediaFolder.h"
#include "com/utils/sync/PendingSyncFiles.h"
#include "com/utils/sync/SyncRun.h"
#include "native/DesktopNativeBridge.h"
#include "native/NativeBridge.h"
#include "sqlite/SqliteConnection.h"
#include "storage/ProtectedStorage.h"
#include "storage/StorageLocations.h"
#include "support/AsyncDrain.h"
#include "support/SyncPopupDriver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#ifndef TOVRA_SEED_DB
#error "SyncDevice needs the TOVRA_SEED_DB compile definition"
#endif

class SyncDevice
{
public:
    static constexpr int kWaitMs = 20000;

    explicit SyncDevice(const QString &folder)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        QObject::connect(&m_bridge, &DesktopNativeBridge::toastRequested, &m_receiver,
            [this](const QString &text) {
                if (!text.isEmpty())
                    m_toasts.append(text);
            });
    }
    ~SyncDevice() { stop(); }
    SyncDevice(const SyncDevice &) = delete;
    SyncDevice &operator=(const SyncDevice &) = delete;

    QString folder() const { return m_folder; }
    QString errorText() const { return m_error; }
    bool isRunning() const { return running() == this; }

    // Waits until the condition holds, turning the event loop; false when
    // it did not in time.
    static bool waitFor(const std::function<bool()> &done, int timeoutMs = kWaitMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return true;
    }

    // The app starting on this device: folders, database, token store and
    // native layer its own, the configuration loaded into AppModel.
    bool start()
    {
        if (SyncDevice *other = running())
            other->stop();
        DatabaseConnectionManager::destroyInstance();
        const QDir root(m_folder);
        qputenv("HOME", QFile::encodeName(root.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("xdg/data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("xdg/config"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("xdg/cache"))));
        const QString storage = StorageLocations::applicationStorageDirectory();
        if (!QFileInfo(storage).canonicalFilePath().startsWith(
                QFileInfo(m_folder).canonicalFilePath()))
            return fail(QStringLiteral("the storage is not the device's: ") + storage);
        QDir().mkpath(MediaFolder::folder());
        QDir().mkpath(MediaFolder::thumbnailFolder());
        const QString db = DatabaseConnectionManager::mainDatabasePath();
        if (!QFileInfo::exists(db)) {
            if (!QFile::copy(QStringLiteral(TOVRA_SEED_DB), db))
                return fail(QStringLiteral("cannot place the main database"));
            QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        }
        if (!QFileInfo::exists(DatabaseConnectionManager::alertDatabasePath())) {
            SqliteConnection alerts;
            if (!alerts.open(DatabaseConnectionManager::alertDatabasePath()))
                return fail(QStringLiteral("cannot make the alert database"));
            for (const QString &statement : AlertSchema::createStatements())
                alerts.exec(statement);
        }
        ProtectedStorage::useFileStore(root.filePath(QStringLiteral("private")));
        NativeBridge::install(&m_bridge);
        running() = this;

        AppModel &model = AppModel::getInstance();
        resetSyncState(model);
        model.bWIFIConnected = true;
        model.bNetConnected = true;
        model.gcmRegisteredEmailID = QStringLiteral("sync.user@example.com");
        // Record ids begin with the device's id, as on two real phones.
        model.deviceMACAddress = QStringLiteral("02:00:00:00:%1:%2")
                                     .arg(qHash(m_folder) & 0xff, 2, 16, QChar(u'0'))
                                     .arg((qHash(m_folder) >> 8) & 0xff, 2, 16, QChar(u'0'));
        ConfigDAO().GetConfig();
        ConfigDAO().getDropboxLinkedStatus();
        if (!settleMainConnection(kWaitMs))
            return fail(QStringLiteral("the configuration did not load"));
        return true;
    }

    void stop()
    {
        if (!isRunning())
            return;
        m_popup.reset();
        (void)settleMainConnection(kWaitMs);
        DatabaseConnectionManager::destroyInstance();
        resetSyncState(AppModel::getInstance());
        NativeBridge::install(nullptr);
        running() = nullptr;
    }

    static void resetSyncState(AppModel &model)
    {
        model.clearPopups();
        model.dropAPI = nullptr;
        model.isLinkedToDropbox = false;
        model.bSyncRunning = false;
        model.folderCreated = false;
        model.isNewDevice = false;
        model.DBRev_Local.clear();
        model.DBRev_Cloud.clear();
        model.DBRev_New.clear();
        model.LastSyncedOn.clear();
        model.SyncStatus = QString();
        model.noteID.clear();
    }

    // --- Edits, through the data-access objects; each waits until stored ---

    // A note with its notebook link; its id.
    QString createNote(const QString &title)
    {
        AppModel &model = AppModel::getInstance();
        bool done = false;
        NotesDAO().createNote(QString(NotesDAO::CREATE_NOTE), title, [&] { done = true; });
        if (!waitFor([&] { return done; }) || !saved())
            return {};
        return model.noteID;
    }

    bool editNote(const QString &noteId, const QString &title)
    {
        NoteEventClass values;
        values.noteTitle = title;
        values.noteColor = NotesDAO::DEFAULT_COLOR;
        NotesDAO().updateNote(noteId, values);
        return saved();
    }

    // As the editor deletes it: by the row's own sync flag.
    bool deleteNote(const QString &noteId)
    {
        bool done = false;
        NotesDAO().deleteNote(noteId, syncFlag("Notes", "UNoteID", noteId), [&] { done = true; });
        return waitFor([&] { return done; }) && saved();
    }

    // A picture (with its thumbnail) or a voice clip placed where a capture
    // leaves it, and its attachment row; the row's id.
    QString attach(const QString &noteId, const QString &kind, const QString &base,
        const QByteArray &bytes, const QByteArray &thumbnail = {})
    {
        NoteAttachmentDAO::AttachmentRecord record;
        record.ItemSize = double(bytes.size());
        if (kind == QLatin1String("PICTURE")) {
            const QString name = base + QStringLiteral(".jpg");
            if (!place(MediaFolder::pathForNew(name), bytes)
                || !place(QDir(MediaFolder::thumbnailFolder())
                              .filePath(MediaFolder::cameraPictureRowName(base)),
                    thumbnail.isEmpty() ? bytes.left(64) : thumbnail))
                return {};
            record.OriginalFileName = name;
            record.FileName = MediaFolder::cameraPictureRowName(base);
        } else {
            const QString name = base + QStringLiteral(".m4a");
            if (!place(MediaFolder::pathForNew(name), bytes))
                return {};
            record.OriginalFileName = base;
            record.FileName = name;
        }
        AppModel::getInstance().noteID = noteId;
        NoteAttachmentDAO().insertNoteAttachment(noteId, kind, record);
        if (!saved())
            return {};
        const QList<QVariantMap> rows = query(
            QStringLiteral("SELECT UNoteAttachmentID FROM NoteAttachment WHERE FileName = ? "
                           "AND UNoteID = ?"),
            { record.FileName, noteId });
        return rows.isEmpty() ? QString() : rows.last().value("UNoteAttachmentID").toString();
    }

    bool deleteAttachment(const QString &attachmentId)
    {
        bool done = false;
        NoteAttachmentDAO().deleteNoteAttachment(attachmentId,
            syncFlag("NoteAttachment", "UNoteAttachmentID", attachmentId), [&] { done = true; });
        return waitFor([&] { return done; }) && saved();
    }

    // A to-do list with its entries in the note; its id.
    QString createTodo(const QString &noteId, const QString &title, const QStringList &entries)
    {
        AppModel &model = AppModel::getInstance();
        model.noteID = noteId;
        model.arrTodoListItems.clear();
        for (const QString &entry : entries) {
            ToDoListItem item;
            item.ItemTitle = entry;
            item.TodoItemTypeID = 1;
            item.Status = false;
            model.arrTodoListItems.append(QVariant::fromValue(item));
        }
        OptionDataClass request;
        request.EvtRemName = title;
        request.EvtRemDate = QDateTime::currentDateTime();
        TodoListDAO().createTodo(request);
        const QString id = model.voiceItemID;
        return saved() ? id : QString();
    }

    bool deleteTodo(const QString &todoId)
    {
        bool done = false;
        TodoListDAO().deleteTodo(todoId, syncFlag("Todo", "UTodoID", todoId), [&] { done = true; });
        return waitFor([&] { return done; }) && saved();
    }

    // --- Sync, through the pop-up ---

    // Link (the browser approves through the opener the caller gave
    // SystemBrowser), then the return to the foreground, twice when asked;
    // the run linking starts goes to its end.
    SyncPopupDriver::Outcome link(int returns = 1)
    {
        m_popup = std::make_unique<SyncPopupDriver>();
        SyncPopupDriver::Outcome outcome = m_popup->link(returns, kWaitMs * 3);
        finishRun();
        return outcome;
    }

    // Start on a linked device, to the run's end.
    SyncPopupDriver::Outcome sync()
    {
        m_popup = std::make_unique<SyncPopupDriver>();
        SyncPopupDriver::Outcome outcome = m_popup->start(kWaitMs * 3);
        finishRun();
        return outcome;
    }

    QStringList toasts() const { return m_toasts; }
    void clearToasts() { m_toasts.clear(); }

    // --- Reading the device, on a connection of the caller's own ---

    QList<QVariantMap> query(const QString &sql, const QVariantList &params = {}) const
    {
        SqliteConnection db;
        SqliteResult r;
        if (!db.open(DatabaseConnectionManager::mainDatabasePath(), SqliteConnection::ReadOnly))
            return {};
        db.setBusyTimeout(DatabaseConnectionManager::kBusyTimeoutMs);
        if (!db.run(sql, params, &r))
            return {};
        return r.rows;
    }

    int syncFlag(const char *table, const char *key, const QString &id) const
    {
        const QList<QVariantMap> rows
            = query(QStringLiteral("SELECT isSynced FROM %1 WHERE %2 = ?")
                        .arg(QLatin1StringView(table), QLatin1StringView(key)),
                { id });
        return rows.isEmpty() ? 0 : rows.first().value("isSynced").toInt();
    }

private:
    static SyncDevice *&running()
    {
        static SyncDevice *current = nullptr;
        return current;
    }

    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }

    // Everything issued is stored, and an edit transaction the editor would
    // have closed on leaving the note is committed.
    static bool saved()
    {
        if (!settleMainConnection(kWaitMs))
            return false;
        if (NotesDAO::isEditing())
            NotesDAO().commitConnection();
        return settleMainConnection(kWaitMs);
    }

    static bool place(const QString &path, const QByteArray &bytes)
    {
        if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // What the pop-up stores at completion is written before the next step.
    void finishRun()
    {
        m_popup.reset();
        (void)settleMainConnection(kWaitMs);
    }

    QString m_folder;
    DesktopNativeBridge m_bridge;
    QObject m_receiver;
    QStringList m_toasts;
    QString m_error;
    std::unique_ptr<SyncPopupDriver> m_popup;
};
