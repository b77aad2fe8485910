/*
 * Exports small documents with images and inspects the saved bytes, partly by searching the text
 * of the image objects and partly by running qpdf and the poppler tools on them. The cases follow
 * the ways an image can enter: JPEG data, PNG data with and without alpha, GIF and TIFF files, and
 * bitmaps in memory. They check how many objects result, how masks and palettes are linked and
 * which input is refused. The tests at the end turn to the PNG decoder alone, with round trips and
 * damaged files.
 */
#include "com/pdf/MSPDF.h"

#include "bitmap/BitmapData.h"
#include "com/pdf/decoding/PNGDecoder.h"
#include "com/pdf/encoding/JPEGEncoder.h"
#include "com/pdf/encoding/PNGEncoder.h"
#include "support/ImageTools.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using Resize = PdfDocument::ResizeMode;

// Gives each pixel a value that tells its place: x in red, y in green, a fixed blue, and alpha
// 0x80 or 0xFF. With alpha, pixel (2, 1) is 0x80020140. Width and height must not exceed 256, or x
// and y would spill into the neighbouring channel.
BitmapData bitmap(int w, int h, bool alpha)
{
    BitmapData b(w, h, alpha, 0xFFFFFFFF);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y,
                (std::uint32_t(alpha ? 0x80 : 0xFF) << 24) | std::uint32_t(x << 16)
                    | std::uint32_t(y << 8) | 0x40);
    return b;
}

// Encodes with Qt instead of the project's own encoder, which gives the tests palette PNGs to work
// with.
QByteArray qtEncoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A fresh A4 portrait document in millimetres, so the positions and sizes passed in the tests are
// millimetres too. It has no page yet; the callers add one before they place images.
MSPDF exportDocument()
{
    return MSPDF(PdfDocument::Orientation::Portrait, PdfDocument::Unit::Mm, false,
        PdfDocument::PageSize::a4());
}

// One row of `pdfimages -list`.
struct Listed
{
    int page, number;
    QString type;
    int width, height;
    QString color;
    int object;
};

// Each call first has qpdf check the whole file, so a test can call this for that check alone.
// Both programs must be installed. A failed run is recorded as a test failure, but the function
// goes on and returns the rows it could read.
QList<Listed> listImages(const QByteArray &pdf)
{
    const ImageTools::ToolResult check
        = ImageTools::runOnData(QStringLiteral("qpdf"), { QStringLiteral("--check") }, pdf);
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    const ImageTools::ToolResult r
        = ImageTools::runOnData(QStringLiteral("pdfimages"), { QStringLiteral("-list") }, pdf);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QList<Listed> rows;
    const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first two lines are the column titles and the rule below them.
    for (const QString &line : lines.mid(2)) {
        // The columns are padded with blanks, which simplified() reduces to one each before the
        // split. Field 10 is the object number; the fields between colour and object are not used.
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        rows.append(
            { f[0].toInt(), f[1].toInt(), f[2], f[3].toInt(), f[4].toInt(), f[5], f[10].toInt() });
    }
    return rows;
}

// The objects' dictionaries in the file, by object number.
QMap<int, QByteArray> imageDictionaries(const QByteArray &pdf)
{
    // The map sorts by object number, and the tests rely on that when they take keys(), values(),
    // the first or the last as the order in the file.
    QMap<int, QByteArray> out;
    // The match ends at the first ">>". A dictionary with a nested one, such as /DecodeParms, is
    // therefore captured only up to the end of the nested part.
    static const QRegularExpression object(
        QStringLiteral("(\\d+) 0 obj\\n(<</Type /XObject[^>]*>>)"));
    // Latin-1 turns each byte into one character, so the binary stream data between the objects
    // cannot upset the conversion.
    auto it = object.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const auto m = it.next();
        out.insert(m.captured(1).toInt(), m.captured(2).toLatin1());
    }
    return out;
}

TEST(MSPDF, TheSameJpegBufferIsOneObjectDrawnTwice)
{
    MSPDF doc = exportDocument();
    doc.addPage();
    const QByteArray jpeg = JPEGEncoder(80).encode(bitmap(32, 16, false));
    const QByteArray copy = jpeg; // shares the buffer
    doc.addImageStream(jpeg, QStringLiteral("DeviceRGB"), Resize::None, 10, 10, 40, 20);
    doc.addImageStream(copy, QStringLiteral("DeviceRGB"), Resize::None, 10, 40, 40, 20);
    const QByteArray pdf = doc.save();
    const QList<Listed> images = listImages(pdf);
    ASSERT_EQ(images.size(), 2); // two placements …
    EXPECT_EQ(images[0].object, images[1].object); // … of one object
    EXPECT_EQ(images[0].type, QStringLiteral("image"));
    EXPECT_EQ(images[0].width, 32);
    EXPECT_EQ(images[0].color, QStringLiteral("rgb"));
}

