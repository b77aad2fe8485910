#include "sqlite/StatementCache.h"

SqliteStatement *StatementCache::find(const QString &sql)
{
    // A caller that keeps its text runs the same characters again and again:
    // a text that is the most recent one's own characters (shared, so never
    // changed in place) is that statement, without hashing the whole text.
    if (!m_order.empty()) {
        const QString &recent = m_order.front().first;
        if (recent.constData() == sql.constData() && recent.size() == sql.size())
            return &m_order.front().second;
    }
    const auto it = m_index.find(sql);
    if (it == m_index.end())
        return nullptr;
    m_order.splice(m_order.begin(), m_order, it->second);
    return &it->second->second;
}

SqliteStatement &StatementCache::insert(const QString &sql, SqliteStatement &&statement)
{
    if (const auto it = m_index.find(sql); it != m_index.end()) {
        it->second->second = std::move(statement);
        m_order.splice(m_order.begin(), m_order, it->second);
        return it->second->second;
    }
    if (m_capacity > 0 && m_order.size() >= m_capacity) {
        // Index first: the key is read from the node that pop_back() destroys.
        m_index.erase(m_order.back().first);
        m_order.pop_back();
    }
    m_order.emplace_front(sql, std::move(statement));
    m_index.emplace(sql, m_order.begin());
    return m_order.front().second;
}

void StatementCache::clear()
{
    m_index.clear();
    m_order.clear();
}
