/*
 * Builds and takes apart separated text by plain search for the separator, so user text has to
 * pass userField() or userListItem() before it is joined.
 */
#include "caret/CaretCodec.h"

namespace CaretCodec {

QString join(const QStringList &fields)
{
    return fields.join(FieldSeparator);
}

QStringList split(const QString &text)
{
    return text.split(FieldSeparator);
}

std::optional<QStringList> fields(const QString &text, qsizetype minFields)
{
    QStringList parts = split(text);
    // Empty fields count: "a^^" has three.
    if (parts.size() < minFields)
        return std::nullopt;
    return parts;
}

QString userField(const QString &text)
{
    QString out = text;
    out.replace(FieldSeparator, CaretLookAlike);
    return out;
}

QString userListItem(const QString &text)
{
    QString out = userField(text);
    out.replace(ListSeparator, SemicolonLookAlike);
    return out;
}

QString joinList(const QStringList &items)
{
    return items.join(ListSeparator);
}

QStringList splitList(const QString &field, QChar separator)
{
    // Splitting an empty string would give one empty item instead of no items.
    if (field.isEmpty())
        return {};
    return field.split(separator);
}

} // namespace CaretCodec