TEST(MSPDF, AnAlphaPngBecomesAMaskThenItsImageEachTimeItIsAdded)
{
    MSPDF doc = exportDocument();
    doc.addPage();
    const QByteArray png = PNGEncoder::encode(bitmap(6, 4, true));
    // Colour type 6 is RGB with alpha, the form that has to be split into a mask and an image.
    ASSERT_EQ(PNGDecoder::getColorType(png), 6);
    doc.addImageStream(png, QStringLiteral("DeviceRGB"), Resize::None, 10, 10, 30, 20);
    doc.addImageStream(png, QStringLiteral("DeviceRGB"), Resize::None, 10, 40, 30, 20);
    const QByteArray pdf = doc.save();

    const QMap<int, QByteArray> dicts = imageDictionaries(pdf);
    // Two calls, each giving a mask and an image, make four objects; unlike the JPEG above, the
    // second call does not reuse the first one's.
    ASSERT_EQ(dicts.size(), 4); // decoded and embedded twice
    const QList<int> numbers = dicts.keys();
    // Steps through the pairs in number order, the mask at i and its image at i + 1.
    for (int i = 0; i < 4; i += 2) {
        const QByteArray mask = dicts[numbers[i]];
        const QByteArray image = dicts[numbers[i + 1]];
        // The image must directly follow its mask, with no other object numbered in between.
        EXPECT_EQ(numbers[i + 1], numbers[i] + 1);
        EXPECT_TRUE(mask.contains("/ColorSpace /DeviceGray")) << mask.constData();
        EXPECT_FALSE(mask.contains("/SMask"));
        EXPECT_TRUE(image.contains("/ColorSpace /DeviceRGB"));
        EXPECT_TRUE(image.contains("/SMask " + QByteArray::number(numbers[i]) + " 0 R"));
        // The key order of the image objects.
        EXPECT_TRUE(QRegularExpression(
            QStringLiteral(
                "^<</Type /XObject\\n/Subtype /Image\\n/Width 6\\n/Height 4\\n/SMask \\d+ 0 R\\n"
                "/ColorSpace /DeviceRGB\\n/BitsPerComponent 8\\n/Filter /FlateDecode\\n/Length "
                "\\d+>>$"))
                        .match(QString::fromLatin1(image))
                        .hasMatch())
            << image.constData();
    }
    // poppler pairs each image with its soft mask.
    const QList<Listed> images = listImages(pdf);
    int masks = 0;
    // The comparison counts as 0 or 1, so this adds up the rows that poppler lists as soft masks.
    for (const Listed &l : images)
        masks += l.type == QStringLiteral("smask");
    EXPECT_EQ(masks, 2);
    // The mask is drawn invisibly before its image; the image at full opacity.
    EXPECT_TRUE(pdf.contains("/ca 0 /CA 0"));
}

TEST(MSPDF, BitmapsSplitAlphaIntoAMaskOfOneResourceBelow)
{
    MSPDF doc = exportDocument();
    doc.addPage();
    doc.addBitmapData(bitmap(3, 2, false), Resize::None, 10, 10, 10, 10);
    doc.addBitmapData(bitmap(3, 2, true), Resize::None, 30, 10, 10, 10, 0, 1,
        QStringLiteral("Normal"), QStringLiteral("https://example.org/"));
    const QByteArray pdf = doc.save();
    const QMap<int, QByteArray> dicts = imageDictionaries(pdf);
    // The opaque bitmap needs one object, the one with alpha needs a mask and an image.
    ASSERT_EQ(dicts.size(), 3);
    const QList<QByteArray> inOrder = dicts.values();
    EXPECT_FALSE(inOrder[0].contains("/SMask")); // the opaque one
    EXPECT_TRUE(inOrder[1].contains("/DeviceGray"));
    EXPECT_TRUE(inOrder[2].contains("/SMask"));
    EXPECT_EQ(pdf.count("/Subtype /Link"), 1); // the link is the image's, not the mask's
    // Called only for the qpdf check inside it; the rows are not needed.
    listImages(pdf);
}

