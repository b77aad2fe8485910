#include "sqlite/SqliteStatement.h"

#include "sqlite/SqliteFunctionValues.h"
#include "sqlite/SqliteValueTypes.h"
#include "sqlite/WideRegisters.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <sqlite3.h>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_error(std::move(other.m_error))
    , m_kept(std::move(other.m_kept))
    , m_shared(std::move(other.m_shared))
    , m_boundValues(std::move(other.m_boundValues))
    , m_valuesKnown(std::exchange(other.m_valuesKnown, false))
    , m_ranValues(std::move(other.m_ranValues))
    , m_ranKnown(std::exchange(other.m_ranKnown, false))
    , m_ran(std::exchange(other.m_ran, false))
{
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_error = std::move(other.m_error);
        m_kept = std::move(other.m_kept);
        m_shared = std::move(other.m_shared);
        m_boundValues = std::move(other.m_boundValues);
        m_valuesKnown = std::exchange(other.m_valuesKnown, false);
        m_ranValues = std::move(other.m_ranValues);
        m_ranKnown = std::exchange(other.m_ranKnown, false);
        m_ran = std::exchange(other.m_ran, false);
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

SqliteStatement SqliteStatement::failed(const SqliteError &error)
{
    SqliteStatement st;
    st.m_error = error;
    return st;
}

bool SqliteStatement::check(int rc)
{
    if (rc == SQLITE_OK)
        return true;
    m_error.code = rc;
    // The connection's text belongs to its last failure; a call refused
    // before it reached the connection (misuse) leaves an older one there.
    const bool connectionKnows = m_db && (sqlite3_extended_errcode(m_db) & 0xff) == (rc & 0xff);
    m_error.message = connectionKnows ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                      : QString::fromUtf8(sqlite3_errstr(rc));
    return false;
}

bool SqliteStatement::refuse(int code, const QString &message)
{
    m_error.code = code;
    m_error.message = message;
    return false;
}

bool SqliteStatement::bindNull(int index)
{
    return rebound(sqlite3_bind_null(m_stmt, index));
}

bool SqliteStatement::bind(int index, qint64 value)
{
    return rebound(sqlite3_bind_int64(m_stmt, index, value));
}

bool SqliteStatement::bind(int index, double value)
{
    return rebound(sqlite3_bind_double(m_stmt, index, value));
}

bool SqliteStatement::bind(int index, const QString &text)
{
    // Short ASCII texts (most ids, dates and titles) are narrowed on the
    // stack and copied once as UTF-8, the database's own encoding; others go
    // as UTF-16 straight from the string, which SQLite converts as it copies
    // them, where toUtf8() would allocate a second copy first.
    constexpr qsizetype kShort = 256;
    const qsizetype n = text.size();
    if (n <= kShort) {
        char narrow[kShort];
        const char16_t *wide = reinterpret_cast<const char16_t *>(text.constData());
        char16_t seen = 0;
        for (qsizetype i = 0; i < n; ++i) {
            seen |= wide[i];
            narrow[i] = char(wide[i]);
        }
        if (seen < 0x80)
            return rebound(sqlite3_bind_text(m_stmt, index, narrow, int(n), SQLITE_TRANSIENT));
    }
    return rebound(
        sqlite3_bind_text16(m_stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT));
}

bool SqliteStatement::bindBlob(int index, const QByteArray &blob)
{
    return rebound(
        sqlite3_bind_blob64(m_stmt, index, blob.constData(), blob.size(), SQLITE_TRANSIENT));
}

bool SqliteStatement::bind(int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return bindNull(index);
    const int type = value.metaType().id();
    if (SqliteValueTypes::bindsAsInteger(type))
        return bind(index, value.toLongLong());
    switch (type) {
    case QMetaType::Bool:
        return bind(index, value.toBool());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        // SQLite integers are signed 64-bit; a larger value would come back
        // as a different number.
        const qulonglong n = value.toULongLong();
        if (n > qulonglong(std::numeric_limits<qint64>::max()))
            return refuse(
                SQLITE_RANGE, QStringLiteral("unsigned value beyond the 64-bit integer range"));
        return bind(index, qint64(n));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return bind(index, value.toDouble());
    case QMetaType::QByteArray:
        return bindBlob(index, value.toByteArray());
    case QMetaType::QDateTime:
        return bind(index, value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    case QMetaType::QDate:
        return bind(index, value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QTime:
        return bind(index, value.toTime().toString(QStringLiteral("HH:mm:ss")));
    case QMetaType::QString:
        return bind(index, value.toString());
    default:
        if (value.metaType().flags().testFlag(QMetaType::IsEnumeration))
            return bind(index, value.toLongLong());
        // Qt can turn many types into some text (a list joined, a QUuid in
        // braces); storing that silently would fix Qt's choice as our format.
        return refuse(SQLITE_MISMATCH,
            QStringLiteral("cannot bind a value of type %1")
                .arg(QString::fromLatin1(value.typeName())));
    }
}

int SqliteStatement::parameterIndex(const QString &name) const
{
    if (!m_stmt || name.isEmpty())
        return 0;
    const QChar sigil = name.front();
    const bool hasSigil = sigil == u':' || sigil == u'@' || sigil == u'$' || sigil == u'?';
    const QByteArray key = (hasSigil ? name : QLatin1Char(':') + name).toUtf8();
    return sqlite3_bind_parameter_index(m_stmt, key.constData());
}

bool SqliteStatement::bind(const QString &name, const QVariant &value)
{
    const int index = parameterIndex(name);
    if (index == 0)
        return refuse(SQLITE_RANGE, QStringLiteral("no parameter named %1").arg(name));
    return bind(index, value);
}

bool SqliteStatement::bindAll(const QVariantList &values)
{
    const int count = parameterCount();
    // An EXPLAIN only plans its statement: values may be left out.
    const bool tooFew = values.size() < count && !isExplain();
    if (values.size() > count || tooFew) {
        return refuse(SQLITE_RANGE,
            QStringLiteral("%1 values for %2 parameters").arg(values.size()).arg(count));
    }
    for (int i = 0; i < values.size(); ++i) {
        if (!bind(i + 1, values.at(i)))
            return false;
    }
    m_boundValues = values;
    m_valuesKnown = true;
    return true;
}

bool SqliteStatement::bindAll(const QVariantMap &named)
{
    const int count = parameterCount();
    std::vector<bool> given(size_t(count) + 1, false);
    for (auto it = named.cbegin(); it != named.cend(); ++it) {
        const int index = parameterIndex(it.key());
        if (index == 0)
            return refuse(SQLITE_RANGE, QStringLiteral("no parameter named %1").arg(it.key()));
        // "a" and ":a" are the same parameter: which value won would depend
        // on the map's order.
        if (given[size_t(index)])
            return refuse(SQLITE_RANGE,
                QStringLiteral("parameter %1 given more than once").arg(parameterName(index)));
        given[size_t(index)] = true;
        if (!bind(index, it.value()))
            return false;
    }
    for (int index = 1; index <= count && !isExplain(); ++index) {
        if (!given[size_t(index)])
            return refuse(SQLITE_RANGE,
                QStringLiteral("no value for parameter %1").arg(parameterName(index)));
    }
    return true;
}

QString SqliteStatement::parameterName(int index) const
{
    const char *name = m_stmt ? sqlite3_bind_parameter_name(m_stmt, index) : nullptr;
    // Nameless ("?") parameters are known by their position only.
    return name ? QString::fromUtf8(name) : QString::number(index);
}

int SqliteStatement::parameterCount() const
{
    return m_stmt ? sqlite3_bind_parameter_count(m_stmt) : 0;
}

SqliteStatement::Step SqliteStatement::step()
{
    if (!m_stmt) {
        if (m_error.isNull()) {
            m_error.code = SQLITE_MISUSE;
            m_error.message = QStringLiteral("no statement");
        }
        return Step::Error;
    }
    // Code run between steps (a QHash lookup will do) may have left this
    // thread's SSE code slow (WideRegisters.h), SQLite's included.
    WideRegisters::clearUpperHalves();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return Step::Row;
    if (rc == SQLITE_DONE)
        return Step::Done;
    check(rc);
    return Step::Error;
}

bool SqliteStatement::isReadOnly() const
{
    return m_stmt && sqlite3_stmt_readonly(m_stmt);
}

bool SqliteStatement::isExplain() const
{
    return m_stmt && sqlite3_stmt_isexplain(m_stmt) != 0;
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    m_error = {};
}

void SqliteStatement::clearBindings()
{
    sqlite3_clear_bindings(m_stmt);
    // A kept statement must not hold what it was bound to (a picture's bytes).
    m_boundValues.clear();
    m_valuesKnown = false;
}

bool SqliteStatement::rebound(int rc)
{
    // Bound one by one, or by bindAll() before it notes all of them.
    m_valuesKnown = false;
    return check(rc);
}

namespace {

// Values a statement may keep until its next run to compare with: numbers,
// NULLs and short texts (addresses, ids), never a picture's bytes.
bool smallValues(const QVariantList &values)
{
    constexpr qsizetype kLongest = 256;
    for (const QVariant &value : values) {
        const int type = value.metaType().id();
        if (type == QMetaType::QString ? value.toString().size() > kLongest
                                       : type == QMetaType::QByteArray)
            return false;
    }
    return true;
}

} // namespace

bool SqliteStatement::boundAsBefore(bool noted)
{
    const bool alike = !m_ran || (m_valuesKnown && m_ranKnown && m_ranValues == m_boundValues);
    m_ran = true;
    // Only a reading that compares runs keeps their values, small ones.
    m_ranKnown = noted && m_valuesKnown && smallValues(m_boundValues);
    m_ranValues = m_ranKnown ? m_boundValues : QVariantList();
    return alike;
}

int SqliteStatement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqliteStatement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteStatement::columnDouble(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString SqliteStatement::columnText(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

QByteArray SqliteStatement::columnBlob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
}

bool SqliteStatement::bindColumnOf(int index, const SqliteStatement &source, int column)
{
    if (!m_stmt || !source.m_stmt)
        return refuse(SQLITE_MISUSE, QStringLiteral("no statement"));
    return rebound(sqlite3_bind_value(m_stmt, index, sqlite3_column_value(source.m_stmt, column)));
}

bool SqliteStatement::bindTextBytes(int index, QByteArrayView utf8)
{
    // SQLite binds NULL for a null pointer.
    const char *data = utf8.isNull() ? "" : utf8.data();
    return rebound(sqlite3_bind_text64(
        m_stmt, index, data, sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8));
}

bool SqliteStatement::bindBlobBytes(int index, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return rebound(sqlite3_bind_zeroblob(m_stmt, index, 0));
    return rebound(sqlite3_bind_blob64(
        m_stmt, index, bytes.data(), sqlite3_uint64(bytes.size()), SQLITE_STATIC));
}

int SqliteStatement::columnType(int column) const
{
    return sqlite3_column_type(m_stmt, column);
}

sqlite3_value *SqliteStatement::columnStoredValue(int column) const
{
    return sqlite3_column_value(m_stmt, column);
}

QByteArrayView SqliteStatement::columnBlobBytes(int column) const
{
    if (sqlite3_column_type(m_stmt, column) != SQLITE_BLOB)
        return {};
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return size == 0 ? QByteArrayView("", 0) : QByteArrayView(data, size);
}

QByteArrayView SqliteStatement::columnTextBytes(int column) const
{
    if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT)
        return {};
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(text, sqlite3_column_bytes(m_stmt, column));
}

QVariant SqliteStatement::columnValue(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return QVariant(columnText(column));
    case SQLITE_BLOB:
        return QVariant(columnBlob(column));
    default:
        return QVariant();
    }
}

namespace {

// The row's keys in the order the map keeps them, each with the column that
// supplies its value: of columns sharing a name, the last one.
using RowLayout = std::vector<std::pair<QString, int>>; // SqliteStatement::KeyedColumns

// Column names as row keys that cost nothing to copy or drop: each name's
// characters are kept for the life of the process and every key is a raw
// view of them, so the many copies a list's rows hold of the same key count
// no references. A program has a bounded set of column names; past the cap
// a name is an ordinary string.
class ColumnKeys
{
public:
    static QString key(const QString &name)
    {
        // Never destroyed either: a statement read while the process ends
        // still finds it.
        static ColumnKeys &keys = *new ColumnKeys;
        const std::lock_guard<std::mutex> lock(keys.m_mutex);
        if (const auto it = keys.m_kept.find(name); it != keys.m_kept.end())
            return *it;
        if (keys.m_kept.size() >= kMostNames)
            return name;
        // Never freed: maps handed to callers may hold the key for good.
        auto *text = new char16_t[size_t(name.size()) + 1];
        std::memcpy(text, name.utf16(), size_t(name.size()) * sizeof(char16_t));
        text[name.size()] = u'\0';
        const QString kept
            = QString::fromRawData(reinterpret_cast<const QChar *>(text), name.size());
        keys.m_kept.insert(kept);
        return kept;
    }

private:
    static constexpr qsizetype kMostNames = 4096;
    std::mutex m_mutex;
    QSet<QString> m_kept;
};

RowLayout rowLayout(const SqliteStatement &st)
{
    RowLayout all;
    const int n = st.columnCount();
    all.reserve(n);
    for (int i = 0; i < n; ++i)
        all.emplace_back(ColumnKeys::key(st.columnName(i)), i);
    // Stable, so equal names stay in column order and the last one wins.
    std::stable_sort(
        all.begin(), all.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    RowLayout layout;
    layout.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        if (i + 1 == all.size() || all[i + 1].first != all[i].first)
            layout.push_back(std::move(all[i]));
    }
    return layout;
}

// The last two short texts read from each column. A list repeats many of its
// texts row after row (kinds, addresses, names, blanks), and a conversation's
// two sides take turns (sender, addressee, their names): a text equal to one
// of the last two shares that row's string instead of a new one, which is
// what building and freeing the rows spent most on. Texts are matched by
// their bytes alone, so what is kept from an earlier run (of any statement on
// this thread) is as good as what this run read; keeping it spares a small
// page making its own.
class RepeatedTexts
{
public:
    static RepeatedTexts &onThisThread()
    {
        thread_local RepeatedTexts texts;
        return texts;
    }

    // Called before each run: which columns repeat is learnt afresh.
    void fit(int columns)
    {
        if (m_last.size() < size_t(columns))
            m_last.resize(size_t(columns));
        for (Last &last : m_last)
            last.misses = 0;
    }

    // The cell's value as stored, its text through the repeated ones.
    QVariant value(sqlite3_value *cell, int column)
    {
        // Whole numbers and NULLs are most of a row's other cells: made here,
        // with the type asked once.
        switch (sqlite3_value_type(cell)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_value_int64(cell)));
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_TEXT:
            return text(cell, column);
        default:
            return SqliteFunctionValues::argument(cell);
        }
    }

private:
    QVariant text(sqlite3_value *cell, int column)
    {
        // An empty text has no bytes of its own to point at.
        const char *stored = reinterpret_cast<const char *>(sqlite3_value_text(cell));
        const char *text = stored ? stored : "";
        const size_t size = size_t(sqlite3_value_bytes(cell));
        Last &last = m_last[size_t(column)];
        // A column that has long stopped repeating this run (ids, stamps,
        // messages) is not compared any more: its held texts are old.
        if (last.misses < kMissesCompared) {
            for (Held &held : last.held) {
                if (held.kept && held.bytes.size() == size
                    && std::memcmp(held.bytes.data(), text, size) == 0) {
                    last.misses = 0;
                    return QVariant(held.text);
                }
            }
        }
        QString fresh = QString::fromUtf8(text, qsizetype(size));
        // A column that has not repeated for a while this run keeps the
        // texts it holds rather than paying for a copy per row.
        if (size <= kLongest && last.misses < kMissesKept) {
            last.newer ^= 1;
            Held &older = last.held[last.newer];
            older.bytes.assign(text, size);
            older.text = fresh;
            older.kept = true;
        }
        ++last.misses;
        return QVariant(std::move(fresh));
    }

    // Longer texts (messages, notes) rarely repeat and would cost a copy.
    static constexpr size_t kLongest = 96;
    static constexpr int kMissesKept = 4;
    static constexpr int kMissesCompared = 8;
    struct Held
    {
        std::string bytes;
        QString text;
        bool kept = false;
    };
    struct Last
    {
        Held held[2];
        int newer = 0; // the one held last
        int misses = 0; // in a row, this run
    };
    std::vector<Last> m_last;
};

using RowMap = std::map<QString, QVariant>;

QVariantMap record(const SqliteStatement &st, const RowLayout &layout)
{
    // Keys arrive sorted, so each one goes in at the end without a search.
    RowMap values;
    for (const auto &[name, column] : layout)
        values.emplace_hint(values.end(), name, st.columnValue(column));
    return QVariantMap(std::move(values));
}

// Every key of the layout with no value yet, in the layout's order.
RowMap emptyRow(const RowLayout &layout)
{
    RowMap row;
    for (const auto &entry : layout)
        row.emplace_hint(row.end(), entry.first, QVariant());
    return row;
}

// A layout entry's makers, either or both null.
struct Makers
{
    const SqliteColumnMaker *fromValue = nullptr;
    const SqliteTextMaker *fromText = nullptr;
};

QVariant madeValue(
    const SqliteStatement &st, int column, RepeatedTexts &texts, const Makers &makers)
{
    // The cell is asked its type and content once, not through a column
    // call (and its checks) for each question.
    sqlite3_value *cell = st.columnStoredValue(column);
    if (makers.fromText && sqlite3_value_type(cell) == SQLITE_TEXT) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(cell));
        return (*makers.fromText)(QByteArrayView(text, sqlite3_value_bytes(cell)));
    }
    return makers.fromValue ? (*makers.fromValue)(texts.value(cell, column))
                            : texts.value(cell, column);
}

