/*
 * Checks the list of files still to be uploaded or downloaded, both through the class and by
 * reading or writing its JSON file directly. An entry is identified by direction, kind and file
 * name together. The file is the authority: whatever the class keeps in memory has to agree with
 * it on the next call. Each test creates its own TempAppDir before touching the list and counts on
 * starting with none.
 */
#include "com/utils/sync/PendingSyncFiles.h"

#include "support/TempAppDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using Entry = PendingSyncFiles::Entry;
using Direction = PendingSyncFiles::Direction;

// A failed ASSERT leaves only this helper, not the test that called it. The file is closed on
// return, so the text is on disk before the class reads it.
void writeList(const QByteArray &text)
{
    QFile file(PendingSyncFiles::path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The list as the file holds it, read without the class.
QList<Entry> readFile()
{
    // A missing file and text that is not JSON both give an empty list. This reader is looser than
    // the class: any direction other than "up" counts as down, so it suits only lists known to be
    // well formed.
    QFile file(PendingSyncFiles::path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Entry> out;
    const QJsonArray array = QJsonDocument::fromJson(file.readAll()).object()["entries"].toArray();
    for (const QJsonValue &v : array) {
        const QJsonObject o = v.toObject();
        out.append({ o["direction"].toString() == "up" ? Direction::Up : Direction::Down,
            o["kind"].toString(), o["fileName"].toString() });
    }
    return out;
}

TEST(PendingSyncFilesTest, EntriesOutliveTheCallAndComeBackByDirectionAndKind)
{
    TempAppDir home;
    // This entry and the download below differ in direction alone, so each must survive what is
    // done to the other.
    const Entry up1 { Direction::Up, QStringLiteral("PICTURE"), QStringLiteral("th_a.jpg") };
    const Entry up2 { Direction::Up, QStringLiteral("VIDEO"), QStringLiteral("b.mp4") };
    const Entry down { Direction::Down, QStringLiteral("PICTURE"), QStringLiteral("th_a.jpg") };
    PendingSyncFiles::add(up1);
    PendingSyncFiles::add(up2);
    PendingSyncFiles::add(down);
    PendingSyncFiles::add(up1); // listed already

    EXPECT_TRUE(QFile::exists(PendingSyncFiles::path()));
    // Four calls to add, three entries: the repeated one is not listed twice.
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

TEST(PendingSyncFilesTest, ManyLeaveInOneWriteAndTheRestKeepTheirOrder)
{
    TempAppDir home;
    QList<Entry> listed;
    for (int i = 0; i < 6; ++i)
        listed.append(
            { Direction::Down, QStringLiteral("VOICE"), QStringLiteral("v%1.m4a").arg(i) });
    ASSERT_TRUE(PendingSyncFiles::add(listed));
    // Same kind and name as the second listed entry, but the other direction, so it matches
    // nothing.
    const Entry never { Direction::Up, QStringLiteral("VOICE"), QStringLiteral("v1.m4a") };
    const int writes = PendingSyncFiles::writes();

    // The request is out of order, names one entry twice and includes one that is not listed.
    // Still it succeeds, in a single write.
    EXPECT_TRUE(PendingSyncFiles::remove(QList<Entry> { listed[4], never, listed[1], listed[4] }));
    EXPECT_EQ(PendingSyncFiles::writes() - writes, 1);
    // Six entries less two leaves four, in their old order and not in that of the request.
    const QList<Entry> rest { listed[0], listed[2], listed[3], listed[5] };
    EXPECT_EQ(readFile(), rest);
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Down), rest);

    // Removing what is not there counts as success, because the list already is as asked.
    EXPECT_TRUE(PendingSyncFiles::remove(QList<Entry> { never }));
    EXPECT_EQ(PendingSyncFiles::writes() - writes, 1) << "nothing listed left: no write";
    EXPECT_TRUE(PendingSyncFiles::remove(rest));
    EXPECT_EQ(PendingSyncFiles::count(), 0);
    // Taking out the last entry removes the file itself instead of leaving an empty list behind.
    EXPECT_FALSE(QFile::exists(PendingSyncFiles::path()));
}

TEST(PendingSyncFilesTest, AListThatCannotBeReadCountsAsEmpty)
{
    TempAppDir home;
    // Four ways to be unusable: not JSON, JSON of the wrong shape, an unknown direction, and an
    // empty kind.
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
        // Closing writes out the buffered text; without it the class could read an empty file and
        // the check would prove nothing.
        file.close();
        EXPECT_EQ(PendingSyncFiles::count(), 0) << text.toStdString();
    }
    // Adding writes a sound list in its place.
    const Entry e { Direction::Down, QStringLiteral("VOICE"), QStringLiteral("a.m4a") };
    PendingSyncFiles::add(e);
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Down), QList<Entry> { e });
}

