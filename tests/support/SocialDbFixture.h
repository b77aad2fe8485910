#pragma once

// The alert database as the first start makes it, for the social data-access
// tests: the main-database fixture (toasts, bus answers) plus the alert
// tables, a connection of the test's own to arrange and read alert rows, and
// the answers of "PhoneBook_Event" and "ON_ERROR" recorded too.

#include "com/model/Class/ErrorDataClass.h"
#include "support/MainDbFixture.h"

class SocialDbFixture : public MainDbFixture
{
protected:
    SqliteConnection alertDb; // the test's own connection to the alert database
    QStringList errors; // "ON_ERROR" texts, in order

    void SetUp() override
    {
        MainDbFixture::SetUp();
        createAlertDatabase();
        ASSERT_TRUE(alertDb.open(DatabaseConnectionManager::alertDatabasePath()));
        alertDb.setBusyTimeout(DatabaseConnectionManager::kBusyTimeoutMs);
        // The indexes the app adds at start, so the statements run on the
        // schema users have.
        for (const QString &index : AlertSchema::indexStatements())
            ASSERT_TRUE(alertDb.run(index)) << alertDb.errorText().toStdString();
        listen(TovraEvent::PHONEBOOK_EVENT);
        TovraEvent::getInstance().addEventListener(
            TovraEvent::ON_ERROR, &listener, [this](const TovraAbstractEvent &e) {
                if (const auto *data = e.dataAs<ErrorDataClass>())
                    errors.append(data->strErrorMsg);
            });
    }

    void TearDown() override
    {
        alertDb.close();
        MainDbFixture::TearDown();
    }

    void alertExec(const QString &sql, const QVariantList &params = {})
    {
        ASSERT_TRUE(alertDb.run(sql, params)) << alertDb.errorText().toStdString() << "\n"
                                              << sql.toStdString();
    }

    QList<QVariantMap> alertQuery(const QString &sql, const QVariantList &params = {})
    {
        SqliteResult r;
        EXPECT_TRUE(alertDb.run(sql, params, &r)) << alertDb.errorText().toStdString();
        return r.rows;
    }

    QVariant alertScalar(const QString &sql, const QVariantList &params = {})
    {
        const auto rows = alertQuery(sql, params);
        return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
    }

    // The one answer heard so far with this Action (fails the test when there
    // is not exactly one).
    Answer onlyAnswer(const QString &action)
    {
        const auto found = answersFor(QString(), action);
        EXPECT_EQ(found.size(), 1) << action.toStdString();
        return found.isEmpty() ? Answer {} : found.first();
    }

    void addShareHistory(const QVariantMap &row) { addRow(QStringLiteral("ShareHistory"), row); }
    // A row as the native side writes it (UTC time texts
    // "YYYY-MM-DD HH:MM:SS"); table and column names are the test's own.
    void addRow(const QString &table, const QVariantMap &row)
    {
        QStringList columns;
        QVariantList values;
        for (auto it = row.begin(); it != row.end(); ++it) {
            columns << it.key();
            values << it.value();
        }
        QStringList marks(columns.size(), QStringLiteral("?"));
        alertExec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(u','), marks.join(u',')),
            values);
    }
};