// A row made as a copy of the empty one, its values then set in key order:
// the copy takes the tree's shape as it is, so no key is compared and no
// node is placed anew. Each value is made in its node's place over the
// copy's empty one, which holds nothing to release: an assignment would
// make and drop two empty values for every one set. A value that fails to
// be made leaves an empty one again, so the map is still whole.
QVariantMap recordLike(const SqliteStatement &st, const RowLayout &layout, const RowMap &empty,
    RepeatedTexts &texts, const std::vector<Makers> &makers)
{
    RowMap values(empty);
    auto node = values.begin();
    for (size_t i = 0; i < layout.size(); ++i) {
        QVariant *slot = &node->second;
        Q_ASSERT(!slot->isValid());
        try {
            new (slot) QVariant(madeValue(st, layout[i].second, texts, makers[i]));
        } catch (...) {
            new (slot) QVariant();
            throw;
        }
        ++node;
    }
    return QVariantMap(std::move(values));
}

// Each layout entry's makers.
std::vector<Makers> makersOf(const RowLayout &layout, const SqliteReading *reading)
{
    std::vector<Makers> of(layout.size());
    if (!reading)
        return of;
    auto place = [&](const auto &named, auto member) {
        for (const auto &[name, maker] : named) {
            for (size_t i = 0; i < layout.size(); ++i) {
                if (layout[i].first == name)
                    of[i].*member = &maker;
            }
        }
    };
    place(reading->makers, &Makers::fromValue);
    place(reading->textMakers, &Makers::fromText);
    return of;
}

} // namespace