// A list an earlier version wrote (any spacing, any key order) reads, and
// the list written after a change reads as the same kind of JSON.
TEST(PendingSyncFilesTest, AListWrittenBeforeStillReads)
{
    TempAppDir home;
    writeList(R"({
    "entries": [
        { "kind": "PICTURE", "fileName": "th_a.jpg", "direction": "up" },
        { "direction": "down", "fileName": "b.m4a", "kind": "VOICE" }
    ]
})");
    const Entry up { Direction::Up, "PICTURE", "th_a.jpg" };
    const Entry down { Direction::Down, "VOICE", "b.m4a" };
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Up), QList<Entry> { up });
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Down), QList<Entry> { down });

    const Entry added { Direction::Down, "FILE", "c.pdf" };
    PendingSyncFiles::add(added);
    // The entries already there keep their places and the new one goes to the end.
    EXPECT_EQ(readFile(), (QList<Entry> { up, down, added }));
}

// File names travel through the JSON text as they are, whatever they hold.
TEST(PendingSyncFilesTest, EveryNameComesBackFromTheFileAsGiven)
{
    TempAppDir home;
    const QStringList names {
        R"(quote"d.jpg)",
        R"(back\slash.pdf)",
        "tab\there.m4a",
        "line\nbreak.aac",
        QString(QChar(0x01)) + "control.txt",
        QString::fromUtf8("ünïcødé 写真.jpg"),
        QString::fromUtf8("smile 😀.png"),
        R"(slash/and\u0041.mp4)",
    };
    QList<Entry> entries;
    for (const QString &name : names)
        entries.append({ Direction::Down, "FILE", name });
    ASSERT_TRUE(PendingSyncFiles::add(entries));
    // The first check reads with Qt's JSON parser, which proves that the text is valid JSON. The
    // second proves that the class undoes its own escapes.
    EXPECT_EQ(readFile(), entries);
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Down), entries);
}

// The list kept between calls is the file's: a file changed or removed
// behind the class is what the next call sees.
TEST(PendingSyncFilesTest, AListChangedBehindItIsReadAgain)
{
    TempAppDir home;
    PendingSyncFiles::add({ Direction::Up, "PICTURE", "th_a.jpg" });
    // Besides checking the setup, this call makes the class read the list, so that it has
    // something outdated to hold when the file changes.
    ASSERT_EQ(PendingSyncFiles::count(), 1);
    writeList(R"({"entries": [{"direction": "down", "kind": "VOICE", "fileName": "v.m4a"},
                              {"direction": "down", "kind": "FILE", "fileName": "f.pdf"}]})");
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Down),
        (QList<Entry> {
            { Direction::Down, "VOICE", "v.m4a" }, { Direction::Down, "FILE", "f.pdf" } }));
    // The old upload entry must not be merged with the new content.
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Up), QList<Entry> {});
    ASSERT_TRUE(QFile::remove(PendingSyncFiles::path()));
    EXPECT_EQ(PendingSyncFiles::count(), 0);
}

// The merge lists its files from the database worker while the screen may
// read the list: calls from several threads at once lose nothing.
TEST(PendingSyncFilesTest, CallsFromSeveralThreadsAtOnceLoseNothing)
{
    TempAppDir home;
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop changes it while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                const QString name = QString("t%1-%2.jpg").arg(t).arg(i);
                PendingSyncFiles::add({ Direction::Down, "PICTURE", name });
                // Uses the overload for lists, so both ways of adding compete with each other.
                PendingSyncFiles::add(QList<Entry> { { Direction::Up, "THUMB", name } });
                PendingSyncFiles::count();
            }
            // Each thread removes only entries it added itself and has finished adding, so the
            // result does not depend on how the threads interleave.
            for (int i = 0; i < kEach; i += 2)
                PendingSyncFiles::remove(
                    { Direction::Up, "THUMB", QString("t%1-%2.jpg").arg(t).arg(i) });
        });
    }
    // All threads must have ended before the counting, and destroying one that is not joined would
    // end the program.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Down).size(), kThreads * kEach);
    // Each thread removes the 25 even numbers of its 50, so 100 of the 200 uploads remain. With
    // the 200 downloads the file holds 300, which is 4 * 50 * 3 / 2.
    EXPECT_EQ(PendingSyncFiles::entries(Direction::Up).size(), kThreads * kEach / 2);
    EXPECT_EQ(readFile().size(), kThreads * kEach * 3 / 2);
}

} // namespace
