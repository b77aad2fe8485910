#pragma once

#include "ServerDirectory.h"
#include "ServerFiles.h"
#include "ServerModule.h"
#include "ServerSchema.h"
#include "sqlite/SqliteConnection.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>
#include <sodium.h>

// One module on an in-memory server database, with installs signed in as
// users, handling requests as the core does: inside a transaction, rolled
// back when the outcome says so.
class ServerModuleFixture : public ::testing::Test, public ServerContext
{
public:
    struct Mail
    {
        QString to, subject, body;
    };

    SqliteConnection &db() override { return m_db; }
    ServerDirectory &directory() override { return *m_directory; }
    ServerFiles &files() override { return *m_files; }
    QDateTime now() const override { return m_now; }
    QString dataFolder() const override { return m_folder.path(); }
    void mail(const QString &to, const QString &subject, const QString &body) override
    {
        mails.append({ to, subject, body });
    }

    QList<Mail> mails;

protected:
    void SetUp() override
    {
        ASSERT_GE(sodium_init(), 0);
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_db.open(QStringLiteral(":memory:")));
        ASSERT_TRUE(ServerDirectory::createSchema(m_db));
        ASSERT_TRUE(ServerFiles::createSchema(m_db));
        ASSERT_TRUE(ServerSchema::create(m_db));
        m_directory = std::make_unique<ServerDirectory>(m_db);
        m_files = std::make_unique<ServerFiles>(m_db, m_folder.path());
    }

    // Call first in SetUp of the derived fixture.
    void useModule(ServerModule *module)
    {
        m_module.reset(module);
        ASSERT_TRUE(m_module->createSchema(m_db)) << m_db.errorText().toStdString();
    }

    // A new install (not signed in); returns its id.
    QString newInstall(const QString &device = QStringLiteral("00:11:22:33:44:55"))
    {
        const QString id = QStringLiteral("install%1xx").arg(++m_installs);
        const auto at
            = m_directory->admit(id, QStringLiteral("key-of-%1-0123456789").arg(id), device);
        EXPECT_TRUE(at.has_value());
        return id;
    }

    struct Person
    {
        ServerUser user;
        QString install;
        QString registration;
    };

    // A confirmed user signed in on a new install (password "secret").
    Person signedIn(const QString &name, const QString &email)
    {
        Person p;
        p.install = newInstall();
        char hash[crypto_pwhash_STRBYTES];
        // Tests keep the hashing cheap; the server itself uses the interactive limits.
        EXPECT_EQ(crypto_pwhash_str(
                      hash, "secret", 6, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN),
            0);
        const qint64 id = m_directory->addUser(name, email, QString::fromLatin1(hash), true);
        EXPECT_GT(id, 0);
        EXPECT_TRUE(m_directory->bindInstall(p.install, id));
        p.user = *m_directory->userById(id);
        p.registration = m_directory->install(p.install)->registration;
        return p;
    }

    ServerOutcome send(const QString &install, const QString &call, const QString &text)
    {
        const ServerRequest request = ServerRequest::of(install, call, text);
        EXPECT_TRUE(m_module->handles(request)) << text.toStdString();
        EXPECT_TRUE(m_db.exec(QStringLiteral("BEGIN IMMEDIATE")));
        ServerOutcome outcome = m_module->handle(request, *this);
        EXPECT_TRUE(
            m_db.exec(outcome.rollback ? QStringLiteral("ROLLBACK") : QStringLiteral("COMMIT")));
        return outcome;
    }

    // One value of a query on the server database.
    QVariant value(const QString &sql, const QVariantList &params = {})
    {
        SqliteResult result;
        EXPECT_TRUE(m_db.run(sql, params, &result)) << m_db.errorText().toStdString();
        return result.rows.isEmpty() ? QVariant() : result.rows.first().first();
    }

    QDateTime m_now = QDateTime(QDate(2026, 12, 28), QTime(10, 0), QTimeZone::utc());
    SqliteConnection m_db;
    std::unique_ptr<ServerModule> m_module;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<ServerDirectory> m_directory;
    std::unique_ptr<ServerFiles> m_files;
    int m_installs = 0;
};
