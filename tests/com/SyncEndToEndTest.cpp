// Two phones of one user syncing through Dropbox: each an app process of its
// own (own HOME and XDG folders) driving the Sync pop-up, one loopback
// Dropbox stand-in in the test process. The first phone links in the
// browser and uploads everything; the second links, merges the first one's
// notes and fetches their files; edits and a deletion then travel both ways
// and stay.

#include "DropboxStandIn.h"
#include "sqlite/SqliteConnection.h"
#include "support/SyncCompare.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int kWaitMs = 150000;
const QString kKey = QStringLiteral("e2estandinkey01");
const QString kSecret = QStringLiteral("e2estandinsec01");

// One phone: the child process and the paths it reported.
class Phone
{
public:
    explicit Phone(const QString &name)
        : m_name(name)
    {
    }
    ~Phone()
    {
        if (m_process.state() == QProcess::Running) {
            call({ { "do", "quit" } }, 10000);
            if (!m_process.waitForFinished(5000))
                m_process.kill();
        }
    }

    bool launch(const QString &folder, const QString &dropbox)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QDir(QCoreApplication::applicationDirPath()).filePath("tovra_sync_device"),
            { folder, dropbox, kKey, kSecret });
        if (!m_process.waitForStarted(10000))
            return false;
        const QJsonObject started = call({ { "do", "start" } });
        db = started.value("db").toString();
        media = started.value("media").toString();
        thumbs = started.value("thumbs").toString();
        return started.value("ok").toBool();
    }

    // One command and its answer; the test process keeps serving the
    // stand-in meanwhile.
    QJsonObject call(const QJsonObject &command, int timeoutMs = kWaitMs)
    {
        m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        QJsonObject reply;
        const bool answered = QTest::qWaitFor(
            [&] {
                while (m_process.canReadLine()) {
                    const QByteArray line = m_process.readLine();
                    if (line.startsWith("@ ")) {
                        reply = QJsonDocument::fromJson(line.mid(2)).object();
                        return true;
                    }
                }
                return m_process.state() != QProcess::Running;
            },
            timeoutMs);
        if (!answered || reply.isEmpty())
            ADD_FAILURE() << m_name.toStdString() << ": no answer to "
                          << command.value("do").toString().toStdString();
        return reply;
    }

    QString id(const QJsonObject &command)
    {
        const QJsonObject reply = call(command);
        EXPECT_TRUE(reply.value("ok").toBool())
            << m_name.toStdString() << " " << command.value("do").toString().toStdString();
        return reply.value("id").toString();
    }

    QString config(const QString &key) const
    {
        const auto rows = SyncCompare::rowsOf(db,
            QStringLiteral("SELECT Value FROM Config WHERE Key = ? ORDER BY ConfigRowID DESC"),
            { key });
        return rows.isEmpty() ? QString() : rows.first().value("Value").toString();
    }

    QVariantMap row(const QString &table, const QString &key, const QString &id) const
    {
        const auto rows = SyncCompare::rowsOf(
            db, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(table, key), { id });
        return rows.isEmpty() ? QVariantMap() : rows.first();
    }

    QString db, media, thumbs;

private:
    QString m_name;
    QProcess m_process;
};

QStringList words(const QJsonObject &outcome)
{
    QStringList out;
    for (const QJsonValue &v : outcome.value("words").toArray())
        out << v.toString();
    return out;
}

std::string describe(const QJsonObject &outcome)
{
    return QJsonDocument(outcome).toJson(QJsonDocument::Indented).toStdString();
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Deterministic contents of a given size: what a camera or recorder left.
QByteArray contents(char seed, int size)
{
    QByteArray out(size, '\0');
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        out[i] = char(x >> 24);
    }
    return out;
}

QStringList toasts(const QJsonObject &reply)
{
    QStringList out;
    for (const QJsonValue &v : reply.value("toasts").toArray())
        out << v.toString();
    return out;
}

const QString kOnePending = QStringLiteral(
    "Sync completed, 1 file(s) still to be synced...\nThey go with the next sync.");
const QString kAllSynced = QStringLiteral("Sync completed successfully...");

const QStringList kFirstRun { "FOLDER_STRUCTURE_CREATED", "ITEMS_UPLOADED", "MARKED_AS_SYNCED",
    "DB_UPLOADED" };