struct SqliteStatement::KeptColumns
{
    std::vector<std::string> names; // as SQLite gave them
    RowLayout layout;
    RowMap empty; // the layout's keys, for recordLike()
};

struct SqliteStatement::SharedRows
{
    // A run of more rows keeps none: what it would hold is not worth it.
    static constexpr size_t kMostRows = 2048;
    // Runs that skip sharing after one that met no row of the run before
    // (pages pulled one after another never meet their rows again), at
    // most: sharing then costs a page pull two runs in every kMostSkipped.
    static constexpr int kMostSkipped = 15;
    using ByValues = std::unordered_map<std::string, QVariantMap>;
    const KeptColumns *columns = nullptr; // the keys they were made with
    QByteArray under;
    ByValues rows;
    int skipped = 0; // the next runs to skip
    int skipping = 0; // the last back-off
};

void SqliteStatement::storedValues(std::string *into) const
{
    into->clear();
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        const int type = sqlite3_column_type(m_stmt, i);
        into->push_back(char(type));
        switch (type) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 v = sqlite3_column_int64(m_stmt, i);
            into->append(reinterpret_cast<const char *>(&v), sizeof v);
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(m_stmt, i);
            into->append(reinterpret_cast<const char *>(&v), sizeof v);
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void *bytes = type == SQLITE_TEXT
                ? static_cast<const void *>(sqlite3_column_text(m_stmt, i))
                : sqlite3_column_blob(m_stmt, i);
            const int size = sqlite3_column_bytes(m_stmt, i);
            into->append(reinterpret_cast<const char *>(&size), sizeof size);
            if (size > 0)
                into->append(static_cast<const char *>(bytes), size_t(size));
            break;
        }
        default:
            break;
        }
    }
}