TEST(MSPDF, PngRecordsOfOtherColourTypesKeepTheirFileData)
{
    MSPDF doc = exportDocument();
    doc.addPage();
    QImage rgb(20, 10, QImage::Format_RGB888);
    rgb.fill(qRgb(10, 200, 30));
    QImage palette(16, 16, QImage::Format_Indexed8);
    palette.setColorCount(256);
    // All 256 entries differ, and the 16 by 16 pixels below use each index from 0 to 255 once, so
    // the palette is used to its full length.
    for (int i = 0; i < 256; ++i)
        palette.setColor(i, qRgb(i, 255 - i, i / 2));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            palette.setPixel(x, y, uint(y * 16 + x));
    const QByteArray rgbPng = qtEncoded(rgb, "PNG");
    const QByteArray palettePng = qtEncoded(palette, "PNG");
    ASSERT_EQ(PNGDecoder::getColorType(palettePng), 3);
    doc.addImageStream(rgbPng, QStringLiteral("DeviceRGB"), Resize::None, 10, 10, 40, 20);
    doc.addImageStream(palettePng, QStringLiteral("DeviceRGB"), Resize::None, 10, 40, 40, 40);
    const QByteArray pdf = doc.save();
    const QMap<int, QByteArray> dicts = imageDictionaries(pdf);
    ASSERT_EQ(dicts.size(), 2);
    // Objects are numbered in the order the images were added, so the lower number is the RGB
    // file. The palette's own object is no image and is not in the map.
    const int rgbObject = dicts.firstKey();
    const int paletteObject = dicts.lastKey();
    // The PNG rows stay filtered as they were in the file, so the reader must be told the
    // predictor and the row layout: 3 colours of 8 bits and 20 columns, the width of the picture.
    EXPECT_TRUE(dicts[rgbObject].contains(
        "/Filter /FlateDecode\n/DecodeParms <</Predictor 15 /Colors 3 /BitsPerComponent 8 "
        "/Columns 20>>"));
    // 255 is the highest index, not the count. The palette sits in the next object, and its length
    // is 256 entries of 3 bytes, which makes 768.
    EXPECT_TRUE(dicts[paletteObject].contains(
        "/ColorSpace [/Indexed /DeviceRGB 255 " + QByteArray::number(paletteObject + 1) + " 0 R]"));
    EXPECT_TRUE(pdf.contains(QByteArray::number(paletteObject + 1) + " 0 obj\n<</Length 768>>"));
    const QList<Listed> images = listImages(pdf);
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[1].color, QStringLiteral("index"));
}

TEST(MSPDF, GifAndTiffFilesAreEmbeddedAndUnknownKindsRefused)
{
    MSPDF doc = exportDocument();
    doc.addPage();
    // One red pixel; Qt reads GIF files but writes none.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                         "\x21\xf9\x04\x00\x00\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00"
                         "\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
        43);
    doc.addImageStream(gif, QStringLiteral("DeviceRGB"), Resize::None, 10, 10, 20, 15);
    doc.addImageStream(
        ImageTools::littleTiff(6, 4, 3), QStringLiteral("DeviceRGB"), Resize::None, 10, 40, 20, 15);
    const QString refusals[] = {
        QString::fromLatin1(ImageTools::littleTiff(2, 2, 3, "MM")),
        QStringLiteral("%PDF-1.4"),
        QString(),
    };
    for (const QString &bytes : refusals) {
        // Caught by hand instead of with EXPECT_THROW, because the message is checked as well as
        // the type.
        try {
            doc.addImageStream(
                bytes.toLatin1(), QStringLiteral("DeviceRGB"), Resize::None, 0, 0, 1, 1);
            ADD_FAILURE() << "accepted " << bytes.toStdString();
        } catch (const MSPDF::UnsupportedImage &e) {
            EXPECT_STREQ(e.what(), "Image format not supported for now.");
        }
    }
    // A file of a known kind that cannot be read is refused too, nothing cached.
    const QByteArray truncated = JPEGEncoder(50).encode(bitmap(8, 8, false)).left(12);
    EXPECT_THROW(
        doc.addImageStream(truncated, QStringLiteral("DeviceRGB"), Resize::None, 0, 0, 1, 1),
        MSPDF::UnsupportedImage);
    const QByteArray pdf = doc.save();
    const QList<Listed> images = listImages(pdf);
    // Only the two accepted files appear, so none of the refused calls left an image in the
    // document.
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].width, 1);
    EXPECT_EQ(images[0].color, QStringLiteral("rgb"));
    EXPECT_EQ(images[1].width, 6);
    EXPECT_TRUE(imageDictionaries(pdf).first().contains("/DecodeParms")); // a PNG record
}

