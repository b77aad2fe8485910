#pragma once

#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <vector>

class SqliteConnection;
class SqliteStatement;

// A received share package is outside input. Before the merge writes a row
// it must be an SQLite file of sane size holding one note and nothing that
// reaches past it: this class holds every such test. A refusal is a short
// reason text (never a value of the package) that the merge reports after
// "Shared DB error," and a line break; nothing is written then.
class SharePackageCheck
{
public:
    static constexpr qint64 MAX_BYTES = 64LL * 1024 * 1024;
    static constexpr QLatin1StringView PACKAGE_SUFFIX { "tovraShareDB.sqlite" };

    // 36 upper-case UUID characters (8-4-4-4-12 hex) + PACKAGE_SUFFIX.
    static bool isPackageName(const QString &name);

    // The tables the merge reads, and the columns of each it needs.
    static const QStringList &mergedTables();
    static QStringList requiredColumns(const QString &table);
    // The columns of a merged table that checkContent() looks at: its key,
    // the column naming its parent, and those of its tag, place and file.
    static QStringList checkedColumns(const QString &table);
    // The key column of a merged table; empty for Config.
    static QString keyColumn(const QString &table);

    // An existing file of at most MAX_BYTES. prepare() tests it too; callers
    // test it before the open so an oversized file is never opened at all.
    static bool sizeAllowed(const QString &path);

    // The setup of the package's read-only connection, run on its worker
    // right after the open (AsyncSqliteConnection::Setup): defensive mode,
    // trusted_schema off, triggers and views off, cell_size_check on, no
    // memory map; then the file must pass quick_check ("ok"), hold tables and
    // indexes only (no view, no trigger), and every merged table with its
    // required columns ("Config" may be missing: the merge takes "NEW").
    // False with reason set refuses the package.
    static bool prepare(SqliteConnection &db, QString *reason);

    // The package's rows by table, as read by the merge.
    using Content = QHash<QString, QList<QVariantMap>>;

    // Rules inside the package: one Notes row whose UNoteID is noteID; every
    // row hangs off it (by UNoteID, or through its event, attachment or to-do
    // list left in the package; Tag and Location rows used by them); keys
    // non-empty and unique per table; NoteAttachment FileName a plain base
    // name ([A-Za-z0-9._-]+, not "." or ".."); no "^" in a field that goes
    // into a transfer request. None when the package passes.
    static std::optional<QString> checkContent(const Content &content, const QString &noteID);

    // The same rows without a map per row: each table's column names once and
    // its values row after row, as a statement steps through them. A column a
    // table does not name reads as an invalid value, as a map's missing key.
    struct Rows
    {
        QStringList columns;
        QVariantList cells;
        qsizetype count() const { return columns.isEmpty() ? 0 : cells.size() / columns.size(); }
    };
    using RawContent = QHash<QString, Rows>;
    static RawContent rawOf(const Content &content);
    static std::optional<QString> checkContent(const RawContent &content, const QString &noteID);

    // The same rows as SQLite stores them: each cell its type and, for a
    // text or blob, its bytes in the table's one buffer, so a package of
    // many rows is checked without a string or a variant a cell. Where
    // every text and blob is ASCII (ascii()), its bytes compare, trim and
    // search exactly as its QString does; any other package must be checked
    // through RawContent.
    struct StoredRows
    {
        struct Cell
        {
            int type = 0; // SQLITE_INTEGER ... SQLITE_NULL
            qsizetype at = 0;
            qsizetype size = 0;
        };
        QStringList columns;
        std::vector<Cell> cells;
        QByteArray bytes;
        bool ascii = true;

        void add(const SqliteStatement &row);
        qsizetype count() const
        {
            return columns.isEmpty() ? 0 : qsizetype(cells.size()) / columns.size();
        }
    };
    using StoredContent = QHash<QString, StoredRows>;
    static bool ascii(const StoredContent &content);
    // For an ascii() content only.
    static std::optional<QString> checkContent(const StoredContent &content, const QString &noteID);

    // The local rows a package key must not belong to: statements for the
    // main database, each returning a row only when a key of the package is
    // the key of a local row of another note (Tag and Location are shared
    // between notes and never refused this way). Values are bound; a long
    // key list is split so no statement binds more than SQLite allows.
    struct Query
    {
        QString sql;
        QVariantList params;
    };
    static QList<Query> ownershipQueries(const Content &content, const QString &noteID);
    static QList<Query> ownershipQueries(const RawContent &content, const QString &noteID);
    // The same question over the package attached to the main connection
    // under schema (a plain identifier): one statement a table, reading
    // the package's text keys itself, noteID its one parameter.
    static QList<Query> attachedOwnershipQueries(const QString &schema, const QString &noteID);
    static QLatin1StringView ownershipRefusal();
};
