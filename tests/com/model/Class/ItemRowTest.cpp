/*
 * Pins down when ItemRow objects share one record and when they have their own. Rows wrapped in a
 * QVariant share it across copies of the list, while plain maps and empty variants become separate
 * rows.
 */
#include "com/model/Class/ItemRow.h"

#include <QVariantList>
#include <gtest/gtest.h>

TEST(ItemRowTest, WritesThroughOneHolderAreSeenByEveryHolder)
{
    const QVariantList list {
        ItemRow(QVariantMap { { "AttachmentTitle", "Add Quick Text" } }).toVariant()
    };
    const QVariantList copyOfList = list; // as a second screen's list would hold it
    // Taken from the copy, yet the original list must show both kinds of write, the one by
    // setValue() and the one through the reference from columns().
    ItemRow card = ItemRow::of(copyOfList.first());
    card.setValue("AttachmentTitle", "Buy milk");
    card.columns()["FileName"] = "th_a.jpg";

    EXPECT_EQ(list.first().toMap().value("AttachmentTitle").toString(), "Buy milk");
    EXPECT_EQ(ItemRow::of(list.first()).value("FileName").toString(), "th_a.jpg");
    EXPECT_TRUE(ItemRow::of(list.first()).sameRecord(card));
}

TEST(ItemRowTest, PlainMapsAndEmptyVariantsBecomeRowsOfTheirOwn)
{
    const QVariant plain = QVariantMap { { "AttachmentType", "VOICE" } };
    ItemRow row = ItemRow::of(plain);
    row.setValue("AttachmentType", "FILE");
    EXPECT_EQ(plain.toMap().value("AttachmentType").toString(), "VOICE");
    EXPECT_FALSE(ItemRow::holdsRow(plain));
    EXPECT_TRUE(ItemRow::holdsRow(row.toVariant()));

    EXPECT_TRUE(ItemRow::of(QVariant()).columns().isEmpty());
    // Two default rows are both empty but still two records.
    EXPECT_FALSE(ItemRow().sameRecord(ItemRow()));
    // Equal columns compare equal; only the record itself is the same one.
    const ItemRow a(QVariantMap { { "k", 1 } });
    const ItemRow b(QVariantMap { { "k", 1 } });
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.sameRecord(b));
    EXPECT_EQ(a.toVariant(), b.toVariant());
}