// The indexed PNG with its palette chunk replaced by one of these bytes
// (the export reads no chunk's CRC).
static QByteArray withPalette(const QByteArray &png, const QByteArray &palette)
{
    // A PNG chunk begins with its four length bytes, so its start lies four bytes before the type
    // name.
    const qsizetype at = png.indexOf("PLTE") - 4;
    const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
    // Four bytes to be overwritten with the new length in big-endian order, as PNG stores it.
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(palette.size()), chunk.data());
    chunk += "PLTE" + palette + QByteArray(4, '\0');
    // Skips the old chunk whole: 4 bytes of length, 4 of type, the data and 4 of CRC. For 16
    // entries that is 48 + 12 = 60 bytes.
    return png.left(at) + chunk + png.mid(at + 12 + qsizetype(length));
}

// A palette of no whole entries, or of more than 256, would give the saved
// document an indexed colour space that no reader takes: such a file is
// refused as unreadable. Pixels whose index lies past a whole palette's
// entries still give a valid document (readers clamp them).
TEST(MSPDF, APngPaletteOfNoWholeEntriesIsRefused)
{
    QImage indexed(8, 4, QImage::Format_Indexed8);
    indexed.setColorCount(16);
    for (int i = 0; i < 16; ++i)
        indexed.setColor(i, qRgb(i * 16, 255 - i * 16, 40));
    // The 32 pixels run through the indices 0 to 15 twice, so a shorter palette leaves many of
    // them without an entry.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            indexed.setPixel(x, y, uint((y * 8 + x) % 16));
    const QByteArray png = qtEncoded(indexed, "PNG");
    ASSERT_EQ(PNGDecoder::getColorType(png), 3);
    // An entry is 3 bytes and at most 256 are allowed, so 768 is the limit. 7 is two entries and
    // one byte over, 771 is 257 whole entries, and 769 is the full 256 plus one byte.
    const struct
    {
        const char *what;
        qsizetype bytes;
    } refused[] = {
        { "one byte", 1 },
        { "two bytes", 2 },
        { "a part entry", 7 },
        { "257 entries", 771 },
        { "256 entries and a part", 769 },
    };
    // The same document takes the refused files and then the good ones, so the count of two images
    // below also shows that a refusal adds nothing.
    MSPDF doc = exportDocument();
    doc.addPage();
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        try {
            doc.addImageStream(withPalette(png, QByteArray(c.bytes, '\x7f')),
                QStringLiteral("DeviceRGB"), Resize::None, 0, 0, 10, 10);
            ADD_FAILURE() << "embedded";
        } catch (const MSPDF::UnsupportedImage &e) {
            // The text tells a file that could not be read from a file of an unsupported kind,
            // which throws the same type.
            EXPECT_EQ(QLatin1StringView(e.what()), MSPDF::UNREADABLE);
        }
    }
    // Two entries for sixteen indices, and the file's own sixteen.
    doc.addImageStream(withPalette(png, QByteArray("\xff\0\0\0\0\xff", 6)),
        QStringLiteral("DeviceRGB"), Resize::None, 10, 10, 40, 20);
    doc.addImageStream(png, QStringLiteral("DeviceRGB"), Resize::None, 10, 40, 40, 20);
    const QByteArray pdf = doc.save();
    const QList<Listed> images = listImages(pdf);
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].color, QStringLiteral("index"));
    EXPECT_EQ(images[1].color, QStringLiteral("index"));
    // The shell takes the document as $0. The rendered picture is thrown away and only the error
    // output is kept, which must be empty: a reader that complains about the palette fails the
    // test even if it exits with 0.
    const ImageTools::ToolResult ppm = ImageTools::runOnData(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("pdftoppm -r 20 \"$0\" >/dev/null") }, pdf);
    EXPECT_EQ(ppm.exitCode, 0);
    EXPECT_TRUE(ppm.err.isEmpty()) << ppm.err.toStdString();
}

