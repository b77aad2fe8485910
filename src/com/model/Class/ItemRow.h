#pragma once

#include <QMetaType>
#include <QVariant>
#include <QVariantMap>
#include <memory>

// One item row of a note, shared by every list, card and pop-up that shows
// it: a quick text typed into, a picture whose file name a tile rewrites, a
// to-do list whose items a pop-up ticks are seen changed by all holders,
// where a QVariantMap would be copied at the first write.
//
// Readers that only want the columns keep calling QVariant::toMap() on the
// row (a converter is registered); writers take the handle with of().
class ItemRow
{
public:
    ItemRow() = default;
    explicit ItemRow(QVariantMap columns);

    // The row a variant holds; a plain map becomes a new row of its own.
    static ItemRow of(const QVariant &value);
    static bool holdsRow(const QVariant &value);
    QVariant toVariant() const { return QVariant::fromValue(*this); }

    bool isNull() const { return !m_d; }
    QVariant value(const QString &column) const;
    void setValue(const QString &column, const QVariant &value);
    // The columns themselves, changed in place for every holder.
    QVariantMap &columns();
    const QVariantMap &columns() const;

    // Same record, not merely the same columns.
    bool sameRecord(const ItemRow &other) const { return m_d && m_d == other.m_d; }
    friend bool operator==(const ItemRow &a, const ItemRow &b)
    {
        return a.m_d == b.m_d || (a.m_d && b.m_d && *a.m_d == *b.m_d);
    }

private:
    std::shared_ptr<QVariantMap> m_d;
};

Q_DECLARE_METATYPE(ItemRow)
