#pragma once

#include <QString>
#include <QtGlobal>
#include <limits>

class SqliteConnection;
struct SqliteError;

// The merge of one synced table written by SQLite itself: the master copy
// attached read-only to the main connection for the length of one job, and
// each batch of master rows (a rowid range) decided and written by one
// statement, the decision and every value the merge changes computed by the
// rules' own C++ code, registered as functions the statement calls. The
// result is the row-by-row merge's: the updates of the whole table before
// its inserts, master order kept, and a failed write leaves the rows before
// it written and none after it (the failing batch is then replayed row by
// row, with the row statements and their error texts).
namespace SyncDatabaseSetWrite {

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

// How the table is merged here. SQLite writes it when the master file
// attaches read-only and the table is a plain rowid table on both sides,
// its key a text column unique under a plain index (so no key is held
// twice) and holding no blob; otherwise the merge reads and decides row by
// row, as for any table. Where nothing of the local table can refuse a row
// (no trigger, no constraint but the key), one statement writes a batch's
// updates and inserts together: the order of the two cannot change what is
// stored. Otherwise the table's updates go first, then its inserts.
enum class Form { RowByRow, Passes, Together };
Form formFor(SqliteConnection &db, const QString &masterPath, int table);

// The next batch of the table's updates (or inserts, or both together), up
// to rows master rows, committed together unless a transaction is open;
// nowMs decides whether an active alarm has expired.
bool writeBatch(SqliteConnection &db, const QString &masterPath, int table, bool update,
    bool together, int rows, qint64 nowMs, Progress &progress, Failure &failure,
    SqliteError &error);

} // namespace SyncDatabaseSetWrite
