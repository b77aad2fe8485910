/*
 * Checks how caret-separated text is split into fields and joined again, and that text typed by a
 * user cannot add fields or list items. A table of replies covers splitting with a minimum field
 * count, and plain tests cover escaping and lists.
 */
#include "caret/CaretCodec.h"

#include <gtest/gtest.h>

namespace {

struct FieldsCase
{
    // Becomes part of the gtest name, so it may hold only letters, digits and underscores and must
    // be unique in the table.
    const char *name;
    QString text;
    qsizetype minFields;
    // No value means fewer than minFields were found, which differs from a list holding one empty
    // string.
    std::optional<QStringList> expected;
};

class CaretFields : public ::testing::TestWithParam<FieldsCase>
{
};

TEST_P(CaretFields, SplitsOrFails)
{
    const FieldsCase &c = GetParam();
    EXPECT_EQ(CaretCodec::fields(c.text, c.minFields), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Replies, CaretFields,
    ::testing::Values(FieldsCase { "exact", "A^b^c", 3, QStringList { "A", "b", "c" } },
        FieldsCase { "more_than_needed", "A^b^c^d", 2, QStringList { "A", "b", "c", "d" } },
        FieldsCase { "too_few", "A^b", 3, std::nullopt },
        FieldsCase { "empty_text_is_one_field", "", 1, QStringList { "" } },
        FieldsCase { "empty_text_short", "", 2, std::nullopt },
        FieldsCase { "empty_fields_kept", "A^^", 3, QStringList { "A", "", "" } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CaretCodec, UserTextNeverSplitsAField)
{
    const QString typed = QStringLiteral("up^down; left");
    const QString line = CaretCodec::join({ "VERB", CaretCodec::userField(typed), "x" });
    const auto parts = CaretCodec::fields(line, 3);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->size(), 3);
    // The typed caret comes back as the look-alike U+02C6, while the semicolon is left alone in a
    // plain field.
    EXPECT_EQ(parts->at(1), QStringLiteral("up\u02C6down; left"));
}

TEST(CaretCodec, UserListItemsNeverSplitTheList)
{
    const QStringList names { CaretCodec::userListItem("Ann; Bob"),
        CaretCodec::userListItem("C^D") };
    const QString field = CaretCodec::joinList(names);
    EXPECT_EQ(CaretCodec::splitList(field).size(), 2);
    EXPECT_EQ(CaretCodec::splitList(field).at(1), QStringLiteral("C\u02C6D"));
    EXPECT_EQ(CaretCodec::split(field).size(), 1);
}

TEST(CaretCodec, EmptyListFieldHasNoItems)
{
    // Unlike fields(), where empty text counts as one field.
    EXPECT_TRUE(CaretCodec::splitList("").isEmpty());
    EXPECT_EQ(CaretCodec::splitList("1,2,3", CaretCodec::IdListSeparator),
        (QStringList { "1", "2", "3" }));
}

} // namespace
