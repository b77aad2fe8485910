// Child process of the crash test: writes committed transactions through the
// asynchronous connection, then opens one more, writes into it until SQLite
// has spilled pages into the database file, reports "open" and waits to be
// killed.
//
//   tovra_sqlite_crash_writer <database> <transactions> <rows per transaction>

#include "sqlite/AsyncSqliteConnection.h"

#include <QCoreApplication>
#include <cstdio>

namespace {
void report(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int transactions = atoi(argv[2]);
    const int rowsPerTx = atoi(argv[3]);

    AsyncSqliteConnection conn;
    auto onError = [](const SqliteError &e) {
        report("error " + e.message.toUtf8());
        QCoreApplication::exit(3);
    };
    // A tiny page cache makes the open transaction write into the database
    // file before its commit, so the kill leaves a hot journal to recover.
    conn.open(
        path, SqliteConnection::ReadWrite | SqliteConnection::Create,
        [](SqliteConnection &db) { return db.exec("PRAGMA cache_size = 4"); }, nullptr, {},
        onError);
    conn.execute("CREATE TABLE IF NOT EXISTS Written (tx INTEGER, n INTEGER, payload TEXT)", {},
        nullptr, {}, onError);
    const QString payload(400, u'x');
    auto insert = [&](int tx, int n, AsyncSqliteConnection::ResultHandler done = {}) {
        conn.execute("INSERT INTO Written (tx, n, payload) VALUES (?, ?, ?)", { tx, n, payload },
            nullptr, std::move(done), onError);
    };
    for (int tx = 0; tx < transactions; ++tx) {
        conn.execute("BEGIN");
        for (int n = 0; n < rowsPerTx; ++n)
            insert(tx, n);
        conn.execute(
            "COMMIT", {}, nullptr,
            [tx](const SqliteResult &) { report("committed " + QByteArray::number(tx)); }, onError);
    }
    conn.execute("BEGIN");
    const int openRows = rowsPerTx * 10;
    for (int n = 0; n < openRows; ++n)
        insert(transactions, n,
            n + 1 == openRows ? [](const SqliteResult &) { report("open"); }
                              : AsyncSqliteConnection::ResultHandler());
    return app.exec();
}
