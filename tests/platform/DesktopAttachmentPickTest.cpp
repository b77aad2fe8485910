#include "native/DesktopAttachmentPick.h"

#include "clock/Clock.h"
#include "native/DesktopNativeBridge.h"
#include "support/TempAppDir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// 10:00 UTC is 12:00 in Berlin in June.
const QDateTime kNow = QDateTime::fromString("2025-06-09T10:00:00Z", Qt::ISODate);

// The clock stands at noon in Berlin, so every stored name carries 20250609_120000. The order of
// the members matters: media and thumbs are built from app and must come after it. Neither folder
// is created here, so a test can tell whether a pick made one.
class DesktopAttachmentPickTest : public ::testing::Test
{
protected:
    TempAppDir app;
    ScopedClock clock { kNow, "Europe/Berlin" };
    QTemporaryDir picked; // where the user's own files are
    QString media = app.filePath("media");
    QString thumbs = app.filePath("thumbs");

    // The file is flushed and closed when f goes out of scope, so the caller gets the path of a
    // complete file. A second call with the same name replaces the content.
    QString userFile(const QString &name, const QByteArray &content)
    {
        QFile f(picked.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }

    // The suffix of the name decides the format the image is saved in, so it must be one Qt can
    // write.
    QString userPicture(const QString &name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = picked.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Skips the bridge, the chooser and the event loop: the chosen path goes in directly and the
    // answer comes back from the call itself.
    QString answer(const QString &request, const QString &chosen)
    {
        return DesktopAttachmentPick::answer(request, chosen, media, thumbs);
    }

    // A file that can't be opened reads as empty, so a missing copy shows up as a mismatch against
    // a source that has content.
    static QByteArray contentOf(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(DesktopAttachmentPickTest, TheBridgeAsksTheChooserAndAnswersLater)
{
    const QString chosen = userPicture("holiday.png", 800, 400);
    const qint64 size = QFileInfo(chosen).size();
    DesktopNativeBridge bridge;
    bridge.setMediaFolder(media);
    bridge.setThumbnailFolder(thumbs);
    QStringList asked;
    // Holds asked and chosen by reference, as it runs only later, from the event loop; both must
    // outlive the wait below.
    bridge.setFileChooser([&](const QString &kind) {
        asked << kind;
        return chosen;
    });
    NativeContext *camera = bridge.createContext("Camera");
    QSignalSpy spy(camera, &NativeContext::status);
    camera->call("captureFromAttachment", { QStringLiteral("ATTACH_PICTURE^CAPTURE^FN^1000") });
    EXPECT_EQ(spy.count(), 0); // never inside the call
    EXPECT_TRUE(asked.isEmpty());
    // Runs the event loop until the answer comes or five seconds pass. It is an ASSERT because
    // reading spy.at(0) without a signal would be out of range.
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(asked, QStringList { "ATTACH_PICTURE" });
    EXPECT_EQ(spy.at(0).at(0).toString(), "ITEM_CAPTURED");
    // The sixth field is the new total, the request's 1000 plus the file's size, and the seventh
    // is the size alone. The first says ATTACH_IMAGE although ATTACH_PICTURE was asked for.
    EXPECT_EQ(spy.at(0).at(1).toString(),
        QStringList({ "ATTACH_IMAGE", "holiday", ".png", "/IMG_20250609_120000.png", "",
                        QString::number(1000 + size), QString::number(size) })
            .join('@'));

    EXPECT_EQ(contentOf(media + "/IMG_20250609_120000.png"), contentOf(chosen));
    // The thumbnail: "th_" + the stored name, scaled down keeping its shape.
    const QImage thumbnail(thumbs + "/th_IMG_20250609_120000.png");
    // 800 x 400 shrinks by the longer side to 240, which gives 120 for the other.
    EXPECT_EQ(thumbnail.size(), QSize(240, 120));

    // The camera itself stays unanswered on a desktop.
    camera->call("captureFromCamera", { QStringLiteral("PICTURE^CAPTURE^FN^0") });
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.at(1).at(1).toString(), "NOT_CAPTURED");
    // Still one: the camera request was answered without opening the chooser.
    EXPECT_EQ(asked.size(), 1);
}

// The profile's and a group's picture: a JPEG under the name the screen
// asked for, which it then finds as "temp_" + the answer's second field.
TEST_F(DesktopAttachmentPickTest, AProfilePictureIsStoredAsAJpegUnderTheNameAskedFor)
{
    DesktopNativeBridge bridge;
    bridge.setMediaFolder(media);
    bridge.setThumbnailFolder(thumbs);
    QStringList asked;
    QString chosen = userPicture("portrait.png", 2000, 1000);
    bridge.setFileChooser([&](const QString &kind) {
        asked << kind;
        return chosen;
    });
    NativeContext *camera = bridge.createContext("Camera");
    QSignalSpy spy(camera, &NativeContext::status);
    camera->call(
        "captureFromAttachment", { QStringLiteral("ATTACH_PROFILE_PIC^ATTACH_PROFILE_PIC^ann^0") });
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(asked, QStringList { "ATTACH_PROFILE_PIC" });
    const QString stored = media + "/temp_ann.jpg";
    // The size told is that of the stored JPEG, not of the PNG picked, so it can be read only once
    // the answer is in.
    const QString size = QString::number(QFileInfo(stored).size());
    EXPECT_EQ(spy.at(0).at(1).toString(),
        QStringList({ "ATTACH_PROFILE_PIC", "ann.jpg", ".jpg", "/temp_ann.jpg", "", size, size })
            .join('@'));
    QImageReader reader(stored);
    EXPECT_EQ(reader.format(), "jpeg");
    // The longer side is capped at 1024: 2000 x 1000 becomes 1024 x 512. The 300 x 200 picture
    // further down is under the cap and keeps its size.
    EXPECT_EQ(reader.size(), QSize(1024, 512)); // scaled down, its shape kept
    EXPECT_TRUE(QDir(thumbs).isEmpty() || !QDir(thumbs).exists());

    // A new pick takes the old one's place.
    chosen = userPicture("small.png", 300, 200);
    EXPECT_EQ(answer("ATTACH_PROFILE_PIC^ATTACH_PROFILE_PIC^ann^0", chosen).section('@', 1, 1),
        "ann.jpg");
    EXPECT_EQ(QImageReader(stored).size(), QSize(300, 200));
    EXPECT_EQ(QDir(media).entryList(QDir::Files), QStringList { "temp_ann.jpg" });
}

TEST_F(DesktopAttachmentPickTest, AProfilePictureNeedsAPictureAndAPlainName)
{
    const QString picture = userPicture("me.png", 64, 64);
    struct Case
    {
        QString wanted;
        QString chosen;
    };
    // The first case has a good name but a file that is no picture; the others have a good picture
    // but a name that is empty, holds a separator, starts with a dot or holds "@".
    const QList<Case> cases {
        { "ann", userFile("notes.txt", "not a picture") }, { "", picture }, { "../ann", picture },
        { "a/b", picture }, { ".hidden", picture }, { "a@b", picture }, // would split the answer
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wanted.toStdString());
        EXPECT_EQ(answer("ATTACH_PROFILE_PIC^ATTACH_PROFILE_PIC^" + c.wanted + "^0", c.chosen),
            "NOT_CAPTURED");
    }
    // A refusal may leave the media folder missing or empty, but no file in it.
    EXPECT_TRUE(!QDir(media).exists() || QDir(media).isEmpty());
    EXPECT_FALSE(QFile::exists(app.filePath("temp_ann.jpg")));
}

TEST_F(DesktopAttachmentPickTest, PickedFilesKeepTheirNameAndExtensionInTheAnswer)
{
    struct Case
    {
        QString request;
        QString fileName;
        QString reply; // fields 0 to 3 of the answer
    };
    // The name is cut at its last dot, so "trip.tar.mp4" gives "trip.tar" and ".mp4". The stored
    // name takes its prefix from the kind, the time from the clock and only the extension from the
    // user's file.
    const QList<Case> cases {
        { "ATTACH_FILE^CAPTURE^FN^0", "Budget 2025.pdf",
            "ATTACH_FILE@Budget 2025@.pdf@/FILE_20250609_120000.pdf" },
        // Letter case stays: the note tells "clip.MP3" from "clip.mp3".
        { "ATTACH_AUDIO^CAPTURE^FN^0", "clip.MP3",
            "ATTACH_AUDIO@clip@.MP3@/AUD_20250609_120000.MP3" },
        { "ATTACH_VIDEO^CAPTURE^FN^0", "trip.tar.mp4",
            "ATTACH_VIDEO@trip.tar@.mp4@/VID_20250609_120000.mp4" },
        // "@" would split the answer's fields.
        { "ATTACH_FILE^CAPTURE^FN^0", "a@b.txt", "ATTACH_FILE@a_b@.txt@/FILE_20250609_120000.txt" },
        { "ATTACH_FILE^CAPTURE^FN^0", "README", "ATTACH_FILE@README@@/FILE_20250609_120000" },
        // An extension that is not plain letters and digits is not carried over.
        { "ATTACH_FILE^CAPTURE^FN^0", "notes.a b", "ATTACH_FILE@notes.a b@@/FILE_20250609_120000" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        // The clock doesn't move, so without this "README" and "notes.a b" would both want
        // FILE_20250609_120000 and the later one would find it taken.
        QDir(media).removeRecursively();
        const QString chosen = userFile(c.fileName, "content");
        const QStringList fields = answer(c.request, chosen).split('@');
        ASSERT_EQ(fields.size(), 7);
        EXPECT_EQ(QStringList(fields.mid(0, 4)).join('@'), c.reply);
        // "content" is seven bytes and the request started from 0, so total and size are both 7.
        EXPECT_EQ(fields[5], "7");
        EXPECT_EQ(fields[6], "7");
        EXPECT_EQ(contentOf(media + "/" + fields[3].mid(1)), "content");
        // Not a picture: no thumbnail.
        EXPECT_FALSE(QFile::exists(thumbs + "/th_" + fields[3].mid(1)));
    }

    // A second pick in the same second gets a name of its own.
    QDir(media).removeRecursively();
    const QString chosen = userFile("memo.txt", "1");
    EXPECT_EQ(
        answer("ATTACH_FILE^CAPTURE^FN^0", chosen).section('@', 3, 3), "/FILE_20250609_120000.txt");
    // The number goes before the extension, and the first copy keeps its name.
    EXPECT_EQ(answer("ATTACH_FILE^CAPTURE^FN^0", chosen).section('@', 3, 3),
        "/FILE_20250609_120000_2.txt");
}

TEST_F(DesktopAttachmentPickTest, TheNoteLimitRefusesWithoutCopying)
{
    // With 100 bytes picked, a note already holding limit - 100 ends exactly at the limit, while
    // limit - 99 would end one byte over.
    const QString chosen = userFile("big.bin", QByteArray(100, 'x'));
    const qint64 limit = DesktopAttachmentPick::NOTE_SIZE_LIMIT;
    ASSERT_EQ(limit, 104857600);

    // Exactly at the limit still fits.
    QString reply = answer(QString("ATTACH_FILE^CAPTURE^FN^%1").arg(limit - 100), chosen);
    EXPECT_EQ(reply.section('@', 5, 6), QString("%1@100").arg(limit));

    QDir(media).removeRecursively();
    reply = answer(QString("ATTACH_FILE^CAPTURE^FN^%1").arg(limit - 99), chosen);
    // A refusal still has seven fields: "SizeExceeded" stands in the extension's place, the stored
    // name is empty, and the total is the one sent in, without the refused file.
    EXPECT_EQ(reply, QString("ATTACH_FILE@big@SizeExceeded@@@%1@100").arg(limit - 99));
    EXPECT_TRUE(QDir(media).isEmpty());
}

TEST_F(DesktopAttachmentPickTest, NothingUsableChosenIsNotCaptured)
{
    // An empty path, a file that doesn't exist and a folder.
    const QStringList chosen { "", picked.filePath("missing.pdf"), picked.path() };
    for (const QString &path : chosen) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(answer("ATTACH_FILE^CAPTURE^FN^0", path), "NOT_CAPTURED");
    }
    // A pick kind no screen of this app sends.
    EXPECT_EQ(answer("ATTACH_BANNER^ATTACH_BANNER^FN^0", userFile("a.txt", "1")), "NOT_CAPTURED");
    // Refused picks don't even create the media folder.
    EXPECT_FALSE(QDir(media).exists());
}

TEST_F(DesktopAttachmentPickTest, ChatPicksAnswerWithTheirOwnWordAndSize)
{
    struct Case
    {
        QString kind;
        QString prefix;
        bool picture; // a thumbnail is made
    };
    const QList<Case> cases {
        { "ATTACH_PICTURE_CHAT", "IMG_", true },
        { "ATTACH_VIDEO_CHAT", "VID_", false },
        { "ATTACH_AUDIO_CHAT", "AUD_", false },
        { "ATTACH_FILE_CHAT", "FILE_", false },
        { "ATTACH_CHAT_WALLPAPER", "WALL_", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        QDir(media).removeRecursively();
        QDir(thumbs).removeRecursively();
        // The kind decides about the thumbnail, not the name: the same "sky.png" is a real picture
        // for some kinds and five plain bytes for the others.
        const QString chosen
            = c.picture ? userPicture("sky.png", 480, 480) : userFile("sky.png", "12345");
        const qint64 size = QFileInfo(chosen).size();
        const QString stored = c.prefix + "20250609_120000.png";
        EXPECT_EQ(answer(c.kind + "^" + c.kind + "^FN^0", chosen),
            QStringList({ c.kind, "sky", ".png", "/" + stored, "", QString::number(size),
                            QString::number(size) })
                .join('@'));
        // Chat pictures and wallpapers are copied byte for byte, unlike a profile picture, which
        // is written anew as a JPEG.
        EXPECT_EQ(contentOf(media + "/" + stored), contentOf(chosen));
        const QString thumbnail = thumbs + "/th_" + stored;
        EXPECT_EQ(QFile::exists(thumbnail), c.picture);
        if (c.picture) {
            EXPECT_EQ(QImage(thumbnail).size(), QSize(240, 240));
        }
        EXPECT_EQ(DesktopAttachmentPick::replyWord(c.kind), c.kind);
    }
    // The wallpaper's chooser offers pictures.
    EXPECT_TRUE(
        DesktopAttachmentPick::nameFilter("ATTACH_CHAT_WALLPAPER").startsWith("Pictures ("));
    EXPECT_TRUE(DesktopAttachmentPick::nameFilter("ATTACH_PICTURE_CHAT").startsWith("Pictures ("));
}

TEST_F(DesktopAttachmentPickTest, AChatFileOver25MiBIsRefusedWithoutCopying)
{
    ASSERT_EQ(DesktopAttachmentPick::CHAT_SIZE_LIMIT, 25 * 1048576);
    const QString chosen = picked.filePath("movie.mp4");
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Sets the length without building 25 MiB of content in memory; only the size matters here.
    ASSERT_TRUE(file.resize(DesktopAttachmentPick::CHAT_SIZE_LIMIT));
    file.close();

    const QString request = "ATTACH_VIDEO_CHAT^ATTACH_VIDEO_CHAT^FN^0";
    EXPECT_EQ(answer(request, chosen).section('@', 2, 2), ".mp4");
    // One byte more, 26214401, tips it over. The earlier copy is removed next, so that anything
    // found in the folder afterwards would come from the refused pick.
    ASSERT_TRUE(QFile::resize(chosen, DesktopAttachmentPick::CHAT_SIZE_LIMIT + 1));
    QDir(media).removeRecursively();
    EXPECT_EQ(answer(request, chosen), "ATTACH_VIDEO_CHAT@movie@SizeExceeded@@@0@26214401");
    EXPECT_FALSE(QDir(media).exists() && !QDir(media).isEmpty());
}

} // namespace
