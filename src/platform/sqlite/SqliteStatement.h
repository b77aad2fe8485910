#pragma once

#include "sqlite/SqliteError.h"
#include "sqlite/SqliteResult.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// Columns whose values a read makes from what is stored as each row is
// made (a local time from a stored stamp, a fixed value for a column the
// SQL only names), so the reader adds nothing to its rows afterwards: each
// named column's value goes through its maker. A name the statement does
// not bring is passed over.
using SqliteColumnMaker = std::function<QVariant(const QVariant &stored)>;
using SqliteColumnMakers = std::vector<std::pair<QString, SqliteColumnMaker>>;
// A maker fed a stored text's UTF-8 bytes (valid for the call), so no QString
// is made of a text that only leads to another value (a stamp to its date).
using SqliteTextMaker = std::function<QVariant(QByteArrayView utf8)>;
using SqliteTextMakers = std::vector<std::pair<QString, SqliteTextMaker>>;

// How a read makes its rows beyond the stored values.
struct SqliteReading
{
    SqliteColumnMakers makers;
    // A row whose stored values are all as they were in the statement's last
    // run that shared is that run's row again, not one made anew: for a list
    // or page read again at every refresh. Callers that change a row change
    // their own copy. sharedUnder names what else the made values follow
    // (the zone of a local time): a run under another name shares nothing.
    bool shareRepeatedRows = false;
    QByteArray sharedUnder;
    // Share only in a run bound to the same values (by bindAll) as the run
    // before, and keep rows only then (and in the statement's first run):
    // for pages read at one bound after another (each older page below the
    // last one read), which would only pay for looking and keeping. A page
    // read again at a new bound meets its rows from its third read on.
    bool shareWhenBoundAlike = false;
    // A named column's stored text goes to its text maker; a value of any
    // other type still goes to the column's maker in makers.
    SqliteTextMakers textMakers;
};

// One prepared statement, finalised by the destructor. Move-only.
//
// Parameters are numbered from 1 (SQL "?", "?1") or named (":name", "@name",
// "$name"; a name given without its sigil is looked up as ":name"). Every
// value reaches SQLite as a bound parameter, never as SQL text.
//
// bindAll() is strict: every parameter gets exactly one value, or the
// statement fails before it runs. A parameter left unbound would be NULL to
// SQLite, so "UPDATE ... WHERE id = ?" without its value would "succeed"
// having changed nothing.
class SqliteStatement
{
public:
    enum class Step { Row, Done, Error };

    SqliteStatement() = default;
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement();

    bool isValid() const { return m_stmt != nullptr; }
    // Why prepare() or the last bind/step failed.
    const SqliteError &error() const { return m_error; }

    bool bindNull(int index);
    bool bind(int index, qint64 value);
    bool bind(int index, int value) { return bind(index, qint64(value)); }
    bool bind(int index, bool value) { return bind(index, qint64(value ? 1 : 0)); }
    bool bind(int index, double value);
    bool bind(int index, const QString &text);
    bool bind(int index, const char *text) { return bind(index, QString::fromUtf8(text)); }
    bool bindBlob(int index, const QByteArray &blob);
    // The value of a column of another statement's current row, as stored
    // there (type and bytes): a copy from one file to another without a
    // round trip through QVariant.
    bool bindColumnOf(int index, const SqliteStatement &source, int column);
    // UTF-8 text or blob bytes bound without a copy: they must stay as they
    // are until the statement is bound anew or finalized. A null or empty
    // view binds the empty text or blob, never NULL.
    bool bindTextBytes(int index, QByteArrayView utf8);
    bool bindBlobBytes(int index, QByteArrayView bytes);
    // Null/invalid -> NULL; bool -> 0/1; integral and enum -> integer;
    // floating -> real; QString -> text; QByteArray -> blob; QDateTime ->
    // "yyyy-MM-dd HH:mm:ss.zzz" of its own wall-clock fields (pass a UTC value
    // for UTC columns); QDate -> "yyyy-MM-dd"; QTime -> "HH:mm:ss". Any other
    // type (lists, maps, QUuid, ...) fails: its text form is Qt's choice, not
    // a stored format of ours. An unsigned value above the signed 64-bit
    // range fails rather than wrap.
    bool bind(int index, const QVariant &value);
    bool bind(const QString &name, const QVariant &value);
    // Exactly one value per parameter: positional values from 1 (their count
    // must be sqlite3_bind_parameter_count, the highest "?NNN" for numbered
    // ones), or a map whose every key names a parameter and that leaves none
    // without a value. An EXPLAIN may leave values out. The error names
    // counts, parameters or types, never a value.
    bool bindAll(const QVariantList &values);
    bool bindAll(const QVariantMap &named);
    int parameterCount() const;
    int parameterIndex(const QString &name) const; // 0 when unknown
    // The parameter's name with its sigil, or its number when it has none.
    QString parameterName(int index) const;

