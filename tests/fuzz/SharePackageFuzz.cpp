// The rows of a received share package, as the merge reads and checks them
// before the first write. The first line of the input is the note id the
// package is named for; every further line is one row, "Table" then its
// checked columns in order, split by tabs. A cell starts with its type: "t"
// text, "b" blob, "i" integer, "r" real, anything else NULL.
//
// The merge checks a package read as stored bytes when it is all ASCII and
// as values otherwise; both forms, and the rows as maps, must give the same
// verdict, and every ownership question must run with its keys bound.
#include "FuzzCheck.h"

#include "com/utils/share/SharePackageCheck.h"
#include "sqlite/SqliteConnection.h"
#include "sqlite/SqliteStatement.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

using Check = SharePackageCheck;

SqliteConnection &database()
{
    static SqliteConnection db = [] {
        SqliteConnection made;
        fuzzCheck(made.open(QStringLiteral(":memory:")), "the database opens");
        // The local tables the ownership questions join, and the package's
        // tables with the columns the checks read, side by side.
        for (const QString &table : Check::mergedTables()) {
            fuzzCheck(made.exec(u"CREATE TABLE %1 (%2)"_s.arg(
                          table, Check::requiredColumns(table).join(u", "_s))),
                "a local table is made");
            const QStringList checked = Check::checkedColumns(table);
            if (!checked.isEmpty())
                fuzzCheck(
                    made.exec(u"CREATE TABLE pkg_%1 (%2)"_s.arg(table, checked.join(u", "_s))),
                    "a package table is made");
        }
        return made;
    }();
    return db;
}

void bindCell(SqliteStatement &st, int index, const QString &cell)
{
    const QString rest = cell.mid(1);
    switch (cell.isEmpty() ? u'n' : cell.at(0).unicode()) {
    case u't':
        st.bind(index, rest);
        break;
    case u'b':
        st.bindBlob(index, rest.toUtf8());
        break;
    case u'i':
        st.bind(index, rest.toLongLong());
        break;
    case u'r':
        st.bind(index, rest.toDouble());
        break;
    default:
        st.bindNull(index);
    }
}

bool sameVerdict(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SqliteConnection &db = database();
    fuzzCheck(db.exec(u"SAVEPOINT input"_s), "a savepoint starts");
    const QStringList lines = fuzzText(data, size).split(QLatin1Char('\n'));
    const QString noteID = lines.value(0);
    for (qsizetype i = 1; i < lines.size() && i <= 200; ++i) {
        const QStringList cells = lines.at(i).split(QLatin1Char('\t'));
        const QString table = cells.at(0);
        if (!Check::mergedTables().contains(table) || Check::checkedColumns(table).isEmpty())
            continue;
        const QStringList columns = Check::checkedColumns(table);
        QStringList marks(columns.size(), u"?"_s);
        SqliteStatement st
            = db.prepare(u"INSERT INTO pkg_%1 VALUES (%2)"_s.arg(table, marks.join(u", "_s)));
        fuzzCheck(st.isValid(), "a row insert prepares");
        for (int c = 0; c < columns.size(); ++c)
            bindCell(st, c + 1, cells.value(c + 1));
        fuzzCheck(st.step() == SqliteStatement::Step::Done, "a row goes in");
    }

    // Read back as the merge reads the package: the checked columns of each
    // table, once as stored bytes and once as values.
    Check::StoredContent stored;
    Check::RawContent raw;
    Check::Content maps;
    for (const QString &table : Check::mergedTables()) {
        const QStringList columns = Check::checkedColumns(table);
        if (columns.isEmpty())
            continue;
        SqliteStatement st
            = db.prepare(u"SELECT %1 FROM pkg_%2"_s.arg(columns.join(u", "_s), table));
        fuzzCheck(st.isValid(), "a table read prepares");
        Check::StoredRows &bytes = stored[table];
        Check::Rows &values = raw[table];
        bytes.columns = values.columns = columns;
        while (st.step() == SqliteStatement::Step::Row) {
            bytes.add(st);
            QVariantMap row;
            for (int c = 0; c < columns.size(); ++c) {
                values.cells << st.columnValue(c);
                row.insert(columns.at(c), st.columnValue(c));
            }
            maps[table] << row;
        }
    }

    const std::optional<QString> verdict = Check::checkContent(raw, noteID);
    fuzzCheck(sameVerdict(verdict, Check::checkContent(maps, noteID)),
        "the rows as maps are checked alike");
    if (Check::ascii(stored))
        fuzzCheck(sameVerdict(verdict, Check::checkContent(stored, noteID)),
            "the stored bytes are checked as their values");
    if (!verdict) {
        for (const Check::Query &q : Check::ownershipQueries(raw, noteID)) {
            SqliteStatement st = db.prepare(q.sql);
            fuzzCheck(st.isValid(), "an ownership question prepares");
            fuzzCheck(st.bindAll(q.params), "an ownership question binds its keys");
            fuzzCheck(st.step() == SqliteStatement::Step::Done, "no local row is another note's");
        }
    }
    fuzzCheck(
        db.exec(u"ROLLBACK TO input"_s) && db.exec(u"RELEASE input"_s), "the rows are dropped");
    return 0;
}
