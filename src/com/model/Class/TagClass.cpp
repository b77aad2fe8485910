/*
 * Packs tags into an untyped list and reads them back, testing the exact type each entry holds.
 * Entries of other types are dropped without an error, so the result can be shorter than the
 * input.
 */
#include "com/model/Class/TagClass.h"

#include <QVariantMap>

QVariantList TagClass::toVariantList(const QList<TagClass> &tags)
{
    QVariantList list;
    list.reserve(tags.size());
    for (const TagClass &tag : tags)
        list.append(QVariant::fromValue(tag));
    return list;
}

QList<TagClass> TagClass::fromVariantList(const QVariantList &list)
{
    QList<TagClass> tags;
    for (const QVariant &item : list) {
        if (item.metaType() == QMetaType::fromType<TagClass>()) {
            tags.append(item.value<TagClass>());
        } else if (item.metaType() == QMetaType::fromType<QVariantMap>()) {
            const QVariantMap row = item.toMap();
            // Only the name is required; a row without "ContextualTrait" still counts and gets
            // trait 0.
            if (!row.contains(QStringLiteral("TagName")))
                continue;
            TagClass tag;
            tag.TagDescription = row.value(QStringLiteral("TagName")).toString();
            tag.ContextualTrait = row.value(QStringLiteral("ContextualTrait")).toInt();
            tags.append(tag);
        }
    }
    return tags;
}
