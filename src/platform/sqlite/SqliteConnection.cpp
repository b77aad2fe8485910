/*
 * Wraps one sqlite3 handle: opens and closes it, runs statements, attaches a second database
 * read-only and registers SQL functions. One-off statements go through prepare() and runWith(),
 * repeated ones through a cache of prepared statements that lives and dies with the handle.
 * Failures return false or null and leave their cause in m_error; m_openError keeps the reason an
 * open failed, so that later calls on the closed connection can still report it.
 */
#include "sqlite/SqliteConnection.h"

#include "sqlite/WideRegisters.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <mutex>
#include <sqlite3.h>
#include <utility>

namespace {

// Enough for the statements one screen's data class runs over and over.
constexpr size_t kCachedStatements = 32;

// Nothing reads SQLite's memory figures, and keeping them takes a global
// mutex on every allocation of every connection. Only possible before
// SQLite is first used; later the call fails and nothing changes.
void leaveMemoryFiguresOut()
{
    // sqlite3_config is not thread-safe, so when connections are opened on several threads at
    // once, one makes the call and the others wait for it.
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

} // namespace

// The exchange leaves the source without a handle, so its destructor closes nothing. The cached
// statements stay usable because the handle they were prepared on keeps its address.
SqliteConnection::SqliteConnection(SqliteConnection &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_cache(std::move(other.m_cache))
    , m_path(std::move(other.m_path))
    , m_error(std::move(other.m_error))
    , m_openError(std::move(other.m_openError))
{
}

SqliteConnection &SqliteConnection::operator=(SqliteConnection &&other) noexcept
{
    // Moving onto itself would otherwise close the handle that is about to be kept.
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_cache = std::move(other.m_cache);
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        m_openError = std::move(other.m_openError);
    }
    return *this;
}

SqliteConnection::~SqliteConnection()
{
    close();
}

bool SqliteConnection::open(const QString &path, int flags)
{
    close();
    m_error = {};
    int openFlags = SQLITE_OPEN_NOMUTEX; // one thread per connection
    openFlags |= (flags & ReadWrite) ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (flags & Create)
        openFlags |= SQLITE_OPEN_CREATE;
    // Has to precede the open, which initialises SQLite and so ends the time when this setting is
    // accepted.
    leaveMemoryFiguresOut();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, openFlags, nullptr);
    if (rc != SQLITE_OK) {
        m_error.code = rc;
        m_error.message
            = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // A failed open usually still yields a handle, which has to be closed too; closing null
        // does nothing.
        sqlite3_close_v2(db);
        m_openError = m_error;
        return false;
    }
    m_openError = {};
    // Error codes from here on carry detail above the low byte: a busy snapshot is 517, and 517 &
    // 0xff gives plain SQLITE_BUSY, 5.
    sqlite3_extended_result_codes(db, 1);
    m_db = db;
    m_path = path;
    return true;
}

bool SqliteConnection::open(
    const QString &path, int flags, const std::function<bool(SqliteConnection &)> &setup)
{
    if (!open(path, flags))
        return false;
    if (!setup || setup(*this))
        return true;
    // Without this, the next statement would say "not open" and the reason
    // (a file that is not a database, a lock) would be lost.
    if (m_error.isNull())
        m_error = { SQLITE_ERROR, QStringLiteral("connection setup failed") };
    const SqliteError why = m_error;
    close();
    // With the handle gone, fail() answers later statements with this error until the next open().
    m_openError = why;
    m_error = why;
    return false;
}

