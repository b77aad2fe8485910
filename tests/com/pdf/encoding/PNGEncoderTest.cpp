/*
 * Tests PNG output at three levels: exact bytes, unpacked rows, and what independent readers make
 * of it. The helpers cut a file into chunks with chunks(), and imageData() inflates the image
 * chunk so that tests can compare the filter byte and samples of each row. Small cases spell their
 * bytes out by hand, while larger ones come from SyntheticPicture. The last tests hand files to
 * the external pngcheck tool and, for bitmaps, decode them with QImage to compare pixels with the
 * source.
 */
#include "com/pdf/encoding/PNGEncoder.h"

#include "bitmap/BitmapData.h"
#include "support/ImageTools.h"
#include "support/SyntheticPicture.h"

#include <QImage>
#include <gtest/gtest.h>
#include <vector>
#include <zlib.h>

namespace {

// Going through unsigned char keeps a byte such as 0x90 at 144; where char is signed it would
// become -112 and not match the expected lists.
std::vector<int> bytesOf(const QByteArray &data)
{
    return std::vector<int>(reinterpret_cast<const unsigned char *>(data.constData()),
        reinterpret_cast<const unsigned char *>(data.constData()) + data.size());
}

std::uint32_t u32(const QByteArray &data, qsizetype at)
{
    // The cast to unsigned char stops sign extension, which would turn 0x90 into 0xFFFFFF90 and
    // spoil the other bytes when they are ORed together.
    auto b = [&](qsizetype i) { return std::uint32_t(static_cast<unsigned char>(data[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

struct Chunk
{
    QByteArray type;
    QByteArray data;
    QByteArray whole; // length, type, data and CRC
    bool crcMatches = false;
};

// The chunks after the signature, each CRC checked against zlib's CRC-32.
std::vector<Chunk> chunks(const QByteArray &png)
{
    std::vector<Chunk> result;
    if (!png.startsWith("\x89PNG\r\n\x1A\n"))
        return result;
    qsizetype pos = 8;
    // A chunk takes at least 12 bytes: 4 of length, 4 of type and 4 of CRC. A chunk that claims
    // more data than is left ends the walk, so a truncated file yields only the chunks before the
    // cut.
    while (pos + 12 <= png.size()) {
        const qsizetype length = u32(png, pos);
        if (pos + 12 + length > png.size())
            break;
        Chunk c;
        c.type = png.mid(pos + 4, 4);
        c.data = png.mid(pos + 8, length);
        c.whole = png.mid(pos, 12 + length);
        // The CRC covers type and data but not the length field, hence the start at pos + 4 and
        // the count of length + 4.
        const uLong expected = crc32(
            0, reinterpret_cast<const Bytef *>(png.constData() + pos + 4), uInt(length + 4));
        c.crcMatches = expected == u32(png, pos + 8 + length);
        result.push_back(c);
        pos += 12 + length;
    }
    return result;
}

// Returns an empty array when zlib reports an error. The one spare byte lets a stream that is one
// byte too long come back with its real size, so a comparison sees the surplus; anything longer
// overflows the buffer and gives an empty result.
QByteArray inflate(const QByteArray &zlibData, qsizetype expectedSize)
{
    QByteArray out(expectedSize + 1, '\0');
    uLongf length = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &length,
            reinterpret_cast<const Bytef *>(zlibData.constData()), uLong(zlibData.size()))
        != Z_OK)
        return {};
    out.resize(qsizetype(length));
    return out;
}

// Inflates the first IDAT on its own, so it relies on the encoder putting the whole zlib stream
// into one chunk.
QByteArray imageData(const QByteArray &png, qsizetype expectedSize)
{
    for (const Chunk &c : chunks(png)) {
        if (c.type == "IDAT")
            return inflate(c.data, expectedSize);
    }
    return {};
}

// Yields -1 unless the file starts with an IHDR chunk. In its data, width and height fill bytes 0
// to 7 and the bit depth byte 8, which puts the colour type at 9.
int colorTypeOf(const QByteArray &png)
{
    const std::vector<Chunk> cs = chunks(png);
    return cs.empty() || cs[0].type != "IHDR" ? -1 : static_cast<unsigned char>(cs[0].data[9]);
}

// --- Layout -----------------------------------------------------------------

TEST(PNGLayout, OnePixelWithoutAlpha)
{
    BitmapData bitmap(1, 1, false, 0xFF102030);
    const QByteArray png = PNGEncoder::encode(bitmap);
    const std::vector<Chunk> cs = chunks(png);
    ASSERT_EQ(cs.size(), 3u);
    // The 25 bytes are the length 13, the type, 13 data bytes and the CRC. Colour type 2 follows
    // the bit depth of 8.
    EXPECT_EQ(bytesOf(cs[0].whole),
        (std::vector<int> { 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01,
            0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE }));
    EXPECT_EQ(bytesOf(imageData(png, 4)), (std::vector<int> { 0, 0x10, 0x20, 0x30 }));
}

TEST(PNGLayout, OnePixelWithAlpha)
{
    BitmapData bitmap(1, 1, true, 0x40102030);
    const QByteArray png = PNGEncoder::encode(bitmap);
    const std::vector<Chunk> cs = chunks(png);
    ASSERT_EQ(cs.size(), 3u);
    const std::vector<int> ihdr = bytesOf(cs[0].whole);
    // The last nine bytes are the five single-byte header fields and the CRC; colour type 6 and
    // the CRC are what differ from the case without alpha.
    EXPECT_EQ((std::vector<int>(ihdr.end() - 9, ihdr.end())),
        (std::vector<int> { 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89 }));
    EXPECT_EQ(bytesOf(imageData(png, 5)), (std::vector<int> { 0, 0x10, 0x20, 0x30, 0x40 }));
}

TEST(PNGLayout, ExactlyThreeChunksWithGoodCrcs)
{
    const QByteArray png = PNGEncoder::encode(SyntheticPicture::photo(31, 17, true));
    const std::vector<Chunk> cs = chunks(png);
    ASSERT_EQ(cs.size(), 3u);
    EXPECT_EQ(cs[0].type, "IHDR");
    EXPECT_EQ(cs[1].type, "IDAT");
    EXPECT_EQ(cs[2].type, "IEND");
    for (const Chunk &c : cs)
        EXPECT_TRUE(c.crcMatches) << c.type.toStdString();
    EXPECT_EQ(bytesOf(cs[2].whole),
        (std::vector<int> {
            0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82 }));
    // Starts at 8 for the signature. Since chunks() silently stops at a remainder it can't parse,
    // only this sum shows that nothing follows the last chunk.
    qsizetype total = 8;
    for (const Chunk &c : cs)
        total += c.whole.size();
    EXPECT_EQ(total, png.size());
}

struct RowsCase
{
    const char *name;
    int width;
    int height;
    bool alpha;
};

class PNGRows : public ::testing::TestWithParam<RowsCase>
{
};

TEST_P(PNGRows, EachRowIsFilterNoneAndItsSamples)
{
    const RowsCase &c = GetParam();
    const BitmapData bitmap = SyntheticPicture::photo(c.width, c.height, c.alpha);
    const int bpp = c.alpha ? 4 : 3;
    // A row is one filter byte plus its samples, so rgb_7x5 inflates to 5 * (1 + 3 * 7) = 110
    // bytes.
    const QByteArray raw
        = imageData(PNGEncoder::encode(bitmap), qsizetype(c.height) * (1 + bpp * c.width));
    // Must stop the test on a mismatch: a failed inflate leaves raw empty, and the loop below
    // would read past its end.
    ASSERT_EQ(raw.size(), qsizetype(c.height) * (1 + bpp * c.width));
    for (int y = 0; y < c.height; ++y) {
        const char *row = raw.constData() + qsizetype(y) * (1 + bpp * c.width);
        ASSERT_EQ(row[0], 0) << "row " << y;
        for (int x = 0; x < c.width; ++x) {
            const std::uint32_t p = bitmap.pixel(x, y);
            const auto *s = reinterpret_cast<const unsigned char *>(row + 1 + x * bpp);
            // Rebuilds the ARGB value from samples stored as R, G, B, A. Without alpha the file
            // has no fourth sample, so the pixel is expected to read as opaque.
            const std::uint32_t argb = (c.alpha ? std::uint32_t(s[3]) << 24 : 0xFF000000u)
                | std::uint32_t(s[0]) << 16 | std::uint32_t(s[1]) << 8 | s[2];
            ASSERT_EQ(argb, p) << x << "," << y;
        }
    }
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, PNGRows,
    ::testing::Values(RowsCase { "rgb_7x5", 7, 5, false }, RowsCase { "rgba_7x5", 7, 5, true },
        RowsCase { "rgb_tall_strip", 1, 300, false },
        RowsCase { "rgba_wide_beyond_one_batch", 70000, 2, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PNGEncode, AlphaChannelFlagDecidesTheColourType)
{
    // Opaque pixels in a bitmap with an alpha channel still go out as RGBA.
    EXPECT_EQ(colorTypeOf(PNGEncoder::encode(BitmapData(3, 3, true, 0xFFFFFFFF))), 6);
    // The fill value has alpha 0, yet the file is plain RGB, because the bitmap's flag counts and
    // not its pixel values.
    EXPECT_EQ(colorTypeOf(PNGEncoder::encode(BitmapData(3, 3, false, 0x00FFFFFF))), 2);
}

// The gray sample is the pixel's alpha, not its brightness: white at alpha 0x12 gives 0x12 and
// black at 0xEE gives 0xEE.
TEST(PNGEncode, GrayscaleCarriesTheAlpha)
{
    BitmapData translucent(2, 1, true);
    translucent.setPixel(0, 0, 0x12FFFFFF);
    translucent.setPixel(1, 0, 0xEE000000);
    const QByteArray png = PNGEncoder::encodeGrayscale(translucent);
    EXPECT_EQ(colorTypeOf(png), 0);
    EXPECT_EQ(bytesOf(imageData(png, 3)), (std::vector<int> { 0, 0x12, 0xEE }));

    // A bitmap without alpha counts as fully opaque, so even a fill of 0x00000000 gives 0xFF
    // samples.
    const QByteArray opaque = PNGEncoder::encodeGrayscale(BitmapData(2, 1, false, 0x00000000));
    EXPECT_EQ(bytesOf(imageData(opaque, 3)), (std::vector<int> { 0, 0xFF, 0xFF }));
}

TEST(PNGEncode, NothingForAnEmptyBitmap)
{
    EXPECT_TRUE(PNGEncoder::encode(BitmapData()).isEmpty());
    EXPECT_TRUE(PNGEncoder::encodeGrayscale(BitmapData()).isEmpty());
}

// --- Raw samples ------------------------------------------------------------

struct BytesCase
{
    const char *name;
    bool alpha;
    bool gray;
    // Colour type expected in the header. Alpha adds 4 to it: RGB goes from 2 to 6 and gray from 0
    // to 4.
    int colorType;
    int bytesPerPixel;
};

class PNGBytes : public ::testing::TestWithParam<BytesCase>
{
};

TEST_P(PNGBytes, FlagsChooseTheColourType)
{
    const BytesCase &c = GetParam();
    const int width = 3, height = 2;
    QByteArray samples;
    // Counting from 1 makes the samples distinct and never 0, so none can pass for a filter byte.
    for (int i = 0; i < width * height * c.bytesPerPixel; ++i)
        samples.append(char(i + 1));
    samples.append("tail"); // more than needed is fine; the extra is not read
    const QByteArray png = PNGEncoder::encodeBytes(width, height, samples, c.alpha, c.gray);
    EXPECT_EQ(colorTypeOf(png), c.colorType);
    EXPECT_EQ(PNGEncoder::bytesPerPixel(c.colorType), c.bytesPerPixel);

    const int row = width * c.bytesPerPixel;
    QByteArray expected;
    // Each row gets a filter byte of 0 in front; for gray the result is 0 1 2 3 0 4 5 6.
    for (int y = 0; y < height; ++y)
        expected.append('\0').append(samples.mid(y * row, row));
    EXPECT_EQ(imageData(png, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Flags, PNGBytes,
    ::testing::Values(BytesCase { "rgb", false, false, 2, 3 },
        BytesCase { "gray", false, true, 0, 1 }, BytesCase { "rgba", true, false, 6, 4 },
        BytesCase { "gray_alpha", true, true, 4, 2 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PNGBytes, TooFewSamplesGiveNoFile)
{
    // Two rows of 3 RGB pixels need 18 bytes.
    EXPECT_TRUE(PNGEncoder::encodeBytes(3, 2, QByteArray(17, 'x')).isEmpty());
    EXPECT_FALSE(PNGEncoder::encodeBytes(3, 2, QByteArray(18, 'x')).isEmpty());
    // A zero width gives no file even though enough samples are supplied.
    EXPECT_TRUE(PNGEncoder::encodeBytes(0, 2, QByteArray(18, 'x')).isEmpty());
}

// Within each group of four the last byte moves to the front, so 1 2 3 4 becomes 4 1 2 3; no byte
// crosses into the next group.
TEST(PNGBytes, RotatesEachValueRightByOneByte)
{
    const QByteArray in("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    EXPECT_EQ(
        bytesOf(PNGEncoder::convertARGBToRGBA(in)), (std::vector<int> { 4, 1, 2, 3, 8, 5, 6, 7 }));
    EXPECT_TRUE(PNGEncoder::convertARGBToRGBA(QByteArray()).isEmpty());
}

// --- Standard readers -------------------------------------------------------

struct ReaderCase
{
    const char *name;
    // Also compared in the test body, to tell which check suits the decoded picture.
    QByteArray (*encode)(const BitmapData &);
    bool alpha;
};

class PNGReaders : public ::testing::TestWithParam<ReaderCase>
{
};

TEST_P(PNGReaders, PngcheckAcceptsAndPixelsComeBackExactly)
{
    const ReaderCase &c = GetParam();
    const BitmapData source = SyntheticPicture::photo(211, 97, c.alpha);
    const QByteArray png = c.encode(source);

    const ImageTools::ToolResult check = ImageTools::runOnData("pngcheck", { "-v" }, png);
    // A machine without pngcheck fails this test; it is not skipped.
    ASSERT_TRUE(check.started) << "pngcheck is needed";
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();

    const QImage decoded = QImage::fromData(png, "PNG");
    ASSERT_FALSE(decoded.isNull());
    const BitmapData back = BitmapData::fromImage(decoded);
    ASSERT_EQ(back.width(), source.width());
    ASSERT_EQ(back.height(), source.height());
    // A gray file holds only the source's alpha. Decoded gray has equal red, green and blue, so
    // the low byte is compared with the source's top byte, and the full pixel comparison below
    // must be left out.
    if (c.encode == &PNGEncoder::encodeGrayscale) {
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x)
                ASSERT_EQ(back.pixel(x, y) & 0xFF, source.pixel(x, y) >> 24) << x << "," << y;
        }
        return;
    }
    EXPECT_EQ(back.hasAlpha(), c.alpha);
    EXPECT_EQ(back.pixels(), source.pixels());
}

// The gray case needs a source with alpha, since otherwise every sample would be 0xFF and
// misplaced pixels would go unnoticed.
INSTANTIATE_TEST_SUITE_P(Kinds, PNGReaders,
    ::testing::Values(ReaderCase { "rgb", &PNGEncoder::encode, false },
        ReaderCase { "rgba", &PNGEncoder::encode, true },
        ReaderCase { "gray", &PNGEncoder::encodeGrayscale, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PNGReaders, PngcheckAcceptsGrayWithAlpha)
{
    QByteArray samples;
    // Two bytes per pixel, gray then alpha. The conversion to char keeps the low 8 bits, and as 37
    // is odd, 256 steps run through every byte value.
    for (int i = 0; i < 16 * 9 * 2; ++i)
        samples.append(char(i * 37));
    const ImageTools::ToolResult check = ImageTools::runOnData(
        "pngcheck", {}, PNGEncoder::encodeBytes(16, 9, samples, true, true));
    ASSERT_TRUE(check.started) << "pngcheck is needed";
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
}

} // namespace
