#pragma once

// A fresh main database for data-access tests: the packaged seed database
// copied into a temporary app folder (where DatabaseConnectionManager looks
// for it), the native test double to catch toasts, a blocking connection of
// the test's own to arrange and read rows, and a recorder of bus answers.
//
// Header-only: TOVRA_SEED_DB is a compile definition of the test runner.

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/AlertSchema.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "native/ScriptedNativeBridge.h"
#include "sqlite/SqliteConnection.h"
#include "support/AsyncDrain.h"
#include "support/QtPrinters.h"
#include "support/TempAppDir.h"

#include <QFile>
#include <QObject>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

#ifndef TOVRA_SEED_DB
#error "MainDbFixture needs the TOVRA_SEED_DB compile definition"
#endif

class MainDbFixture : public testing::Test
{
public:
    static constexpr int kWaitMs = 5000;

    // One broadcast heard on the bus.
    struct Answer
    {
        QString type;
        OptionDataClass data;
    };

protected:
    TempAppDir home;
    ScriptedNativeBridge bridge;
    SqliteConnection db; // the test's own connection to the main database
    QObject listener;
    QList<Answer> answers;

    void SetUp() override
    {
        const QString path = DatabaseConnectionManager::mainDatabasePath();
        ASSERT_TRUE(QFile::copy(QStringLiteral(TOVRA_SEED_DB), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(db.open(path, SqliteConnection::ReadWrite));
        db.setBusyTimeout(DatabaseConnectionManager::kBusyTimeoutMs);
        listen(TovraEvent::TOVRA_EVENT);
        listen(TovraEvent::DATE_SELECTED);
    }

    void TearDown() override
    {
        DatabaseConnectionManager::destroyInstance();
        db.close();
    }

    // Reading month lists: a month row's "YYYY-MM", its rows, and one column
    // of rows as texts.
    static QString key(const QVariant &month)
    {
        return month.toMap()["Year"].toString() + "-" + month.toMap()["Month"].toString();
    }
    static QVariantList data(const QVariant &month) { return month.toMap()["Data"].toList(); }
    static QStringList column(const QVariantList &rows, const QString &name)
    {
        QStringList out;
        for (const QVariant &r : rows)
            out << r.toMap()[name].toString();
        return out;
    }

    // The alert database's tables, as the first start makes them (the alarm
    // hand-off writes its table there).
    void createAlertDatabase()
    {
        SqliteConnection alertDb;
        ASSERT_TRUE(alertDb.open(DatabaseConnectionManager::alertDatabasePath()));
        for (const QString &create : AlertSchema::createStatements())
            ASSERT_TRUE(alertDb.run(create)) << alertDb.errorText().toStdString();
    }

    void listen(const QString &type)
    {
        TovraEvent::getInstance().addEventListener(
            type, &listener, [this](const TovraAbstractEvent &e) {
                if (const auto *data = e.dataAs<OptionDataClass>())
                    answers.append({ e.type(), *data });
            });
    }

    // Answers heard so far with this Mode (or Action, when mode is empty).
    QList<Answer> answersFor(const QString &mode, const QString &action = QString()) const
    {
        QList<Answer> out;
        for (const Answer &a : answers)
            if ((mode.isEmpty() || a.data.Mode == mode)
                && (action.isEmpty() || a.data.Action == action))
                out.append(a);
        return out;
    }

    // Waits for the first answer with this Mode (or Action); nothing on timeout.
    std::optional<Answer> waitFor(const QString &mode, const QString &action = QString())
    {
        (void)QTest::qWaitFor([&] { return !answersFor(mode, action).isEmpty(); }, kWaitMs);
        const auto found = answersFor(mode, action);
        return found.isEmpty() ? std::nullopt : std::optional<Answer>(found.first());
    }

    // Waits until every statement issued so far on the asynchronous
    // connection has answered (they answer in order).
    bool drain() { return drainMainConnection(kWaitMs); }

    // Lets every chain of statements run out (see settleMainConnection).
    void settle()
    {
        ASSERT_TRUE(settleMainConnection(kWaitMs)) << "the chains did not come to rest";
    }

    // Arranges rows on the test's own connection; fails the test on error.
    void exec(const QString &sql, const QVariantList &params = {})
    {
        ASSERT_TRUE(db.run(sql, params)) << db.errorText().toStdString() << "\n"
                                         << sql.toStdString();
    }

    // A place as the place screens list it.
    void addPlace(const QString &id, const QString &name, const QString &created)
    {
        exec("INSERT INTO Location (ULocationID, UserID, LocationName, CreatedDateTime, "
             "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, 1, ?, ?, ?, 0, 0)",
            { id, name, created, created });
    }
    // count places, "L-000" "Place 0" first, made a second apart from 08:00.
    void addPlaces(int count)
    {
        exec("BEGIN");
        for (int i = 0; i < count; ++i)
            addPlace(QString("L-%1").arg(i, 3, 10, QChar('0')), QString("Place %1").arg(i),
                QString("2025-01-01 08:%1:%2.000")
                    .arg(i / 60, 2, 10, QChar('0'))
                    .arg(i % 60, 2, 10, QChar('0')));
        exec("COMMIT");
    }

    QList<QVariantMap> query(const QString &sql, const QVariantList &params = {})
    {
        SqliteResult r;
        EXPECT_TRUE(db.run(sql, params, &r)) << db.errorText().toStdString();
        return r.rows;
    }

    QVariant scalar(const QString &sql, const QVariantList &params = {})
    {
        const auto rows = query(sql, params);
        return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
    }

    // Texts of the toasts shown so far.
    QStringList toasts() const { return bridge.toasts(); }

    // A live note (UTC stamps as stored text) linked to a notebook.
    void addNote(const QString &id, const QString &createdUtc,
        const QString &bookId = QStringLiteral("1"), int isSynced = 0, int isDeleted = 0)
    {
        exec(QStringLiteral(
                 "INSERT INTO Notes (UNoteID, NoteTitle, CreatedDateTime, LastModifiedDateTime, "
                 "isSynced, isDeleted) VALUES (?, ?, ?, ?, ?, ?)"),
            { id, QStringLiteral("Title ") + id, createdUtc, createdUtc, isSynced, isDeleted });
        exec(QStringLiteral("INSERT INTO NotebookXReference (UXReferenceID, UBookID, UNoteID, "
                            "LastModifiedDateTime, isSynced, isDeleted) VALUES (?, ?, ?, ?, ?, 0)"),
            { QStringLiteral("X") + id, bookId, id, createdUtc, isSynced });
    }

    void addAttachment(const QString &id, const QString &noteId, const QString &type,
        const QString &title, const QString &fileName, const QString &modifiedUtc,
        int isDeleted = 0)
    {
        exec(QStringLiteral(
                 "INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, AttachmentType, "
                 "AttachmentTitle, FileName, CreatedDateTime, LastModifiedDateTime, isSynced, "
                 "isDeleted) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)"),
            { id, noteId, type, title, fileName, modifiedUtc, modifiedUtc, isDeleted });
    }

    // Makes every later statement on the asynchronous connection fail: the
    // table it needs is gone.
    void breakTable(const QString &table) { exec(QStringLiteral("DROP TABLE %1").arg(table)); }
};
