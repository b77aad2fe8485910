#pragma once

// A fresh app for one test: temporary HOME/XDG folders, protected storage in
// a file there, the native test double, the packaged main database in place,
// and the "ON_ERROR" texts heard on the bus. Header-only: TOVRA_SEED_DB is a
// definition of the test runner.

#include "com/events/TovraEvent.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "native/ScriptedNativeBridge.h"
#include "sqlite/SqliteConnection.h"
#include "storage/FileSecretStore.h"
#include "storage/ProtectedStorage.h"
#include "support/AsyncDrain.h"
#include "support/QtPrinters.h"
#include "support/TempAppDir.h"

#include <QFile>
#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

class AppDatabaseFixture : public testing::Test
{
protected:
    static constexpr int kWaitMs = 5000;

    TempAppDir home;
    ScriptedNativeBridge bridge;
    QObject listener;
    QStringList errors; // strErrorMsg of every "ON_ERROR", in order

    void SetUp() override
    {
        ProtectedStorage::useFileStore(home.filePath(QStringLiteral("private")));
        TovraEvent::getInstance().addEventListener(
            TovraEvent::ON_ERROR, &listener, [this](const TovraAbstractEvent &e) {
                const auto *error = e.dataAs<ErrorDataClass>();
                errors << (error ? error->strErrorMsg : QStringLiteral("<no payload>"));
            });
    }

    void TearDown() override
    {
        DatabaseConnectionManager::destroyInstance();
        ProtectedStorage::reset();
    }

    static QString mainPath() { return DatabaseConnectionManager::mainDatabasePath(); }
    static QString alertPath() { return DatabaseConnectionManager::alertDatabasePath(); }

    static void placeSeedDatabase()
    {
        QFile::remove(mainPath());
        ASSERT_TRUE(QFile::copy(QStringLiteral(TOVRA_SEED_DB), mainPath()));
        ASSERT_TRUE(QFile::setPermissions(mainPath(), QFile::ReadOwner | QFile::WriteOwner));
    }

    // One statement on a connection of the test's own.
    static SqliteResult sql(
        const QString &file, const QString &statement, const QVariantList &params = {})
    {
        SqliteConnection db;
        SqliteResult r;
        EXPECT_TRUE(db.open(file)) << qPrintable(db.errorText());
        db.setBusyTimeout(kWaitMs);
        EXPECT_TRUE(db.run(statement, params, &r))
            << qPrintable(statement) << ": " << qPrintable(db.errorText());
        return r;
    }
    static SqliteResult mainSql(const QString &statement, const QVariantList &params = {})
    {
        return sql(mainPath(), statement, params);
    }

    // "Key=Value" of every Config row, oldest first.
    static QStringList configRows()
    {
        QStringList out;
        for (const QVariantMap &row :
            mainSql(QStringLiteral("SELECT Key, Value FROM Config ORDER BY ConfigRowID")).rows)
            out << row.value("Key").toString() + u'=' + row.value("Value").toString();
        return out;
    }
    static QStringList valuesOf(const QString &key)
    {
        QStringList out;
        for (const QVariantMap &row :
            mainSql(QStringLiteral("SELECT Value FROM Config WHERE Key = ? ORDER BY ConfigRowID"),
                { key })
                .rows)
            out << row.value("Value").toString();
        return out;
    }

    // Lets every chain on the asynchronous connection run out.
    static void settle()
    {
        ASSERT_TRUE(settleMainConnection(kWaitMs)) << "the chains did not come to rest";
    }

    template <typename Pred> static bool waitFor(Pred pred)
    {
        return QTest::qWaitFor(pred, kWaitMs);
    }

    // Texts of the toasts shown so far.
    QStringList toasts() const { return bridge.toasts(); }

    static QString secretStoreFile()
    {
        return dynamic_cast<FileSecretStore &>(ProtectedStorage::instance()).filePath();
    }

    // The bytes of a database file and of its journal, if one is left.
    static QByteArray fileBytes(const QString &path)
    {
        QByteArray all;
        for (const QString &p : { path, path + QStringLiteral("-journal") }) {
            QFile f(p);
            if (f.open(QIODevice::ReadOnly))
                all += f.readAll();
        }
        return all;
    }
};
