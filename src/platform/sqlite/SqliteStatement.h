#pragma once

#include "sqlite/SqliteError.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement, finalised by the destructor. Move-only.
//
// Parameters are numbered from 1 (SQL "?", "?1") or named (":name", "@name",
// "$name"; a name given without its sigil is looked up as ":name"). Every
// value reaches SQLite as a bound parameter, never as SQL text.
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
    // Null/invalid -> NULL; bool -> 0/1; integral -> integer; floating -> real;
    // QByteArray -> blob; QDateTime -> "yyyy-MM-dd HH:mm:ss.zzz" of its own
    // wall-clock fields (pass a UTC value for UTC columns); QDate ->
    // "yyyy-MM-dd"; QTime -> "HH:mm:ss"; anything else convertible -> text.
    bool bind(int index, const QVariant &value);
    bool bind(const QString &name, const QVariant &value);
    // Positional values from 1, or every entry of a map by name.
    bool bindAll(const QVariantList &values);
    bool bindAll(const QVariantMap &named);
    int parameterCount() const;
    int parameterIndex(const QString &name) const; // 0 when unknown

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
    // The current row keyed by column name; a later column with the same name
    // replaces an earlier one (so "SELECT *, DateTime(X,'localtime') AS X"
    // yields the converted X).
    QVariantMap row() const;

    // Runs to the end, collecting every row.
    bool readAll(QList<QVariantMap> *rows);

private:
    friend class SqliteConnection;
    SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt)
        : m_db(db)
        , m_stmt(stmt)
    {
    }
    static SqliteStatement failed(const SqliteError &error);
    bool check(int rc);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    SqliteError m_error;
};