    Step step();
    // Rewinds for another run; bindings are kept until clearBindings().
    void reset();
    void clearBindings();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    qint64 columnInt64(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    QByteArray columnBlob(int column) const;
    QVariant columnValue(int column) const; // typed by the stored value
    // A text column's UTF-8 bytes, valid until the next step; a null view
    // when the value is not a text.
    QByteArrayView columnTextBytes(int column) const;
    // The same for a blob column (an empty blob is an empty, non-null view).
    QByteArrayView columnBlobBytes(int column) const;
    // The stored value's type: SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT,
    // SQLITE_BLOB or SQLITE_NULL.
    int columnType(int column) const;
    // The stored value itself, valid until the next step, for a reader that
    // asks it its type and then its content (sqlite3_value_type, _text,
    // _bytes): one call a cell, not one per question of it.
    sqlite3_value *columnStoredValue(int column) const;
    // The current row keyed by column name; a later column with the same name
    // replaces an earlier one (so "SELECT *, substr(X, 1, 10) AS X" yields
    // the computed X).
    QVariantMap row() const;

    // Runs to the end, collecting every row, made as reading says.
    bool readAll(QList<QVariantMap> *rows, const SqliteReading *reading = nullptr);
    // Runs to the end like readAll (rows only when keepRows), and fills in the
    // rowid this statement inserted and the rows it changed: both 0 for a
    // read-only statement and for one that changed no row (DDL included),
    // never what an earlier statement left on the connection.
    bool run(SqliteResult *result, bool keepRows = true, const SqliteReading *reading = nullptr);
    // SQLite's read-only verdict: no write to the database file (SELECT,
    // BEGIN, COMMIT, ROLLBACK).
    bool isReadOnly() const;
    // EXPLAIN or EXPLAIN QUERY PLAN: runs without its values, which stay NULL.
    bool isExplain() const;

private:
    friend class SqliteConnection;
    SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt)
        : m_db(db)
        , m_stmt(stmt)
    {
    }
    // Each row's keys in the order a map keeps them, with the column giving
    // each one's value; kept from run to run while the columns stay the same.
    using KeyedColumns = std::vector<std::pair<QString, int>>;
    struct KeptColumns;
    const KeyedColumns &keyedColumns();
    // The rows of the last run that shared them, by their stored values.
    struct SharedRows;
    // The current row's stored values as one text, to find it by.
    void storedValues(std::string *into) const;
    // Keeps a sharing run's rows for the next; looked: it had the last
    // run's rows to meet, met of them.
    void keepShared(std::unordered_map<std::string, QVariantMap> &&rows, bool looked, size_t met,
        const QByteArray &under);

    // Whether this run is bound as the run before it was (or is the first);
    // noted: its values are kept for the next run to compare.
    bool boundAsBefore(bool noted);

    static SqliteStatement failed(const SqliteError &error);
    bool check(int rc);
    // check() for a bind: the values bindAll() noted are no longer known.
    bool rebound(int rc);
    bool refuse(int code, const QString &message);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    SqliteError m_error;
    std::shared_ptr<const KeptColumns> m_kept;
    std::shared_ptr<SharedRows> m_shared;
    // The values bindAll() gave, while no other binding changed them.
    QVariantList m_boundValues;
    bool m_valuesKnown = false;
    // Those of the run before, when its reading compares runs.
    QVariantList m_ranValues;
    bool m_ranKnown = false;
    bool m_ran = false;
};
