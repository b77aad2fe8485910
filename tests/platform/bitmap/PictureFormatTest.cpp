/*
 * Checks that a picture's format is told from its first bytes, not its file name, and that reading
 * with the format already chosen keeps Qt from loading unrelated image plugins. Small PNG and JPEG
 * files are encoded in memory, written to a temporary folder and read back by path or through a
 * QImageReader. The plugin case depends on its order: nothing loaded before, nothing after the
 * reads, and only then Qt's own detection.
 */
#include "bitmap/PictureFormat.h"

#include "bitmap/BitmapData.h"
#include "com/pdf/encoding/JPEGEncoder.h"
#include "com/pdf/encoding/PNGEncoder.h"
#include "support/AloneInProcess.h"
#include "support/LoadedLibraries.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Written by the app's own encoders: Qt's writer would load the plugins the
// tests look for.
BitmapData picture()
{
    return BitmapData(6, 4, false, 0xFF3366CC);
}

QByteArray png()
{
    return PNGEncoder::encode(picture());
}

QByteArray jpeg()
{
    return JPEGEncoder(90).encode(picture());
}

QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    // EXPECT and not ASSERT, which returns without a value and so does not compile in a function
    // returning a string.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // The file is closed, and its buffer flushed, as it goes out of scope here, so the caller gets
    // a path whose bytes are on disk.
    return file.fileName();
}

QStringList strangerPlugins()
{
    return loadedLibrariesNamed(strangerImagePluginNames());
}

TEST(PictureFormat, KnowsTheFormatsByTheirFirstBytes)
{
    const struct
    {
        // Heads with an early zero byte are given a length, since a plain literal would end at
        // that zero. The GIF ones do end there, after the six letters that matter. The literal is
        // split before "ftyp" because the f would otherwise be read as part of the \x18 escape.
        QByteArray head;
        QByteArray format;
    } cases[] = {
        { png().left(12), "png" },
        { jpeg().left(12), "jpeg" },
        { "GIF87a\x01\x00\x01\x00", "gif" },
        { "GIF89a\x01\x00\x01\x00", "gif" },
        { QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 ", 16), "webp" },
        { QByteArray("RIFF\x10\x00\x00\x00WAVEfmt ", 16), "" },
        { QByteArray("\x00\x00\x00\x18"
                     "ftypmp42",
              12),
            "" },
        { "\x89PNG", "" }, // cut short
        { "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(PictureFormat::ofFirstBytes(c.head), c.format) << c.head.toHex().constData();
}

TEST(PictureFormat, ReadsWhatQtReadsWhateverTheName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString paths[] = {
        write(dir, QStringLiteral("plain.png"), png()),
        write(dir, QStringLiteral("photo.jpg"), jpeg()),
        write(dir, QStringLiteral("nameless"), png()),
        // Thumbnails Qt cannot write as JPEG are PNGs under a ".jpg" name.
        write(dir, QStringLiteral("thumb.jpg"), png()),
        write(dir, QStringLiteral("photo.png"), jpeg()),
    };
    for (const QString &path : paths) {
        EXPECT_TRUE(PictureFormat::canRead(path)) << qPrintable(path);
        EXPECT_EQ(PictureFormat::read(path).size(), QSize(6, 4)) << qPrintable(path);
    }
    const QString video = write(dir, QStringLiteral("clip.mp4"),
        QByteArray("\x00\x00\x00\x18"
                   "ftypmp42",
            12)
            + QByteArray(64, '\0'));
    EXPECT_FALSE(PictureFormat::canRead(video));
    EXPECT_TRUE(PictureFormat::read(video).isNull());
    EXPECT_FALSE(PictureFormat::canRead(dir.filePath(QStringLiteral("missing.png"))));
}

TEST(PictureFormat, ChoosesForBytesInMemoryAndLeavesOthersToQt)
{
    QByteArray bytes = png();
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QImageReader reader(&buffer);
    EXPECT_TRUE(PictureFormat::choose(reader));
    // choose() has set the format on the reader itself, so the read below does not have to ask the
    // plugins.
    EXPECT_EQ(reader.format(), QByteArray("png"));
    EXPECT_EQ(reader.read().size(), QSize(6, 4));

    QByteArray text("not a picture at all");
    QBuffer other(&text);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    QImageReader untouched(&other);
    EXPECT_FALSE(PictureFormat::choose(untouched));
    EXPECT_TRUE(untouched.autoDetectImageFormat());
    // The look at the first bytes must leave the device at its start, or Qt's own detection would
    // begin in the middle of the data.
    EXPECT_EQ(other.pos(), 0);
}

// Qt asks every image plugin about a PNG it is given no format for, loading
// each with its libraries; a picture read here loads none of them.
TEST(PictureFormat, ReadingAPictureLoadsNoOtherImagePlugin)
{
    // Libraries loaded by other cases would count here too, so the body needs a process of its
    // own.
    if (!runsAloneInProcess())
        return;
    ASSERT_EQ(strangerPlugins(), QStringList()) << "loaded before the test";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = write(dir, QStringLiteral("plain.png"), png());
    const QString photo = write(dir, QStringLiteral("photo.jpg"), jpeg());
    EXPECT_TRUE(PictureFormat::canRead(plain));
    EXPECT_FALSE(PictureFormat::read(plain).isNull());
    EXPECT_FALSE(PictureFormat::read(photo).isNull());
    EXPECT_EQ(strangerPlugins(), QStringList());

    // Qt's own way does load them, so the check above can see them.
    EXPECT_FALSE(QImage(plain).isNull());
    // This has to come last: the plugins it loads would fail the empty check above.
    EXPECT_NE(strangerPlugins(), QStringList());
}

} // namespace
