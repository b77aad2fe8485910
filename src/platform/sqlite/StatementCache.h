#pragma once

#include "sqlite/SqliteStatement.h"

#include <QHash>
#include <QString>
#include <list>
#include <unordered_map>
#include <utility>

// Prepared statements kept by SQL text, the most recently used first. When
// full, taking in another statement finalises the one used longest ago, so
// the texts a screen issues over and over stay prepared however many one-off
// texts pass through. One thread only (the connection's worker).
class StatementCache
{
public:
    explicit StatementCache(size_t capacity)
        : m_capacity(capacity)
    {
    }
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The cached statement for the text, now the most recent; null when none.
    SqliteStatement *find(const QString &sql);
    // Keeps the statement as the most recent, dropping the least recent one
    // when the cache is full.
    SqliteStatement &insert(const QString &sql, SqliteStatement &&statement);
    // Finalises every statement (before the connection closes).
    void clear();
    size_t size() const { return m_order.size(); }

private:
    struct TextHash
    {
        size_t operator()(const QString &text) const noexcept { return qHash(text); }
    };
    using Entry = std::pair<QString, SqliteStatement>;

    size_t m_capacity;
    std::list<Entry> m_order; // most recent first
    std::unordered_map<QString, std::list<Entry>::iterator, TextHash> m_index;
};
