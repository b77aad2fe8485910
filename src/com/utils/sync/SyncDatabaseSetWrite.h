#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <limits>

class SqliteConnection;
struct SqliteError;
struct sqlite3;

// The merge of one synced table written by SQLite itself: the master copy
// attached read-only to the main connection (once for the merge), and each
// batch of master rows (a rowid range) decided and written by one
// statement, the decision and every value the merge changes computed by the
// rules' own C++ code, registered as functions the statement calls. The
// result is the row-by-row merge's: the updates of the whole table before
// its inserts, master order kept, and a failed write leaves the rows before
// it written and none after it (the failing batch is then replayed row by
// row, with the row statements and their error texts).
namespace SyncDatabaseSetWrite {

// The master's schema name on the main connection while it is attached.
constexpr QLatin1StringView MASTER_SCHEMA { "tovra_master" };

// Where the last batch of a pass ended; done: no master row after it.
struct Progress
{
    qint64 after = std::numeric_limits<qint64>::min();
    bool done = false;
};

// What failed, for the run's error text.
struct Failure
{
    QString sql;
    bool master = false; // the master side or its attachment
};

// The master file attached read-only to the main connection from the first
// job that reads it there to the end of the merge, and that connection
// reading meanwhile as the master's own checked connection does (defensive,
// no trusted schema, no views, cells checked): each change of those settings
// and each DETACH makes every statement the connection keeps prepared
// prepare again, so they change once a merge, not once a job. On the
// main connection's worker only.
class Attachment
{
public:
    Attachment();
    Attachment(const Attachment &) = delete;
    Attachment &operator=(const Attachment &) = delete;

    // The master readable through db, attached now or already; false (with
    // what failed) when it cannot be, and from then on for the merge.
    bool attach(
        SqliteConnection &db, const QString &masterPath, Failure &failure, SqliteError &error);
    // Attached to db now.
    bool isAttached(SqliteConnection &db) const;
    // Detached and db's settings back as they were. False: an open
    // transaction has read the file, and the DETACH must wait for its end.
    bool end(SqliteConnection &db);

private:
    struct Setting
    {
        int op;
        int value;
        int before = -1;
    };
    bool refuse(int code, const QString &message, Failure &failure, SqliteError &error);
    bool failed(SqliteConnection &db, const QString &sql, Failure &failure, SqliteError &error);
    bool makeSafe(SqliteConnection &db, Failure &failure, SqliteError &error);
    void restore(SqliteConnection &db);

    sqlite3 *m_on = nullptr; // the connection whose settings were changed
    Setting m_settings[3];
    bool m_changed = false;
    int m_cellCheckBefore = -1;
    bool m_refused = false;
};

// How the table is merged here. SQLite writes it when the master file
// attaches read-only and the table is a plain rowid table on both sides,
// its key a text column unique under a plain index (so no key is held
// twice) and holding no blob; otherwise the merge reads and decides row by
// row, as for any table. Where nothing of the local table can refuse a row
// (no trigger, no constraint but the key), one statement writes a batch's
// updates and inserts together: the order of the two cannot change what is
// stored. Otherwise the table's updates go first, then its inserts.
enum class Form { RowByRow, Passes, Together };
Form formFor(SqliteConnection &db, Attachment &master, const QString &masterPath, int table);

// The master rows the table's updates and inserts write as the local rows
// stand now, in master order: first whether the row goes in as a new one,
// then those master columns. ?1 and ?2 bound the master rowids; only, when
// given, a test of the master row m alone that each row read must pass
// (made before its local row is looked up).
QString decidedRead(int table, const QStringList &columns, const QString &only = {});

// The next batch of the table's updates (or inserts, or both together), up
// to rows master rows, committed together unless a transaction is open;
// nowMs decides whether an active alarm has expired.
bool writeBatch(SqliteConnection &db, Attachment &master, const QString &masterPath, int table,
    bool update, bool together, int rows, qint64 nowMs, Progress &progress, Failure &failure,
    SqliteError &error);

} // namespace SyncDatabaseSetWrite