const SqliteStatement::KeyedColumns &SqliteStatement::keyedColumns()
{
    // A statement prepared again after a schema change may bring other
    // columns ("SELECT *"): the names are checked on every run.
    const int n = columnCount();
    auto nameOf = [this](int i) {
        const char *name = sqlite3_column_name(m_stmt, i);
        return name ? name : "";
    };
    bool same = m_kept && m_kept->names.size() == size_t(n);
    for (int i = 0; same && i < n; ++i)
        same = m_kept->names[size_t(i)] == nameOf(i);
    if (!same) {
        auto kept = std::make_shared<KeptColumns>();
        kept->names.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            kept->names.emplace_back(nameOf(i));
        kept->layout = rowLayout(*this);
        kept->empty = emptyRow(kept->layout);
        m_kept = std::move(kept);
        // Rows made with other keys are not this statement's rows.
        m_shared.reset();
    }
    return m_kept->layout;
}

QVariantMap SqliteStatement::row() const
{
    return record(*this, rowLayout(*this));
}

bool SqliteStatement::readAll(QList<QVariantMap> *rows, const SqliteReading *reading)
{
    // Names are read and sorted once while the statement keeps its columns,
    // not once per run or per row; the keys of every row share the same
    // strings.
    const RowLayout *layout = nullptr;
    std::vector<Makers> made;
    RepeatedTexts &texts = RepeatedTexts::onThisThread();
    bool sharing = rows && reading && reading->shareRepeatedRows;
    const bool alike = boundAsBefore(sharing && reading->shareWhenBoundAlike);
    if (sharing && reading->shareWhenBoundAlike && !alike) {
        sharing = false;
        // Rows of other values: no later run is to meet them.
        if (m_shared)
            m_shared->rows.clear();
    }
    if (sharing && m_shared && m_shared->skipped > 0) {
        --m_shared->skipped;
        sharing = false;
    }
    SharedRows::ByValues last;
    SharedRows::ByValues now;
    std::string values;
    size_t met = 0;
    for (;;) {
        switch (step()) {
        case Step::Row:
            if (rows) {
                if (!layout) {
                    layout = &keyedColumns();
                    texts.fit(columnCount());
                    made = makersOf(*layout, reading);
                    if (sharing && m_shared && m_shared->columns == m_kept.get()
                        && m_shared->under == reading->sharedUnder)
                        last = std::move(m_shared->rows);
                }
                if (!sharing) {
                    rows->append(recordLike(*this, *layout, m_kept->empty, texts, made));
                    break;
                }
                storedValues(&values);
                if (auto node = last.extract(values)) {
                    ++met;
                    rows->append(node.mapped());
                    now.insert(std::move(node));
                } else if (const auto it = now.find(values); it != now.end()) {
                    rows->append(it->second);
                } else {
                    QVariantMap row = recordLike(*this, *layout, m_kept->empty, texts, made);
                    rows->append(row);
                    now.emplace(values, std::move(row));
                }
            }
            break;
        case Step::Done:
            if (sharing)
                keepShared(std::move(now), !last.empty() || met > 0, met, reading->sharedUnder);
            return true;
        case Step::Error:
            return false;
        }
    }
}

