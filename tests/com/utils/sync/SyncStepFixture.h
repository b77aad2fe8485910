#pragma once

// A sync step against the loopback Dropbox stand-in: a fresh app (temporary
// HOME, protected storage in a file, the packaged main database), a client
// linked to the stand-in in AppModel::dropAPI, and a log of what the steps
// raise in order (recordSyncEvents).

#include "DropboxStandIn.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/DBStatusClass.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/utils/sync/SyncEventLog.h"
#include "com/utils/sync/SyncRun.h"
#include "network/DropboxClient.h"
#include "support/AppDatabaseFixture.h"
#include "support/DropboxLink.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

class SyncStepFixture : public AppDatabaseFixture
{
protected:
    static inline const QString Key = QStringLiteral("standinkey00001");
    static inline const QString Secret = QStringLiteral("standinsecret01");
    static inline const QString ErrorPrefix = QStringLiteral("Error while - ");

    QTemporaryDir dropboxDir;
    DropboxStandIn standIn { dropboxDir.path(), Key, Secret };
    DropboxClient client { Key, Secret };
    QObject recorder;
    QStringList log;

    void SetUp() override
    {
        AppDatabaseFixture::SetUp();
        placeSeedDatabase();
        ASSERT_TRUE(standIn.start()) << standIn.errorText().toStdString();
        const QUrl base(standIn.baseUrl());
        client.setBaseAddresses(base, base, base);
        resetModel();
        AppModel &model = AppModel::getInstance();
        model.dropAPI = &client;
        recordSyncEvents(&recorder, &log);
    }

    void TearDown() override
    {
        SyncRun::end(SyncRun::current());
        TovraEvent::getInstance().removeEventListeners(&recorder);
        AppModel::getInstance().removeEventListeners(&recorder);
        resetModel();
        AppDatabaseFixture::TearDown();
    }

    static void resetModel()
    {
        AppModel &model = AppModel::getInstance();
        model.dropAPI = nullptr;
        model.folderCreated = false;
        model.isNewDevice = false;
        model.isLinkedToDropbox = false;
        model.SyncStatus = QString();
        model.DBRev_Local = QString();
        model.DBRev_Cloud = QString();
        model.DBRev_New = QString();
    }

    void link() { ASSERT_EQ(linkToStandIn(client), QString()); }
    int run = 0;
    // A linked client and a run begun, as a step finds them.
    void linkAndBeginRun()
    {
        link();
        run = SyncRun::begin();
        ASSERT_NE(run, 0);
    }

    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Waits until the log holds that entry (or one starting with it).
    bool waitForEntry(const QString &entry, int ms = kWaitMs)
    {
        return QTest::qWaitFor([&] { return hasEntry(entry); }, ms);
    }
    bool hasEntry(const QString &entry) const
    {
        for (const QString &line : log)
            if (line.startsWith(entry))
                return true;
        return false;
    }
    // Waits for the run to end one way or the other.
    bool waitForEnd(int ms = kWaitMs)
    {
        return QTest::qWaitFor(
            [&] {
                return hasEntry(QStringLiteral("completed")) || hasEntry(QStringLiteral("error"));
            },
            ms);
    }

    // Stores a file on the stand-in as another device would; its revision.
    QString putOnDropbox(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        std::optional<QString> rev;
        std::optional<QString> fault;
        client.putFile(
            folder, name, bytes, [&](const QString &r) { rev = r; },
            [&](const QString &f) { fault = f; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return rev || fault; }, kWaitMs));
        EXPECT_FALSE(fault) << fault.value_or(QString()).toStdString();
        return rev.value_or(QString());
    }
    // The file on the stand-in at that revision (empty: the latest).
    QByteArray fromDropbox(const QString &path, const QString &rev = QString())
    {
        std::optional<QByteArray> bytes;
        std::optional<QString> fault;
        client.getFile(
            path, rev, [&](const QByteArray &b) { bytes = b; },
            [&](const QString &f) { fault = f; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return bytes || fault; }, kWaitMs));
        EXPECT_FALSE(fault) << fault.value_or(QString()).toStdString();
        return bytes.value_or(QByteArray());
    }

    // Requests since the start whose path begins with prefix.
    QList<DropboxStandIn::LoggedRequest> requestsTo(const QString &prefix) const
    {
        QList<DropboxStandIn::LoggedRequest> out;
        for (const auto &r : standIn.requests())
            if (r.path.startsWith(prefix))
                out << r;
        return out;
    }
};
