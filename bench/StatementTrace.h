#pragma once

// What a DAO ran, as SQLite saw it, replayed on a bare handle: the bare side
// of a benchmark then runs the very statements and values the worker ran,
// whatever the DAO's SQL is today, without reaching into the DAO.
//
// install() gives every connection the process opens afterwards a trace
// (through an auto extension). While recording, the trace keeps each
// statement's text and its expanded form (the same text with the bound
// values written in as literals); otherwise it costs one flag test per run
// of a statement. Replay reads the values back from the expanded text once,
// prepares each text once, and from then on only binds, steps and resets, as
// the worker does with its cached statements.

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cctype>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace StatementTrace {

struct Traced
{
    std::string sql;
    std::string expanded;
    std::string file; // the database file the statement ran on
};

// The statements of those that ran on file.
inline std::vector<Traced> onFile(const std::vector<Traced> &statements, const std::string &file)
{
    std::vector<Traced> out;
    std::copy_if(statements.begin(), statements.end(), std::back_inserter(out),
        [&](const Traced &t) { return t.file == file; });
    return out;
}

namespace detail {

inline std::atomic<bool> recording { false };
inline std::mutex mutex;
inline std::vector<Traced> traced;

inline int onTrace(unsigned type, void *, void *statement, void *text)
{
    if (type != SQLITE_TRACE_STMT || !recording.load(std::memory_order_relaxed))
        return 0;
    // A trigger's program reports itself as a comment.
    if (std::strncmp(static_cast<const char *>(text), "--", 2) == 0)
        return 0;
    auto *st = static_cast<sqlite3_stmt *>(statement);
    char *expanded = sqlite3_expanded_sql(st);
    {
        std::lock_guard lock(mutex);
        const char *file = sqlite3_db_filename(sqlite3_db_handle(st), "main");
        traced.push_back({ sqlite3_sql(st), expanded ? expanded : "", file ? file : "" });
    }
    sqlite3_free(expanded);
    return 0;
}

inline int attach(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onTrace, nullptr);
    return SQLITE_OK;
}

} // namespace detail

inline void install()
{
    sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(detail::attach));
}

inline void startRecording()
{
    std::lock_guard lock(detail::mutex);
    detail::traced.clear();
    detail::recording = true;
}

inline std::vector<Traced> stopRecording()
{
    detail::recording = false;
    std::lock_guard lock(detail::mutex);
    return std::move(detail::traced);
}

// One bound value, read back from an expanded text.
struct Value
{
    int index = 0;
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0;
    std::string bytes; // text or blob
};

namespace detail {

// Skips a literal, identifier or comment of sql starting at i; false when
// there is none at i.
inline bool skipQuoted(const std::string &sql, std::size_t &i)
{
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
        const char close = c == '[' ? ']' : c;
        for (++i; i < sql.size(); ++i) {
            if (sql[i] == close) {
                if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close)
                    ++i; // doubled: part of the text
                else
                    break;
            }
        }
        ++i;
        return true;
    }
    if (sql.compare(i, 2, "--") == 0) {
        i = sql.find('\n', i);
        i = i == std::string::npos ? sql.size() : i + 1;
        return true;
    }
    if (sql.compare(i, 2, "/*") == 0) {
        i = sql.find("*/", i + 2);
        i = i == std::string::npos ? sql.size() : i + 2;
        return true;
    }
    return false;
}

inline bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The literal of expanded at j, as SQLite writes bound values.
inline bool readLiteral(const std::string &expanded, std::size_t &j, Value &value)
{
    if (expanded.compare(j, 4, "NULL") == 0) {
        value.type = SQLITE_NULL;
        j += 4;
        return true;
    }
    if (expanded[j] == '\'') {
        value.type = SQLITE_TEXT;
        for (++j; j < expanded.size(); ++j) {
            if (expanded[j] == '\'') {
                if (j + 1 >= expanded.size() || expanded[j + 1] != '\'') {
                    ++j;
                    return true;
                }
                ++j; // doubled: part of the text
            }
            value.bytes += expanded[j];
        }
        return false;
    }
    if ((expanded[j] == 'x' || expanded[j] == 'X') && j + 1 < expanded.size()
        && expanded[j + 1] == '\'') {
        value.type = SQLITE_BLOB;
        const std::size_t end = expanded.find('\'', j + 2);
        if (end == std::string::npos)
            return false;
        for (std::size_t k = j + 2; k + 1 < end; k += 2)
            value.bytes += char(std::stoi(expanded.substr(k, 2), nullptr, 16));
        j = end + 1;
        return true;
    }
    const std::size_t start = j;
    bool real = false;
    while (j < expanded.size()
        && (std::isdigit(static_cast<unsigned char>(expanded[j])) || expanded[j] == '-'
            || expanded[j] == '+' || expanded[j] == '.' || expanded[j] == 'e'
            || expanded[j] == 'E')) {
        real = real || expanded[j] == '.' || expanded[j] == 'e' || expanded[j] == 'E';
        ++j;
    }
    if (j == start)
        return false;
    const std::string number = expanded.substr(start, j - start);
    if (real) {
        value.type = SQLITE_FLOAT;
        value.real = std::stod(number);
    } else {
        value.type = SQLITE_INTEGER;
        value.integer = std::stoll(number);
    }
    return true;
}

} // namespace detail