const QStringList kMergingRun { "FOLDER_STRUCTURE_CREATED", "ITEMS_UPLOADED",
    "DB_DOWNLOADED_AND_SYNCED", "ITEM_DOWNLOADED", "MARKED_AS_SYNCED", "DB_UPLOADED" };

class SyncEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        standIn = std::make_unique<DropboxStandIn>(root.filePath("dropbox"), kKey, kSecret);
        ASSERT_TRUE(standIn->start()) << standIn->errorText().toStdString();
    }

    // The stand-in's requests of one kind ("/1/oauth/access_token").
    int requestsTo(const QString &path) const
    {
        int n = 0;
        for (const auto &r : standIn->requests())
            n += r.path.startsWith(path) ? 1 : 0;
        return n;
    }

    // The latest stored copy of an app-folder file ("Picture/Thumb/th_a.jpg").
    QByteArray cloudFile(const QString &path) const
    {
        return bytesOf(QDir(standIn->folder()).filePath(QStringLiteral("apps/1/") + path));
    }

    std::unique_ptr<Phone> phone(const QString &name)
    {
        auto p = std::make_unique<Phone>(name);
        EXPECT_TRUE(p->launch(root.filePath(name), standIn->baseUrl())) << name.toStdString();
        return p;
    }

    QTemporaryDir root;
    std::unique_ptr<DropboxStandIn> standIn;
};

// Device 1 links with the browser's approval; coming back twice asks for the
// access token once; the first run finds no copy, sends every file and the
// database, and keeps the copy's revision as "DBRev".
TEST_F(SyncEndToEndTest, FirstDeviceLinksOnceAndSendsEverything)
{
    auto a = phone("phoneA");
    const QString note = a->id({ { "do", "note" }, { "title", "Garden" } });
    const QByteArray picture = contents('p', 40000);
    const QByteArray thumb = contents('t', 3000);
    const QByteArray voice = contents('v', 12000);
    a->id({ { "do", "attach" }, { "note", note }, { "kind", "PICTURE" }, { "base", "garden_1" },
        { "bytes", QString::fromLatin1(picture.toBase64()) },
        { "thumb", QString::fromLatin1(thumb.toBase64()) } });
    a->id({ { "do", "attach" }, { "note", note }, { "kind", "VOICE" }, { "base", "memo_1" },
        { "bytes", QString::fromLatin1(voice.toBase64()) } });

    const QJsonObject linked = a->call({ { "do", "link" }, { "returns", 2 } });
    ASSERT_TRUE(linked.value("completed").toBool()) << describe(linked);
    EXPECT_EQ(linked.value("pagesOpened").toInt(), 1);
    EXPECT_EQ(requestsTo("/1/oauth/access_token"), 1);
    EXPECT_EQ(words(linked), kFirstRun);
    EXPECT_EQ(linked.value("errors").toArray().size(), 0) << describe(linked);
    EXPECT_EQ(toasts(linked), QStringList { kAllSynced });

    EXPECT_EQ(cloudFile("Picture/Thumb/th_garden_1.jpg"), thumb);
    EXPECT_EQ(cloudFile("Picture/garden_1.jpg"), picture);
    EXPECT_EQ(cloudFile("Audio/memo_1.m4a"), voice);
    EXPECT_FALSE(cloudFile("File/info001").isEmpty());
    EXPECT_FALSE(a->config("DBRev").isEmpty());
    EXPECT_FALSE(a->config("LastSyncedOn").isEmpty());
    EXPECT_EQ(a->row("Notes", "UNoteID", note).value("isSynced").toInt(), 1);

    // A run with nothing new sends no file again and merges nothing.
    const int putsBefore = requestsTo("/1/files_put");
    const QJsonObject again = a->call({ { "do", "sync" } });
    ASSERT_TRUE(again.value("completed").toBool()) << describe(again);
    EXPECT_EQ(words(again), kFirstRun);
    EXPECT_EQ(requestsTo("/1/files_put"), putsBefore + 1) << "only the database copy";
}

