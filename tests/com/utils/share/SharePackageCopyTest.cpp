#include "com/utils/share/SharePackageCopy.h"

#include "com/model/DataModel/ShareDAO.h"
#include "support/MainDbFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <memory>

namespace {

class SharePackageCopyTest : public MainDbFixture
{
protected:
    struct Outcome
    {
        bool answered = false;
        bool ok = false;
        QString errorText;
    };

    // Runs the copy and waits for its answer.
    Outcome copy(const std::function<void(QObject *, SharePackageCopy::Done)> &start)
    {
        QObject owner;
        Outcome outcome;
        start(&owner, [&outcome](bool ok, const QString &errorText) {
            outcome = { true, ok, errorText };
        });
        (void)QTest::qWaitFor([&] { return outcome.answered; }, kWaitMs);
        return outcome;
    }

    static QVariant valueIn(const QString &path, const QString &sql)
    {
        SqliteConnection c;
        EXPECT_TRUE(c.open(path, SqliteConnection::ReadOnly));
        SqliteResult r;
        EXPECT_TRUE(c.run(sql, {}, &r)) << c.errorText().toStdString();
        return r.rows.isEmpty() ? QVariant() : r.rows.first().first();
    }
};

// The copy is read through SQLite: rows of a transaction still open on the
// main connection are not in it, committed ones are, and the transaction
// goes on unharmed.
TEST_F(SharePackageCopyTest, CopyHoldsOnlyCommittedRows)
{
    addNote("N-committed", "2026-05-01 08:00:00.000");
    auto main = DatabaseConnectionManager::getInstance()->openAsyncMainDatabaseConnection();
    main->beginTransaction();
    main->execute("INSERT INTO Notes (UNoteID, NoteTitle) VALUES ('N-pending', 'Not yet')");
    ASSERT_TRUE(drain());
    ASSERT_TRUE(main->inTransaction());

    const Outcome outcome = copy([](QObject *owner, SharePackageCopy::Done done) {
        SharePackageCopy::copyMainDatabase(owner, std::move(done));
    });
    ASSERT_TRUE(outcome.answered);
    ASSERT_TRUE(outcome.ok) << outcome.errorText.toStdString();

    const QString package = ShareDAO::sharePackagePath();
    EXPECT_EQ(
        valueIn(package, "SELECT count(*) FROM Notes WHERE UNoteID = 'N-committed'").toInt(), 1);
    EXPECT_EQ(
        valueIn(package, "SELECT count(*) FROM Notes WHERE UNoteID = 'N-pending'").toInt(), 0);
    EXPECT_EQ(valueIn(package, "PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(valueIn(package, "PRAGMA page_size").toInt(), DatabaseConnectionManager::kPageSize);

    // The copy let go of the file: the transaction still commits.
    bool committed = false;
    main->commitTransaction(nullptr, [&](const SqliteResult &) { committed = true; });
    ASSERT_TRUE(drain());
    EXPECT_TRUE(committed);
    EXPECT_EQ(scalar("SELECT count(*) FROM Notes WHERE UNoteID = 'N-pending'").toInt(), 1);
}

// Two shares that overlap copy one after the other: neither removes or
// rewrites the file the other is writing, and the package ends as the later
// source, whole.
TEST_F(SharePackageCopyTest, OverlappingCopiesRunOneAfterTheOther)
{
    const QString package = ShareDAO::sharePackagePath();
    QStringList sources;
    for (const char *name : { "first", "second" }) {
        const QString path = QDir(QFileInfo(package).absolutePath()).filePath(name + QString(".db"));
        SqliteConnection c;
        ASSERT_TRUE(c.open(path, SqliteConnection::ReadWrite | SqliteConnection::Create));
        ASSERT_TRUE(c.run("CREATE TABLE T (name TEXT, fill BLOB)"));
        ASSERT_TRUE(c.run("BEGIN"));
        for (int i = 0; i < 3000; ++i)
            ASSERT_TRUE(c.run("INSERT INTO T VALUES (?, zeroblob(512))", { QString(name) }));
        ASSERT_TRUE(c.run("COMMIT"));
        sources << path;
    }
    QObject owner;
    QList<bool> answers;
    for (const QString &source : sources)
        SharePackageCopy::copy(source, package, &owner,
            [&answers](bool ok, const QString &) { answers << ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, kWaitMs));
    EXPECT_EQ(answers, QList<bool>({ true, true }));
    EXPECT_EQ(valueIn(package, "PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(valueIn(package, "SELECT count(*) FROM T WHERE name = 'second'").toInt(), 3000);
    EXPECT_EQ(valueIn(package, "SELECT count(*) FROM T WHERE name <> 'second'").toInt(), 0);
}

// A failed copy leaves no package, not even the one an earlier share left:
// the build must never start from a stale copy.
TEST_F(SharePackageCopyTest, FailedCopyLeavesNoPackage)
{
    struct Case
    {
        const char *what;
        QByteArray sourceBytes; // empty: no source file at all
        QString error;
    };
    const QList<Case> cases {
        { "missing source", {}, "unable to open database file" },
        { "not a database", QByteArray(8192, 'x'), "file is not a database" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = home.filePath("source.sqlite");
        const QString target = home.filePath("tovraShareDB.sqlite");
        QFile::remove(source);
        if (!c.sourceBytes.isEmpty()) {
            QFile f(source);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.sourceBytes);
        }
        ASSERT_TRUE(QFile::copy(DatabaseConnectionManager::mainDatabasePath(), target));

        const Outcome outcome = copy([&](QObject *owner, SharePackageCopy::Done done) {
            SharePackageCopy::copy(source, target, owner, std::move(done));
        });
        ASSERT_TRUE(outcome.answered);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.errorText, c.error);
        EXPECT_FALSE(QFile::exists(target));
        EXPECT_FALSE(QFile::exists(target + "-journal"));
    }
}

// The answer is the owner's: once it is gone nobody hears it.
TEST_F(SharePackageCopyTest, NoAnswerAfterTheOwnerIsGone)
{
    bool answered = false;
    auto owner = std::make_unique<QObject>();
    SharePackageCopy::copyMainDatabase(
        owner.get(), [&answered](bool, const QString &) { answered = true; });
    owner.reset();
    QThreadPool::globalInstance()->waitForDone(kWaitMs);
    QTest::qWait(50);
    EXPECT_FALSE(answered);
    // The copy itself was made.
    EXPECT_TRUE(QFile::exists(ShareDAO::sharePackagePath()));
}

} // namespace