void SqliteStatement::keepShared(std::unordered_map<std::string, QVariantMap> &&rows, bool looked,
    size_t met, const QByteArray &under)
{
    if (!m_shared)
        m_shared = std::make_shared<SharedRows>();
    SharedRows &shared = *m_shared;
    shared.columns = m_kept.get();
    shared.under = under;
    shared.rows.clear();
    if (looked && met == 0 && !rows.empty()) {
        // Nothing of the run before came again: back off.
        shared.skipping = std::min(2 * shared.skipping + 1, SharedRows::kMostSkipped);
        shared.skipped = shared.skipping;
        return;
    }
    if (met > 0)
        shared.skipping = 0;
    if (rows.size() <= SharedRows::kMostRows)
        shared.rows = std::move(rows);
}

bool SqliteStatement::run(SqliteResult *result, bool keepRows, const SqliteReading *reading)
{
    result->rows.clear();
    result->lastInsertRowId = 0;
    result->changes = 0;
    if (isReadOnly() || !m_db)
        return readAll(keepRows ? &result->rows : nullptr, reading);
    // Both counters live on the connection and keep their values through
    // statements that do not set them (DDL, an UPDATE after an INSERT). The
    // rowid is cleared for the run and put back when this statement inserted
    // nothing, so SQL's last_insert_rowid() still sees the earlier insert.
    const sqlite3_int64 previousRowId = sqlite3_last_insert_rowid(m_db);
    const sqlite3_int64 totalBefore = sqlite3_total_changes64(m_db);
    sqlite3_set_last_insert_rowid(m_db, 0);
    const bool ok = readAll(keepRows ? &result->rows : nullptr, reading);
    const sqlite3_int64 rowId = sqlite3_last_insert_rowid(m_db);
    if (rowId == 0)
        sqlite3_set_last_insert_rowid(m_db, previousRowId);
    if (!ok) {
        result->rows.clear();
        return false;
    }
    result->lastInsertRowId = rowId;
    if (sqlite3_total_changes64(m_db) != totalBefore)
        result->changes = int(sqlite3_changes64(m_db));
    return true;
}