// Device 2 links and merges device 1's note and fetches its files byte for
// byte; edits on both sides meet; a note deleted on device 2 is deleted on
// device 1 and stays deleted through later runs on both.
TEST_F(SyncEndToEndTest, SecondDeviceMergesAndDeletionsStay)
{
    auto a = phone("phoneA");
    const QString note = a->id({ { "do", "note" }, { "title", "Trip" } });
    const QByteArray picture = contents('q', 25000);
    const QByteArray thumb = contents('u', 2000);
    const QByteArray voice = contents('w', 9000);
    a->id({ { "do", "attach" }, { "note", note }, { "kind", "PICTURE" }, { "base", "trip_1" },
        { "bytes", QString::fromLatin1(picture.toBase64()) },
        { "thumb", QString::fromLatin1(thumb.toBase64()) } });
    a->id({ { "do", "attach" }, { "note", note }, { "kind", "VOICE" }, { "base", "trip_v" },
        { "bytes", QString::fromLatin1(voice.toBase64()) } });
    const QString kept = a->id({ { "do", "note" }, { "title", "Kept" } });
    ASSERT_TRUE(a->call({ { "do", "link" } }).value("completed").toBool());

    auto b = phone("phoneB");
    const QJsonObject linked = b->call({ { "do", "link" } });
    ASSERT_TRUE(linked.value("completed").toBool()) << describe(linked);
    EXPECT_EQ(words(linked), kMergingRun);
    EXPECT_EQ(b->row("Notes", "UNoteID", note).value("NoteTitle").toString(), "Trip");
    EXPECT_EQ(bytesOf(QDir(b->media).filePath("trip_1.jpg")), picture);
    EXPECT_EQ(bytesOf(QDir(b->thumbs).filePath("th_trip_1.jpg")), thumb);
    EXPECT_EQ(bytesOf(QDir(b->media).filePath("trip_v.m4a")), voice);
    EXPECT_EQ(b->call({ { "do", "pending" } }).value("count").toInt(), 0);

    // Both sides edit; each change reaches the other. A takes B's copy
    // first: an unsynced edit yields to a newer copy it has not merged.
    ASSERT_TRUE(a->call({ { "do", "sync" } }).value("completed").toBool());
    ASSERT_TRUE(a->call({ { "do", "edit" }, { "id", kept }, { "title", "Kept, edited on A" } })
                    .value("ok")
                    .toBool());
    const QString list = b->id({ { "do", "todo" }, { "note", kept }, { "title", "Pack" },
        { "entries", QJsonArray { "Tent", "Rope" } } });
    for (Phone *p : { a.get(), b.get(), a.get() }) {
        const QJsonObject run = p->call({ { "do", "sync" } });
        ASSERT_TRUE(run.value("completed").toBool()) << describe(run);
    }
    EXPECT_EQ(b->row("Notes", "UNoteID", kept).value("NoteTitle").toString(), "Kept, edited on A");
    EXPECT_EQ(a->row("Todo", "UTodoID", list).value("TodoTitle").toString(), "Pack");
    EXPECT_EQ(SyncCompare::rowsOf(a->db,
                  "SELECT ItemTitle FROM ToDoItems WHERE UTodoID = ? "
                  "ORDER BY ItemTitle",
                  { list })
                  .size(),
        2);

    // Device 2 deletes the note, a soft delete while linked, before it has
    // merged A's latest copy: the deletion still wins.
    ASSERT_TRUE(b->call({ { "do", "delete" }, { "id", note } }).value("ok").toBool());
    EXPECT_EQ(b->row("Notes", "UNoteID", note).value("isDeleted").toInt(), 1);
    for (Phone *p : { b.get(), a.get(), b.get(), a.get() }) {
        const QJsonObject run = p->call({ { "do", "sync" } });
        ASSERT_TRUE(run.value("completed").toBool()) << describe(run);
    }
    for (Phone *p : { a.get(), b.get() }) {
        const QVariantMap gone = p->row("Notes", "UNoteID", note);
        EXPECT_TRUE(gone.isEmpty() || gone.value("isDeleted").toInt() == 1)
            << "the deleted note came back";
    }
    EXPECT_EQ(SyncCompare::differingRows(a->db, b->db), QStringList());
    EXPECT_EQ(SyncCompare::attachmentFiles(a->db, a->media, a->thumbs),
        SyncCompare::attachmentFiles(b->db, b->media, b->thumbs));
}

