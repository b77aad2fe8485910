#pragma once

// A sync run of its own for the file steps: the real main database (seed
// copy, its attachment and clue rows removed), a client linked to the
// loopback stand-in, the run begun, and a log of what a user and the step
// machine would hear: "status <word>", "SYNC_ERROR", "error <text>".

#include "DropboxStandIn.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/DBStatusClass.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/utils/MediaFolder.h"
#include "com/utils/sync/PendingSyncFiles.h"
#include "com/utils/sync/SyncEventLog.h"
#include "com/utils/sync/SyncRun.h"
#include "network/DropboxClient.h"
#include "storage/StorageLocations.h"
#include "support/DropboxLink.h"
#include "support/MainDbFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

class SyncFilesFixture : public MainDbFixture
{
protected:
    static inline const QString Key = QStringLiteral("standinkey00001");
    static inline const QString Secret = QStringLiteral("standinsecret01");

    void SetUp() override
    {
        MainDbFixture::SetUp();
        ASSERT_TRUE(standIn.start()) << standIn.errorText().toStdString();
        const QUrl base(standIn.baseUrl());
        client.setBaseAddresses(base, base, base);
        ASSERT_EQ(linkToStandIn(client), QString());
        exec(QStringLiteral("DELETE FROM NoteAttachment"));
        exec(QStringLiteral("DELETE FROM NoteRecommendation"));

        AppModel &model = AppModel::getInstance();
        model.dropAPI = &client;
        model.SyncStatus = QString();
        model.isNewDevice = false;
        run = SyncRun::begin();
        ASSERT_NE(run, 0) << "a run of an earlier test is still going";

        recordSyncEvents(&listener, &log);
        base0 = standIn.requestCount();
    }

    void TearDown() override
    {
        SyncRun::end(run);
        AppModel &model = AppModel::getInstance();
        model.dropAPI = nullptr;
        model.SyncStatus = QString();
        model.isNewDevice = false;
        TovraEvent::getInstance().removeEventListeners(&listener);
        model.removeEventListeners(&listener);
        // Steps that stopped go on their next event-loop turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainDbFixture::TearDown();
    }

    // Ends this test's run and begins the next one (what a second Start does).
    void nextRun()
    {
        SyncRun::end(run);
        run = SyncRun::begin();
        ASSERT_NE(run, 0);
        log.clear();
        base0 = standIn.requestCount();
    }

    // Waits for the step's end word (or its stop by a failure).
    bool waitForWord(const QString &word, int ms = 15000)
    {
        return QTest::qWaitFor(
            [&] { return log.contains(QStringLiteral("status ") + word) || !SyncRun::active(run); },
            ms);
    }

    static void writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString thumbs() { return MediaFolder::thumbnailFolder(); }
    static QString external() { return StorageLocations::externalMediaFolder(); }
    static QString internal() { return StorageLocations::internalMediaFolder(); }

    // Stores a file on Dropbox as another device would.
    void putOnDropbox(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        bool done = false;
        QString fault;
        client.putFile(
            folder, name, bytes, [&](const QString &) { done = true; },
            [&](const QString &text) {
                fault = text;
                done = true;
            });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        ASSERT_EQ(fault, QString());
    }

    // The file's bytes on Dropbox; nullopt when it is not there.
    std::optional<QByteArray> onDropbox(const QString &path)
    {
        std::optional<QByteArray> bytes;
        bool done = false;
        client.getFile(
            path, QString(),
            [&](const QByteArray &b) {
                bytes = b;
                done = true;
            },
            [&](const QString &) { done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return bytes;
    }

    // Paths of the uploads since the run began, below the app folder
    // ("Picture/Thumb/th_a.jpg").
    QStringList uploads() const { return pathsAsked("/1/files_put/sandbox/"); }
    // Paths of the requests since the run began whose path starts with
    // prefix, without it.
    QStringList pathsAsked(const QString &prefix) const
    {
        QStringList out;
        const auto all = standIn.requests();
        for (qsizetype i = base0; i < all.size(); ++i) {
            if (all.at(i).path.startsWith(prefix))
                out << all.at(i).path.mid(prefix.size());
        }
        return out;
    }

    void addClue(const QString &id, const QString &type, const QString &thumb, int isSynced = 0,
        int isDeleted = 0)
    {
        exec(QStringLiteral("INSERT INTO NoteRecommendation (URecommendationID, UNoteID, "
                            "RecommendationType, LocalThumbnail, isSynced, isDeleted) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
            { id, QStringLiteral("N1"), type, thumb, isSynced, isDeleted });
    }
    void addFileRow(const QString &id, const QString &type, const QString &fileName,
        int isSynced = 0, int isDeleted = 0)
    {
        exec(QStringLiteral("INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, "
                            "AttachmentType, FileName, isSynced, isDeleted) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
            { id, QStringLiteral("N1"), type, fileName, isSynced, isDeleted });
    }

    QTemporaryDir cloudDir;
    DropboxStandIn standIn { cloudDir.path(), Key, Secret };
    DropboxClient client { Key, Secret };
    QStringList log;
    int run = 0;
    int base0 = 0;
};
