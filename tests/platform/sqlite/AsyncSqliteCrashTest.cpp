/*
 * Starts a separate writer process on a fresh database, kills it once it prints "open", then
 * examines what is left on disk. The child's output sets the order: reading stops at "open", so
 * each "committed N" line has to have been read by then. The checks go from the exit status to the
 * journal, and then through SqliteConnection to the rows and the file's integrity.
 */
#include "sqlite/SqliteConnection.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A writer killed inside a transaction loses that transaction and nothing
// it committed, and leaves a sound file.
TEST(AsyncSqliteCrash, KillInsideTransactionKeepsEveryCommit)
{
    constexpr int kTransactions = 5;
    constexpr int kRowsPerTx = 40;
    QTemporaryDir dir;
    const QString db = dir.filePath("crash.sqlite");

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(TOVRA_SQLITE_CRASH_WRITER,
        { db, QString::number(kTransactions), QString::number(kRowsPerTx) });
    ASSERT_TRUE(child.waitForStarted());

    QStringList lines;
    // One budget of 30 seconds covers all the waits together, because each wait gets only the time
    // that remains. The loop also ends when the child dies early, and the assertion then prints
    // the lines it did send.
    QDeadlineTimer deadline(30000);
    while (
        !lines.contains("open") && !deadline.hasExpired() && child.state() == QProcess::Running) {
        child.waitForReadyRead(int(deadline.remainingTime()));
        while (child.canReadLine())
            lines << QString::fromUtf8(child.readLine()).trimmed();
    }
    ASSERT_TRUE(lines.contains("open")) << lines.join(" | ").toStdString();
    child.kill(); // SIGKILL: no handler, no cleanup
    ASSERT_TRUE(child.waitForFinished());
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    for (int tx = 0; tx < kTransactions; ++tx)
        EXPECT_TRUE(lines.contains(QString("committed %1").arg(tx))) << tx;
    // This has to come before the reader opens: SQLite rolls a leftover journal back on the next
    // read and then removes it.
    EXPECT_TRUE(QFileInfo::exists(db + "-journal"))
        << "the open transaction had written to the file";

    SqliteConnection reader;
    ASSERT_TRUE(reader.open(db, SqliteConnection::ReadWrite));
    SqliteResult r;
    // The two counts catch different damage: 40 rows with one n stored twice still give n = 40,
    // but d = 39.
    ASSERT_TRUE(reader.run(
        "SELECT tx, COUNT(*) AS n, COUNT(DISTINCT n) AS d FROM Written GROUP BY tx ORDER BY tx",
        QVariantList(), &r))
        << reader.errorText().toStdString();
    // The loop below indexes rows by tx, so a wrong count has to stop the test here.
    ASSERT_EQ(r.rows.size(), kTransactions) << "the open transaction left no row";
    for (int tx = 0; tx < kTransactions; ++tx) {
        EXPECT_EQ(r.rows[tx].value("tx").toInt(), tx);
        EXPECT_EQ(r.rows[tx].value("n").toInt(), kRowsPerTx);
        EXPECT_EQ(r.rows[tx].value("d").toInt(), kRowsPerTx);
    }
    ASSERT_TRUE(reader.run("PRAGMA integrity_check", QVariantList(), &r));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0].value("integrity_check").toString(), "ok");
}

} // namespace