// The values expanded holds where sql has its parameters; false when the two
// do not line up (a value SQLite shortened, say).
inline bool valuesOf(
    sqlite3_stmt *st, const std::string &sql, const std::string &expanded, std::vector<Value> &out)
{
    std::size_t i = 0;
    std::size_t j = 0;
    int highest = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        const bool parameter = c == '?'
            || ((c == ':' || c == '@' || c == '$') && i + 1 < sql.size()
                && detail::isNameChar(sql[i + 1]));
        if (!parameter) {
            const std::size_t from = i;
            if (!detail::skipQuoted(sql, i))
                ++i;
            if (expanded.compare(j, i - from, sql, from, i - from) != 0)
                return false;
            j += i - from;
            continue;
        }
        const std::size_t from = i++;
        while (i < sql.size() && detail::isNameChar(sql[i]))
            ++i;
        Value value;
        if (c == '?')
            value.index
                = i - from > 1 ? std::stoi(sql.substr(from + 1, i - from - 1)) : highest + 1;
        else
            value.index = sqlite3_bind_parameter_index(st, sql.substr(from, i - from).c_str());
        if (value.index <= 0 || !detail::readLiteral(expanded, j, value))
            return false;
        highest = std::max(highest, value.index);
        out.push_back(std::move(value));
    }
    return j == expanded.size();
}

// A cell of the current row read as any reader of it must: a number as its
// type, a text or blob as its bytes and their length.
inline void readCell(sqlite3_stmt *st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
        break;
    case SQLITE_FLOAT:
        benchmark::DoNotOptimize(sqlite3_column_double(st, c));
        break;
    case SQLITE_TEXT:
        benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
        break;
    case SQLITE_BLOB:
        benchmark::DoNotOptimize(sqlite3_column_blob(st, c));
        benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
        break;
    default:
        break;
    }
}

// The traced statements on a handle of the benchmark's own. Rows are
// counted for the statements that return a column named rowColumn.
class Replay
{
public:
    Replay(sqlite3 *db, const std::vector<Traced> &statements, const char *rowColumn)
    {
        m_ok = !statements.empty();
        for (const Traced &t : statements) {
            sqlite3_stmt *&st = m_prepared[t.sql];
            if (!st
                && sqlite3_prepare_v2(db, t.sql.c_str(), int(t.sql.size()), &st, nullptr)
                    != SQLITE_OK)
                m_ok = false;
            Run run { st, {}, false };
            if (!st || !valuesOf(st, t.sql, t.expanded, run.values)) {
                m_ok = false;
                continue;
            }
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                run.counted
                    = run.counted || std::strcmp(sqlite3_column_name(st, c), rowColumn) == 0;
            m_runs.push_back(std::move(run));
        }
    }
    ~Replay()
    {
        for (auto &[sql, st] : m_prepared)
            sqlite3_finalize(st);
    }
    Replay(const Replay &) = delete;
    Replay &operator=(const Replay &) = delete;

    bool isValid() const { return m_ok; }

    // Runs every statement once, reading every column of every row as the
    // wrapper would; gives the rows counted (-1 when a statement failed).
    int run()
    {
        int rows = 0;
        for (const Run &r : m_runs) {
            for (const Value &v : r.values)
                bind(r.statement, v);
            const int columns = sqlite3_column_count(r.statement);
            int rc;
            while ((rc = sqlite3_step(r.statement)) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c)
                    readCell(r.statement, c);
                rows += r.counted ? 1 : 0;
            }
            sqlite3_reset(r.statement);
            sqlite3_clear_bindings(r.statement);
            if (rc != SQLITE_DONE)
                return -1;
        }
        return rows;
    }

private:
    struct Run
    {
        sqlite3_stmt *statement = nullptr;
        std::vector<Value> values;
        bool counted = false;
    };

    static void bind(sqlite3_stmt *st, const Value &v)
    {
        switch (v.type) {
        case SQLITE_INTEGER:
            sqlite3_bind_int64(st, v.index, v.integer);
            break;
        case SQLITE_FLOAT:
            sqlite3_bind_double(st, v.index, v.real);
            break;
        case SQLITE_TEXT:
            sqlite3_bind_text(st, v.index, v.bytes.data(), int(v.bytes.size()), SQLITE_STATIC);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob(st, v.index, v.bytes.data(), int(v.bytes.size()), SQLITE_STATIC);
            break;
        default:
            sqlite3_bind_null(st, v.index);
        }
    }

    std::map<std::string, sqlite3_stmt *> m_prepared;
    std::vector<Run> m_runs;
    bool m_ok = false;
};

} // namespace StatementTrace
