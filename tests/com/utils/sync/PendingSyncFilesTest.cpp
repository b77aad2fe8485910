/*
 * Checks the stored list of files still to be sent or fetched, through its static functions and
 * the file at PendingSyncFiles::path(). One test adds, filters and removes entries; the other puts
 * unreadable content into the file and expects an empty list that can be written anew. There is no
 * object to keep: state passes from call to call through the list itself.
 */
#include "com/utils/sync/PendingSyncFiles.h"

#include "support/TempAppDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using Entry = PendingSyncFiles::Entry;
using Direction = PendingSyncFiles::Direction;

TEST(PendingSyncFilesTest, EntriesOutliveTheCallAndComeBackByDirectionAndKind)
{
    TempAppDir home;
    const Entry up1 { Direction::Up, QStringLiteral("PICTURE"), QStringLiteral("th_a.jpg") };
    const Entry up2 { Direction::Up, QStringLiteral("VIDEO"), QStringLiteral("b.mp4") };
    // Same kind and file name as up1, so the direction alone tells the two apart; removing up1
    // must leave this one.
    const Entry down { Direction::Down, QStringLiteral("PICTURE"), QStringLiteral("th_a.jpg") };
    PendingSyncFiles::add(up1);
    PendingSyncFiles::add(up2);
    PendingSyncFiles::add(down);
    PendingSyncFiles::add(up1); // listed already

    EXPECT_TRUE(QFile::exists(PendingSyncFiles::path()));
    // Four calls of add() but three entries, as the repeated up1 is not listed twice.
    EXPECT_EQ(PendingSyncFiles::count(), 3);
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Up), (QList<Entry> { up1, up2 }));
    EXPECT_EQ(
        PendingSyncFiles::entries(Direction::Up, QStringLiteral("VIDEO")), QList<Entry> { up2 });
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Down), QList<Entry> { down });

    PendingSyncFiles::remove(up1);
    PendingSyncFiles::remove(up1); // gone already: nothing
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Up), QList<Entry> { up2 });
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Down), QList<Entry> { down });

    PendingSyncFiles::clear();
    EXPECT_EQ(PendingSyncFiles::count(), 0);
}

TEST(PendingSyncFilesTest, AListThatCannotBeReadCountsAsEmpty)
{
    TempAppDir home;
    // The last two are valid JSON of the right shape with one bad field each: an unknown direction
    // and an empty kind. Such an entry is not counted.
    const QList<QByteArray> unreadable {
        "not json at all",
        "[1, 2, 3]",
        R"({"entries": [{"direction": "sideways", "kind": "VOICE", "fileName": "a.m4a"}]})",
        R"({"entries": [{"direction": "up", "kind": "", "fileName": "a.m4a"}]})",
    };
    for (const QByteArray &text : unreadable) {
        QFile file(PendingSyncFiles::path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        EXPECT_EQ(PendingSyncFiles::count(), 0) << text.toStdString();
    }
    // Adding writes a sound list in its place.
    const Entry e { Direction::Down, QStringLiteral("VOICE"), QStringLiteral("a.m4a") };
    PendingSyncFiles::add(e);
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Down), QList<Entry> { e });
}

} // namespace
