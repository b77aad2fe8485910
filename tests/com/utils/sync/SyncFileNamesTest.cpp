/*
 * Checks the two guards on file names used in a sync: a table of names goes through isPlainName,
 * then inside joins names to a folder and must give back either a cleaned path or an empty string
 * as its refusal.
 */
#include "com/utils/sync/SyncFileNames.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// One row of the table; label is printed on failure, since names such as the empty one or the one
// with a NUL would not show.
struct NameCase
{
    const char *label;
    QString name;
    bool plain;
};

TEST(SyncFileNamesTest, PlainNamesOnly)
{
    // Two dots in a row are refused even within a name (a..b), and length counts encoded bytes,
    // with 255 the longest allowed.
    const QList<NameCase> cases {
        { "ordinary", QStringLiteral("PICTURE_2024-01-02_10-11-12.jpg"), true },
        { "thumbnail", QStringLiteral("th_a.jpg"), true },
        { "unicode", QStringLiteral("n\u00f6te \u6587.pdf"), true },
        { "empty", QString(), false },
        { "dot", QStringLiteral("."), false },
        { "dot dot", QStringLiteral(".."), false },
        { "climbs", QStringLiteral("../x"), false },
        { "dots inside", QStringLiteral("a..b"), false },
        { "slash", QStringLiteral("a/b"), false },
        { "absolute", QStringLiteral("/etc/passwd"), false },
        { "backslash", QStringLiteral("a\\b"), false },
        { "newline", QStringLiteral("a\nb"), false },
        { "nul", QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), false },
        { "255 bytes", QString(255, u'a'), true },
        { "256 bytes", QString(256, u'a'), false },
        // 128 two-byte letters: 128 characters but 256 bytes.
        { "256 bytes in fewer letters", QString(128, QChar(0x00e9)), false },
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(SyncFileNames::isPlainName(c.name), c.plain) << c.label;
}

TEST(SyncFileNamesTest, InsideGivesAPathDirectlyInTheFolder)
{
    // The folder is untidy on purpose: "/media/./sub/.." reduces to "/media", so the result must
    // be normalised.
    const QString folder = QDir::tempPath() + QStringLiteral("/media/./sub/..");
    const QString clean = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/media"));
    EXPECT_EQ(
        SyncFileNames::inside(folder, QStringLiteral("a.jpg")), clean + QStringLiteral("/a.jpg"));
    // Joined unchecked, "x/../../a" would land beside the folder, not in it.
    for (const QString &bad : { QStringLiteral("../a.jpg"), QStringLiteral("x/../../a"),
             QStringLiteral(".."), QString() })
        EXPECT_TRUE(SyncFileNames::inside(folder, bad).isEmpty()) << bad.toStdString();
    EXPECT_TRUE(SyncFileNames::inside(QString(), QStringLiteral("a.jpg")).isEmpty());
}

} // namespace