// A file that fails on the way up stays pending: the run completes with the
// count, the next run sends it. One that fails on the way down is fetched by
// the next run, which has nothing to merge.
TEST_F(SyncEndToEndTest, FailedFilesGoWithTheNextRun)
{
    auto a = phone("phoneA");
    ASSERT_TRUE(a->call({ { "do", "link" } }).value("completed").toBool());
    const QString note = a->id({ { "do", "note" }, { "title", "Voice" } });
    const QByteArray voice = contents('x', 7000);
    a->id({ { "do", "attach" }, { "note", note }, { "kind", "VOICE" }, { "base", "late_v" },
        { "bytes", QString::fromLatin1(voice.toBase64()) } });

    standIn->failPath("late_v.m4a");
    const QJsonObject failed = a->call({ { "do", "sync" } });
    ASSERT_TRUE(failed.value("completed").toBool()) << describe(failed);
    EXPECT_EQ(toasts(failed), QStringList { kOnePending }) << describe(failed);
    EXPECT_EQ(a->call({ { "do", "pending" } }).value("count").toInt(), 1);
    EXPECT_TRUE(cloudFile("Audio/late_v.m4a").isEmpty());
    standIn->clearFaults();
    const QJsonObject sent = a->call({ { "do", "sync" } });
    ASSERT_TRUE(sent.value("completed").toBool()) << describe(sent);
    EXPECT_EQ(toasts(sent), QStringList { kAllSynced });
    EXPECT_EQ(cloudFile("Audio/late_v.m4a"), voice);
    EXPECT_EQ(a->call({ { "do", "pending" } }).value("count").toInt(), 0);

    auto b = phone("phoneB");
    standIn->failPath("late_v.m4a");
    const QJsonObject merged = b->call({ { "do", "link" } });
    ASSERT_TRUE(merged.value("completed").toBool()) << describe(merged);
    EXPECT_EQ(toasts(merged), QStringList { kOnePending }) << describe(merged);
    EXPECT_TRUE(bytesOf(QDir(b->media).filePath("late_v.m4a")).isEmpty());
    standIn->clearFaults();
    const QJsonObject fetched = b->call({ { "do", "sync" } });
    ASSERT_TRUE(fetched.value("completed").toBool()) << describe(fetched);
    EXPECT_FALSE(words(fetched).contains("DB_DOWNLOADED_AND_SYNCED")) << describe(fetched);
    EXPECT_EQ(toasts(fetched), QStringList { kAllSynced }) << describe(fetched);
    EXPECT_EQ(bytesOf(QDir(b->media).filePath("late_v.m4a")), voice);
    EXPECT_EQ(b->call({ { "do", "pending" } }).value("count").toInt(), 0);
}

