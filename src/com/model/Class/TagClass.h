#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>

// One tag to link to a saved item.
class TagClass
{
public:
    // Kind of a word taken automatically from a title or a text.
    static constexpr int EXTRACTED_TRAIT = 3;

    QString TagDescription; // stored lower-cased
    int ContextualTrait = 0;

    // Lists that travel in untyped payloads (OptionDataClass::acTags) hold
    // either TagClass entries or tag rows; these convert both ways. A row
    // counts as a tag by its "TagName" and "ContextualTrait" columns.
    static QVariantList toVariantList(const QList<TagClass> &tags);
    static QList<TagClass> fromVariantList(const QVariantList &list);
};

Q_DECLARE_METATYPE(TagClass)
