/*
 * Keeps a row's columns in one map that copies of a handle share, so a write through one copy
 * shows in the others. A null handle reads as empty and gets its map at the first mutable access.
 */
#include "com/model/Class/ItemRow.h"

namespace {

const bool kConverterRegistered = [] {
    return QMetaType::registerConverter<ItemRow, QVariantMap>(
        [](const ItemRow &row) { return row.columns(); });
}();

const QVariantMap &emptyColumns()
{
    static const QVariantMap empty;
    return empty;
}

} // namespace

ItemRow::ItemRow(QVariantMap columns)
    : m_d(std::make_shared<QVariantMap>(std::move(columns)))
{
    Q_UNUSED(kConverterRegistered);
}

ItemRow ItemRow::of(const QVariant &value)
{
    if (holdsRow(value))
        return value.value<ItemRow>();
    // A value that converts to no map gives an empty one, so the result is a new row without
    // columns, yet not null.
    return ItemRow(value.toMap());
}

bool ItemRow::holdsRow(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<ItemRow>();
}

QVariant ItemRow::value(const QString &column) const
{
    return m_d ? m_d->value(column) : QVariant();
}

void ItemRow::setValue(const QString &column, const QVariant &value)
{
    if (!m_d)
        m_d = std::make_shared<QVariantMap>();
    m_d->insert(column, value);
}

QVariantMap &ItemRow::columns()
{
    if (!m_d)
        m_d = std::make_shared<QVariantMap>();
    return *m_d;
}

const QVariantMap &ItemRow::columns() const
{
    return m_d ? *m_d : emptyColumns();
}
