/*
 * Checks one predicate, isPlainFileName, against a table of names with the verdict expected for
 * each: first the rule with its defaults, then calls that bring their own length limit and refused
 * characters.
 */
#include "storage/PlainFileName.h"

#include <gtest/gtest.h>

namespace {

// The one name rule every place that takes a file name from outside uses.
TEST(PlainFileName, OneRuleForEveryNameFromOutside)
{
    const struct
    {
        const char *name;
        QString fileName;
        bool plain;
    } cases[] {
        { "plain", "IMG_20260101_101010.jpg", true },
        { "spaces and letters", QString::fromUtf8("Café menu 2.pdf"), true },
        { "a single dot inside", "a.b.c", true },
        { "longest", QString(MaxPlainFileName, QLatin1Char('a')), true },
        { "too long", QString(MaxPlainFileName + 1, QLatin1Char('a')), false },
        { "empty", "", false },
        { "dot", ".", false },
        { "dot dot", "..", false },
        { "parent", "../victim.jpg", false },
        { "double dot inside", "a..b", false },
        { "sub folder", "sub/victim.jpg", false },
        { "backslash", "sub\\victim.jpg", false },
        { "absolute", "/tmp/victim.jpg", false },
        { "nul inside", QString::fromUtf16(u"plain.jpg\0x", 11), false },
        { "newline", "plain\n.jpg", false },
        { "delete", "plain\x7f.jpg", false },
        { "C1 control", QString::fromUtf16(u"plain\u0085.jpg"), false },
        { "C1 control at the end", QString::fromUtf16(u"plain.jpg\u009f"), false },
    };
    // A failing row is reported by its label and the loop goes on, so one run shows the verdict on
    // every row.
    for (const auto &c : cases)
        EXPECT_EQ(isPlainFileName(c.fileName), c.plain) << c.name;
    // A caller's own refused characters and shorter limit.
    EXPECT_FALSE(isPlainFileName("a^b", 200, u"^"));
    EXPECT_FALSE(isPlainFileName("c:b", 255, u":"));
    // 201 letters with no refused character among them, one past the limit of 200, so the length
    // alone has to fail it.
    EXPECT_FALSE(isPlainFileName(QString(201, QLatin1Char('a')), 200, u"^"));
}

} // namespace
