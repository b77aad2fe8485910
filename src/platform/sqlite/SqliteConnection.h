#pragma once

#include "sqlite/SqliteError.h"
#include "sqlite/SqliteResult.h"
#include "sqlite/SqliteStatement.h"
#include "sqlite/StatementCache.h"

#include <QString>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

// One blocking SQLite connection, closed by the destructor. Every call runs
// on the caller's thread and returns when SQLite does. Move-only.
class SqliteConnection
{
public:
    enum OpenFlag {
        ReadOnly = 0x1,
        ReadWrite = 0x2,
        Create = 0x4,
    };

    SqliteConnection() = default;
    SqliteConnection(SqliteConnection &&other) noexcept;
    SqliteConnection &operator=(SqliteConnection &&other) noexcept;
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;
    ~SqliteConnection();

    bool open(const QString &path, int flags = ReadWrite | Create);
    // Opens, then runs setup (pragmas, busy timeout) on the fresh connection.
    // When setup fails the connection is closed and keeps setup's error as
    // the reason it is not open: every later statement fails with it.
    bool open(const QString &path, int flags, const std::function<bool(SqliteConnection &)> &setup);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }

    // A statement text without values (pragmas, DDL, BEGIN/COMMIT); may hold
    // several statements.
    bool exec(const QString &sql);
    // One statement: the rest of the text after it must be blank.
    SqliteStatement prepare(const QString &sql);
    // Prepares, binds, runs to the end; false with error() on any failure.
    bool run(const QString &sql, const QVariantList &params = {}, SqliteResult *result = nullptr);
    bool runNamed(const QString &sql, const QVariantMap &named, SqliteResult *result = nullptr);
    // As run(), keeping the statement prepared for the next run of the same
    // text (the texts used least recently are finalised when many pile up,
    // all of them when the connection closes): a reader that runs the same
    // few statements over and over prepares each once.
    // reading: as SqliteStatement::readAll makes the rows.
    bool runCached(const QString &sql, const QVariantList &params = {},
        SqliteResult *result = nullptr, const SqliteReading *reading = nullptr);
    // The statement runCached keeps for the text (prepared now when it has
    // none), for a reader that binds and steps it itself; null with error()
    // when it does not prepare. Reset it and clear its bindings when done.
    SqliteStatement *cachedStatement(const QString &sql);

    // Registers an application function for statements run on this
    // connection only (deterministic; never callable from a schema's views,
    // triggers, indexes or defaults): a statement can then apply exactly the
    // C++ rule instead of an SQL restatement of it. data is handed to the
    // function and must outlive the connection or the next registration.
    using DirectFunction = void (*)(sqlite3_context *, int, sqlite3_value **);
    bool defineDirectFunction(
        const char *name, int argumentCount, DirectFunction function, void *data = nullptr);

    // Attaches the file at path under schema, read-only: the path goes to
    // ATTACH as a bound, percent-encoded "file:...?mode=ro" name, so nothing
    // in it can reach the SQL or open the file for writing, and the file
    // must be the one named and read-only once attached; memory mapping is
    // off for it. False with error() otherwise; *attached says whether the
    // file is still attached then (a DETACH is refused inside a transaction
    // that read it). Where SQLite takes no URIs it refuses, as a "file:"
    // name would then create a new file. schema is a plain identifier.
    bool attachReadOnly(const QString &path, const QString &schema, bool *attached);

    // How long a statement waits for a lock held elsewhere before it fails
    // with SQLITE_BUSY.
    bool setBusyTimeout(int milliseconds);
    qint64 lastInsertRowId() const;
    int changes() const;
    // A transaction is open (sqlite3_get_autocommit is off): SQLite's own
    // word, so it also knows when a failure has rolled one back.
    bool inTransaction() const;
    // SQLite's own text of the last failure on this connection.
    QString errorText() const;
    const SqliteError &error() const { return m_error; }
    // The raw handle, for what the wrapper does not cover (the backup API,
    // sqlite3_db_config); null when closed. The connection keeps owning it.
    sqlite3 *handle() const { return m_db; }

private:
    template <typename Params>
    bool runWith(const QString &sql, const Params &params, SqliteResult *result);
    bool fail(int rc);
    bool refuse(int rc, const QString &message);

    sqlite3 *m_db = nullptr;
    std::unique_ptr<StatementCache> m_cache;
    QString m_path;
    SqliteError m_error;
    SqliteError m_openError;
};