TEST(PNGDecoder, ReadsItsHeaderFieldsAndOurAlphaFiles)
{
    const QByteArray png = PNGEncoder::encode(bitmap(5, 3, true));
    EXPECT_TRUE(PNGDecoder::isPNG(png));
    EXPECT_EQ(PNGDecoder::getWidth(png), 5);
    EXPECT_EQ(PNGDecoder::getHeight(png), 3);
    EXPECT_EQ(PNGDecoder::getBitsPerComponent(png), 8);
    EXPECT_EQ(PNGDecoder::getColorType(png), 6);
    // Shares only its first byte with a PNG, so the test for the kind must look further than that.
    // The header readers then answer -1 instead of reading fields that are not there.
    const QByteArray notPng("\x89Q rest of a file", 17);
    EXPECT_FALSE(PNGDecoder::isPNG(notPng));
    EXPECT_EQ(PNGDecoder::getWidth(notPng), -1);
    EXPECT_EQ(PNGDecoder::getColorType(notPng), -1);

    BitmapData one(1, 1, true, 0);
    // With an alpha this low, any step that multiplied the colours by alpha and back would round
    // 1, 2 and 3 away, so an exact match shows the channels are kept as they are.
    one.setPixel(0, 0, 0x04010203); // alpha 4, red 1, green 2, blue 3
    const auto back = PNGDecoder::decode(PNGEncoder::encode(one));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixel(0, 0), 0x04010203u);

    const auto round = PNGDecoder::decode(png);
    ASSERT_TRUE(round);
    EXPECT_EQ(round->pixels(), bitmap(5, 3, true).pixels());
}

TEST(PNGDecoder, GivesNoBitmapForOtherFormsOrDamage)
{
    QImage palette(4, 4, QImage::Format_Indexed8);
    palette.setColorCount(2);
    palette.fill(0);
    // In turn: a palette file, one without alpha, one cut off after 60 bytes, and the bare 8-byte
    // signature with no chunk after it.
    const QByteArray cases[] = {
        qtEncoded(palette, "PNG"),
        PNGEncoder::encode(bitmap(4, 4, false)), // RGB
        PNGEncoder::encode(bitmap(40, 40, true)).left(60), // truncated data
        QByteArray("\x89PNG\r\n\x1a\n", 8),
    };
    for (const QByteArray &c : cases)
        EXPECT_FALSE(PNGDecoder::decode(c));
    // A header that claims a huge picture asks for no memory.
    QByteArray huge = PNGEncoder::encode(bitmap(2, 2, true));
    // Bytes 16 to 23 are the width and height, behind the 8-byte signature and the header chunk's
    // length and type. Both become 0x00010000, or 65536, which at 4 bytes a pixel would need 16
    // GiB if the header were believed.
    huge.replace(16, 8, QByteArray("\x00\x01\x00\x00\x00\x01\x00\x00", 8));
    EXPECT_FALSE(PNGDecoder::decode(huge));
}

} // namespace

namespace {

// A chunk whose length claims more than the file holds is refused, however
// large the claim, before the length is added to anything.
TEST(PNGDecoderChunks, ALengthPastTheEndIsRefused)
{
    const QByteArray png = PNGEncoder::encode(bitmap(2, 2, true));
    // The untouched file decodes, so a refusal below is due to the chunk put in.
    ASSERT_TRUE(PNGDecoder::decode(png).has_value());
    // Puts a chunk in at byte 33, right behind the signature (8 bytes) and the header chunk (25).
    // It always adds 16 bytes, 4 of length, 4 of type and 8 of data, whatever length it claims.
    const auto withChunk = [&](quint32 length, const char *type) {
        QByteArray chunk;
        // Writes the length with its highest byte first.
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(char((length >> shift) & 0xFF));
        chunk.append(type, 4);
        chunk.append(QByteArray(8, 'x'));
        return png.left(33) + chunk + png.mid(33);
    };
    // 0x7FFFFFF4 plus the 12 bytes around a chunk's data is 0x80000000, one more than a signed
    // 32-bit number holds, so adding before comparing could wrap round and pass.
    const struct
    {
        const char *name;
        quint32 length;
        const char *type;
    } cases[] {
        { "near the largest length", 0x7FFFFFF4u, "PLTE" },
        { "largest length", 0x7FFFFFFFu, "PLTE" },
        { "image data past the end", 0x7FFFFFF4u, "IDAT" },
        // the 16 bytes added after byte 33, less the chunk's own 12, and one more
        { "one byte past the end", quint32(png.size() + 16 - 33 - 12 + 1), "PLTE" },
    };
    for (const auto &c : cases)
        EXPECT_FALSE(PNGDecoder::decode(withChunk(c.length, c.type)).has_value()) << c.name;
}

} // namespace