void SqliteConnection::close()
{
    // Kept statements go first, or the handle would live on for them.
    m_cache.reset();
    if (m_db) {
        // close_v2 defers the close until statements still alive are
        // finalised, so a forgotten statement cannot keep the handle dangling.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

// Always returns false, so callers can return its result directly. On a connection whose open
// failed, the open's error replaces rc altogether, code included.
bool SqliteConnection::fail(int rc)
{
    m_error.code = rc;
    // The handle's text is that of its last failure; a call refused before it
    // reached the handle (misuse) would pick up an older one.
    if (m_db && (sqlite3_extended_errcode(m_db) & 0xff) == (rc & 0xff))
        m_error.message = QString::fromUtf8(sqlite3_errmsg(m_db));
    else if (m_db)
        m_error.message = QString::fromUtf8(sqlite3_errstr(rc));
    else if (!m_openError.isNull())
        m_error = m_openError; // why this connection never opened
    else
        m_error.message = QStringLiteral("database connection is not open");
    return false;
}

// The text may hold several statements, which run in order up to the first failure. Success leaves
// m_error as it was, so only the return value tells the outcome.
bool SqliteConnection::exec(const QString &sql)
{
    if (!m_db)
        return fail(SQLITE_MISUSE);
    const QByteArray text = sql.toUtf8();
    WideRegisters::clearUpperHalves();
    const int rc = sqlite3_exec(m_db, text.constData(), nullptr, nullptr, nullptr);
    return rc == SQLITE_OK || fail(rc);
}

SqliteStatement SqliteConnection::prepare(const QString &sql)
{
    if (!m_db) {
        fail(SQLITE_MISUSE);
        return SqliteStatement::failed(m_error);
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    // Will point into utf8, just past the first statement. "SELECT 1; " leaves a blank, which
    // passes; "SELECT 1; SELECT 2" leaves " SELECT 2", which is refused.
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
        fail(rc);
        return SqliteStatement::failed(m_error);
    }
    // Values travel as parameters, one statement at a time: a second
    // statement in the text is refused rather than silently dropped.
    if (tail && QByteArray(tail).trimmed().size() > 0) {
        sqlite3_finalize(stmt);
        m_error = { SQLITE_MISUSE, QStringLiteral("more than one statement in one call") };
        return SqliteStatement::failed(m_error);
    }
    // Text that is blank or only a comment compiles without an error but gives no statement.
    if (!stmt) {
        m_error = { SQLITE_MISUSE, QStringLiteral("empty statement") };
        return SqliteStatement::failed(m_error);
    }
    m_error = {};
    return SqliteStatement(m_db, stmt);
}

// The shared body of run() and runNamed(); the type of params picks the bindAll() overload. The
// caller's result is written only on success.
template <typename Params>
bool SqliteConnection::runWith(const QString &sql, const Params &params, SqliteResult *result)
{
    SqliteStatement st = prepare(sql);
    if (!st.isValid())
        return false;
    SqliteResult out;
    if (!st.bindAll(params) || !st.run(&out, result != nullptr)) {
        m_error = st.error();
        return false;
    }
    if (result)
        *result = std::move(out);
    return true;
}

bool SqliteConnection::run(const QString &sql, const QVariantList &params, SqliteResult *result)
{
    return runWith(sql, params, result);
}

// Looks up by the exact SQL text, so values belong in parameters, not in the text. The cache keeps
// the statement: the pointer must not be used after close().
SqliteStatement *SqliteConnection::cachedStatement(const QString &sql)
{
    if (!m_db) {
        fail(SQLITE_MISUSE);
        return nullptr;
    }
    if (!m_cache)
        m_cache = std::make_unique<StatementCache>(kCachedStatements);
    if (SqliteStatement *st = m_cache->find(sql))
        return st;
    SqliteStatement fresh = prepare(sql);
    if (!fresh.isValid())
        return nullptr;
    return &m_cache->insert(sql, std::move(fresh));
}

bool SqliteConnection::runCached(const QString &sql, const QVariantList &params,
    SqliteResult *result, const SqliteReading *reading)
{
    SqliteStatement *st = cachedStatement(sql);
    if (!st)
        return false;
    SqliteResult out;
    const bool ok = st->bindAll(params) && st->run(&out, result != nullptr, reading);
    // Copied before the statement is reset, which happens after a failure as well.
    const SqliteError error = st->error();
    // Reset at once: a kept statement holds no lock and no value between runs.
    st->reset();
    st->clearBindings();
    if (!ok) {
        m_error = error;
        return false;
    }
    // A statement found in the cache skips prepare(), which would have cleared an older error.
    m_error = {};
    if (result)
        *result = std::move(out);
    return true;
}

bool SqliteConnection::runNamed(const QString &sql, const QVariantMap &named, SqliteResult *result)
{
    return runWith(sql, named, result);
}

bool SqliteConnection::refuse(int rc, const QString &message)
{
    m_error = { rc, message };
    return false;
}

// attached must not be null. It tells whether the schema is attached on return, which can be true
// even when the call fails, if the detach fails as well.
bool SqliteConnection::attachReadOnly(const QString &path, const QString &schema, bool *attached)
{
    *attached = false;
    if (!m_db)
        return fail(SQLITE_MISUSE);
    // The name is put unquoted into the SQL below: aux_1 passes, 1aux and a-b do not.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(schema).hasMatch())
        return refuse(SQLITE_MISUSE, QStringLiteral("not a schema name: %1").arg(schema));
    // open() does not ask for URI names, so they depend on how SQLite was built; elsewhere the
    // whole URI would be taken for a plain file name.
    if (sqlite3_compileoption_used("USE_URI") != 1)
        return refuse(SQLITE_CANTOPEN, QStringLiteral("file names as URIs not supported"));
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString uri
        = QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro");
    if (!run(QStringLiteral("ATTACH DATABASE ? AS ") + schema, { uri }))
        return false;
    *attached = true;
    const QByteArray name = schema.toUtf8();
    const char *file = sqlite3_db_filename(m_db, name.constData());
    // Asks SQLite what it really attached; canonical paths make a symbolic link and its target
    // compare equal.
    const bool asNamed = sqlite3_db_readonly(m_db, name.constData()) == 1 && file
        && QFileInfo(QString::fromUtf8(file)).canonicalFilePath()
            == QFileInfo(absolute).canonicalFilePath();
    if (asNamed && exec(QStringLiteral("PRAGMA %1.mmap_size = 0").arg(schema)))
        return true;
    // Copied now because a failing DETACH would overwrite m_error.
    const SqliteError why = asNamed
        ? m_error
        : SqliteError { SQLITE_CANTOPEN, QStringLiteral("database not attached read-only"), false };
    *attached = !exec(QStringLiteral("DETACH DATABASE ") + schema);
    m_error = why;
    return false;
}

// The function must give equal results for equal arguments, and SQLite refuses it inside triggers
// and views. No destructor is registered, so data stays the caller's and must outlive the
// function's use.
bool SqliteConnection::defineDirectFunction(
    const char *name, int argumentCount, DirectFunction function, void *data)
{
    if (!m_db)
        return fail(SQLITE_MISUSE);
    const int rc = sqlite3_create_function_v2(m_db, name, argumentCount,
        SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, data, function, nullptr, nullptr,
        nullptr);
    return rc == SQLITE_OK || fail(rc);
}

bool SqliteConnection::setBusyTimeout(int milliseconds)
{
    if (!m_db)
        return fail(SQLITE_MISUSE);
    // Zero or less turns waiting off, so a locked database fails at once.
    const int rc = sqlite3_busy_timeout(m_db, milliseconds);
    return rc == SQLITE_OK || fail(rc);
}

qint64 SqliteConnection::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

// Counts the rows of the last INSERT, UPDATE or DELETE; a SELECT in between does not reset it.
int SqliteConnection::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

bool SqliteConnection::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

QString SqliteConnection::errorText() const
{
    return m_error.message;
}