// File names that are no plain base names travel nowhere: device 1 passes
// their files over, device 2 does not take their rows from the copy, and
// nothing is written outside the folders.
TEST_F(SyncEndToEndTest, NamesThatLeaveTheirFolderGoNowhere)
{
    auto a = phone("phoneA");
    const QString note = a->id({ { "do", "note" }, { "title", "Odd names" } });
    ASSERT_TRUE(a->call({ { "do", "link" } }).value("completed").toBool());
    const QStringList names { "../escape.m4a", "sub/inner.m4a", "..\\back.m4a", "ctl\u0001.m4a" };
    {
        SqliteConnection db;
        ASSERT_TRUE(db.open(a->db, SqliteConnection::ReadWrite));
        db.setBusyTimeout(3000);
        int n = 0;
        for (const QString &name : names) {
            ASSERT_TRUE(db.run("INSERT INTO NoteAttachment (UNoteAttachmentID, UNoteID, "
                               "AttachmentType, AttachmentTitle, OriginalFileName, FileName, "
                               "ItemSize, ServerFileID, isSynced, isDeleted, CreatedDateTime, "
                               "LastModifiedDateTime) VALUES (?, ?, 'VOICE', 'odd', ?, ?, 5, 0, "
                               "0, 0, '2026-03-01 10:00:00.000', '2026-03-01 10:00:00.000')",
                { QStringLiteral("odd-%1").arg(++n), note, name, name }));
        }
    }
    // Where the names would lead from the media folder.
    QFile::remove(QDir(a->media).filePath("../escape.m4a"));
    {
        QFile bait(QDir(a->media).filePath("../escape.m4a"));
        ASSERT_TRUE(bait.open(QIODevice::WriteOnly));
        bait.write("bait");
    }
    const QJsonObject sent = a->call({ { "do", "sync" } });
    ASSERT_TRUE(sent.value("completed").toBool()) << describe(sent);
    for (const auto &r : standIn->requests())
        EXPECT_FALSE(
            r.path.contains("escape") || r.path.contains("inner") || r.path.contains("back.m4a"))
            << r.path.toStdString();

    auto b = phone("phoneB");
    const QJsonObject merged = b->call({ { "do", "link" } });
    ASSERT_TRUE(merged.value("completed").toBool()) << describe(merged);
    EXPECT_EQ(b->row("Notes", "UNoteID", note).value("NoteTitle").toString(), "Odd names");
    for (int n = 1; n <= names.size(); ++n)
        EXPECT_TRUE(b->row("NoteAttachment", "UNoteAttachmentID", QStringLiteral("odd-%1").arg(n))
                        .isEmpty())
            << names.at(n - 1).toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(b->media).filePath("../escape.m4a")));
    EXPECT_FALSE(QFileInfo::exists(QDir(b->media).filePath("sub")));
}

// A file its phone never had (a video's thumbnail) leaves the other phone's
// list once Dropbox says it holds no such file, so runs end in plain success
// again; one its phone could not send at first still arrives once it went up.
TEST_F(SyncEndToEndTest, FilesDropboxNeverGotLeaveTheListAndLateOnesStillArrive)
{
    auto a = phone("phoneA");
    const QString note = a->id({ { "do", "note" }, { "title", "Clips" } });
    const QByteArray video = contents('c', 15000);
    const QByteArray voice = contents('l', 6000);
    // A video with no thumbnail made for it.
    a->id({ { "do", "attach" }, { "note", note }, { "kind", "VIDEO" }, { "base", "clip_1" },
        { "bytes", QString::fromLatin1(video.toBase64()) } });
    a->id({ { "do", "attach" }, { "note", note }, { "kind", "VOICE" }, { "base", "late_1" },
        { "bytes", QString::fromLatin1(voice.toBase64()) } });
    standIn->failPath("late_1.m4a");
    const QJsonObject first = a->call({ { "do", "link" } });
    ASSERT_TRUE(first.value("completed").toBool()) << describe(first);
    EXPECT_EQ(toasts(first), QStringList { kOnePending }) << describe(first);
    standIn->clearFaults();

    auto b = phone("phoneB");
    const QJsonObject merged = b->call({ { "do", "link" } });
    ASSERT_TRUE(merged.value("completed").toBool()) << describe(merged);
    EXPECT_EQ(words(merged), kMergingRun);
    EXPECT_EQ(bytesOf(QDir(b->media).filePath("clip_1.m4a")), video);
    EXPECT_EQ(toasts(merged), QStringList { kAllSynced }) << describe(merged);
    EXPECT_EQ(b->call({ { "do", "pending" } }).value("count").toInt(), 0);

    const QJsonObject sent = a->call({ { "do", "sync" } });
    ASSERT_TRUE(sent.value("completed").toBool()) << describe(sent);
    EXPECT_EQ(toasts(sent), QStringList { kAllSynced }) << describe(sent);
    EXPECT_EQ(cloudFile("Audio/late_1.m4a"), voice);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject next = b->call({ { "do", "sync" } });
        ASSERT_TRUE(next.value("completed").toBool()) << describe(next);
        EXPECT_EQ(toasts(next), QStringList { kAllSynced }) << describe(next);
    }
    EXPECT_EQ(bytesOf(QDir(b->media).filePath("late_1.m4a")), voice);
    EXPECT_EQ(b->call({ { "do", "pending" } }).value("count").toInt(), 0);
    EXPECT_EQ(requestsTo("/1/metadata/sandbox/Video/Thumb/th_clip_1.jpg"), 1)
        << "asked for once, by the run that merged its row";
}

} // namespace
