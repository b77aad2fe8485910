#include "com/pdf/encoding/JPEGEncoder.h"

#include "bitmap/BitmapData.h"
#include "support/ImageTools.h"
#include "support/SyntheticPicture.h"

#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <vector>

namespace {

std::vector<int> bytesOf(const QByteArray &data)
{
    return std::vector<int>(reinterpret_cast<const unsigned char *>(data.constData()),
        reinterpret_cast<const unsigned char *>(data.constData()) + data.size());
}

struct Segment
{
    int marker = 0;
    QByteArray body; // without marker and length
};

// The segments up to and including SOS, then the entropy-coded data between
// SOS and the final EOI.
struct JpegFile
{
    bool valid = false;
    std::vector<Segment> segments;
    QByteArray scan;

    const Segment *find(int marker) const
    {
        for (const Segment &s : segments) {
            if (s.marker == marker)
                return &s;
        }
        return nullptr;
    }
};

JpegFile parse(const QByteArray &file)
{
    JpegFile jpeg;
    auto u8 = [&](qsizetype i) { return int(static_cast<unsigned char>(file[i])); };
    if (file.size() < 4 || u8(0) != 0xFF || u8(1) != 0xD8)
        return jpeg;
    qsizetype pos = 2;
    while (pos + 4 <= file.size()) {
        if (u8(pos) != 0xFF)
            return jpeg;
        const int marker = 0xFF00 | u8(pos + 1);
        const int length = u8(pos + 2) << 8 | u8(pos + 3);
        if (length < 2 || pos + 2 + length > file.size())
            return jpeg;
        jpeg.segments.push_back(Segment { marker, file.mid(pos + 4, length - 2) });
        pos += 2 + length;
        if (marker == 0xFFDA)
            break;
    }
    if (file.size() - pos < 2 || u8(file.size() - 2) != 0xFF || u8(file.size() - 1) != 0xD9)
        return jpeg;
    jpeg.scan = file.mid(pos, file.size() - 2 - pos);
    jpeg.valid = true;
    return jpeg;
}

// DQT tables by id, 64 bytes each in file order; DHT tables by class/id byte,
// counts followed by symbols.
std::map<int, QByteArray> quantTables(const JpegFile &jpeg)
{
    std::map<int, QByteArray> tables;
    for (const Segment &s : jpeg.segments) {
        if (s.marker != 0xFFDB)
            continue;
        for (qsizetype p = 0; p + 65 <= s.body.size(); p += 65)
            tables[s.body[p] & 0x0F] = s.body.mid(p + 1, 64);
    }
    return tables;
}

std::map<int, QByteArray> huffmanTables(const JpegFile &jpeg)
{
    std::map<int, QByteArray> tables;
    for (const Segment &s : jpeg.segments) {
        if (s.marker != 0xFFC4)
            continue;
        qsizetype p = 0;
        while (p + 17 <= s.body.size()) {
            int symbols = 0;
            for (int i = 1; i <= 16; ++i)
                symbols += static_cast<unsigned char>(s.body[p + i]);
            tables[static_cast<unsigned char>(s.body[p])] = s.body.mid(p + 1, 16 + symbols);
            p += 17 + symbols;
        }
    }
    return tables;
}

BitmapData filled(int width, int height, std::uint32_t argb)
{
    return BitmapData(width, height, false, argb);
}

QByteArray toPpm(const BitmapData &bitmap)
{
    QByteArray ppm
        = QStringLiteral("P6\n%1 %2\n255\n").arg(bitmap.width()).arg(bitmap.height()).toLatin1();
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const std::uint32_t p = bitmap.pixel(x, y);
            ppm.append(char(p >> 16));
            ppm.append(char(p >> 8));
            ppm.append(char(p));
        }
    }
    return ppm;
}

// The first row of a table in natural order, read from its zig-zag layout.
std::vector<int> firstRow(const std::array<std::uint8_t, 64> &zigzagTable)
{
    constexpr int places[8] = { 0, 1, 5, 6, 14, 15, 27, 28 };
    std::vector<int> row;
    for (int place : places)
        row.push_back(zigzagTable[place]);
    return row;
}

// --- Quality and tables -----------------------------------------------------

struct QualityCase
{
    const char *name;
    int quality;
    int effectiveQuality;
    int scaleFactor;
    std::vector<int> luminanceRow;
    std::vector<int> chrominanceRow;
};

class JPEGQuality : public ::testing::TestWithParam<QualityCase>
{
};

TEST_P(JPEGQuality, ScalesTheStandardTables)
{
    const QualityCase &c = GetParam();
    const JPEGEncoder encoder(c.quality);
    EXPECT_EQ(encoder.quality(), c.effectiveQuality);
    EXPECT_EQ(encoder.scaleFactor(), c.scaleFactor);
    EXPECT_EQ(firstRow(encoder.luminanceTable()), c.luminanceRow);
    EXPECT_EQ(firstRow(encoder.chrominanceTable()), c.chrominanceRow);
}

const std::vector<int> All255(8, 255);
const std::vector<int> All1(8, 1);

INSTANTIATE_TEST_SUITE_P(Rows, JPEGQuality,
    ::testing::Values(QualityCase { "negative_is_1", -7, 1, 5000, All255, All255 },
        QualityCase { "zero_is_1", 0, 1, 5000, All255, All255 },
        QualityCase { "q1", 1, 1, 5000, All255, All255 },
        QualityCase { "q15", 15, 15, 333, { 53, 37, 33, 53, 80, 133, 170, 203 },
            { 57, 60, 80, 157, 255, 255, 255, 255 } },
        QualityCase { "q49", 49, 49, 102, { 16, 11, 10, 16, 24, 41, 52, 62 },
            { 17, 18, 24, 48, 101, 101, 101, 101 } },
        QualityCase { "q50_is_the_standard", 50, 50, 100, { 16, 11, 10, 16, 24, 40, 51, 61 },
            { 17, 18, 24, 47, 99, 99, 99, 99 } },
        QualityCase { "q100", 100, 100, 0, All1, All1 },
        QualityCase { "above_100_is_100", 101, 100, 0, All1, All1 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JPEGQualityTables, ExtremesFillEveryEntry)
{
    for (auto [quality, value] : { std::pair { 1, 255 }, std::pair { 100, 1 } }) {
        const JPEGEncoder encoder(quality);
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(encoder.luminanceTable()[i], value) << quality << " " << i;
            EXPECT_EQ(encoder.chrominanceTable()[i], value) << quality << " " << i;
        }
    }
}

// The reference library scales the same standard tables by the same rule and
// writes the standard Huffman tables unless asked to optimise: every table we
// write must equal its, byte for byte.
class JPEGReferenceTables : public ::testing::TestWithParam<int>
{
};

TEST_P(JPEGReferenceTables, EqualTheReferenceLibrarys)
{
    const int quality = GetParam();
    const BitmapData picture = SyntheticPicture::photo(16, 16);
    const ImageTools::ToolResult cjpeg = ImageTools::runOnData("cjpeg",
        { "-baseline", "-quality", QString::number(quality), "-sample", "1x1,1x1,1x1", "-dct",
            "float" },
        toPpm(picture));
    ASSERT_TRUE(cjpeg.started) << "cjpeg (libjpeg-turbo-progs) is needed";
    ASSERT_EQ(cjpeg.exitCode, 0) << cjpeg.err.toStdString();
    const JpegFile reference = parse(cjpeg.out);
    const JpegFile ours = parse(JPEGEncoder(quality).encode(picture));
    ASSERT_TRUE(reference.valid);
    ASSERT_TRUE(ours.valid);
    EXPECT_EQ(quantTables(ours), quantTables(reference));
    EXPECT_EQ(huffmanTables(ours), huffmanTables(reference));
    EXPECT_EQ(huffmanTables(ours).size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Qualities, JPEGReferenceTables, ::testing::Values(1, 15, 49, 50, 75, 100));

// --- File layout ------------------------------------------------------------

TEST(JPEGLayout, SegmentsInOrderWithTheirLengths)
{
    const QByteArray file = JPEGEncoder(50).encode(filled(1, 1, 0xFF000000));
    const JpegFile jpeg = parse(file);
    ASSERT_TRUE(jpeg.valid);
    std::vector<std::pair<int, int>> markersAndLengths;
    for (const Segment &s : jpeg.segments)
        markersAndLengths.emplace_back(s.marker, int(s.body.size()) + 2);
    const std::vector<std::pair<int, int>> expected { { 0xFFE0, 16 }, { 0xFFDB, 132 },
        { 0xFFC0, 17 }, { 0xFFC4, 418 }, { 0xFFDA, 12 } };
    EXPECT_EQ(markersAndLengths, expected);

    EXPECT_EQ(bytesOf(jpeg.find(0xFFE0)->body),
        (std::vector<int> { 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0 }));
    // Precision 8, height 1, width 1, then the three components.
    EXPECT_EQ(bytesOf(jpeg.find(0xFFC0)->body),
        (std::vector<int> { 8, 0, 1, 0, 1, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1 }));
    EXPECT_EQ(bytesOf(jpeg.find(0xFFDA)->body),
        (std::vector<int> { 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0 }));
    const QByteArray &dqt = jpeg.find(0xFFDB)->body;
    EXPECT_EQ(dqt[0], 0);
    EXPECT_EQ(dqt[65], 1);
    // The DHT segment with its marker is 420 bytes, DQT 134.
    EXPECT_EQ(file.indexOf("\xFF\xC4"), 2 + 18 + 134 + 19);
    EXPECT_EQ(file.indexOf("\xFF\xDA"), 2 + 18 + 134 + 19 + 420);
}

TEST(JPEGLayout, SizeGoesIntoTheFrameHeader)
{
    const JpegFile jpeg = parse(JPEGEncoder().encode(filled(300, 2, 0xFF808080)));
    ASSERT_TRUE(jpeg.valid);
    const std::vector<int> sof = bytesOf(jpeg.find(0xFFC0)->body);
    EXPECT_EQ(
        (std::vector<int>(sof.begin() + 1, sof.begin() + 5)), (std::vector<int> { 0, 2, 1, 44 }));
}

TEST(JPEGLayout, NoFrameForAnEmptyOrOversizedBitmap)
{
    JPEGEncoder encoder;
    EXPECT_TRUE(encoder.encode(BitmapData()).isEmpty());
    EXPECT_TRUE(encoder.encode(filled(JPEGEncoder::MaxDimension + 1, 1, 0xFF000000)).isEmpty());
    EXPECT_FALSE(encoder.encode(filled(JPEGEncoder::MaxDimension, 1, 0xFF000000)).isEmpty());
}

// --- Scan data --------------------------------------------------------------

struct ScanCase
{
    const char *name;
    int width;
    int height;
    std::uint32_t argb;
    std::vector<int> scan;
};

class JPEGScan : public ::testing::TestWithParam<ScanCase>
{
};

TEST_P(JPEGScan, CodesTheBlocksBitForBit)
{
    const ScanCase &c = GetParam();
    const JpegFile jpeg = parse(JPEGEncoder(50).encode(filled(c.width, c.height, c.argb)));
    ASSERT_TRUE(jpeg.valid);
    EXPECT_EQ(bytesOf(jpeg.scan), c.scan);
}

INSTANTIATE_TEST_SUITE_P(Quality50, JPEGScan,
    ::testing::Values(
        // Y: DC difference -64 (category 7) and end of block; Cb, Cr: 0 and end
        // of block. 24 bits end on a byte, so a whole byte of 1-bits follows.
        ScanCase { "black_8x8", 8, 8, 0xFF000000, { 0xF3, 0xFA, 0x00, 0xFF, 0x00 } },
        // DC 63.5 rounds away from zero to 64.
        ScanCase { "white_8x8", 8, 8, 0xFFFFFFFF, { 0xF4, 0x0A, 0x00, 0xFF, 0x00 } },
        ScanCase { "black_1x1_padded_black", 1, 1, 0xFF000000, { 0xF3, 0xFA, 0x00, 0xFF, 0x00 } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JPEGBlocks, PixelsBeyondTheEdgesCountAsBlack)
{
    // A 10 × 10 picture codes as the 16 × 16 one that has it in its top-left
    // corner and black elsewhere: 2 × 2 blocks.
    const BitmapData photo = SyntheticPicture::photo(10, 10);
    BitmapData padded(16, 16, false, 0xFF000000);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x)
            padded.setPixel(x, y, photo.pixel(x, y));
    }
    JPEGEncoder encoder(75);
    const JpegFile small = parse(encoder.encode(photo));
    const JpegFile large = parse(encoder.encode(padded));
    ASSERT_TRUE(small.valid);
    ASSERT_TRUE(large.valid);
    EXPECT_EQ(bytesOf(small.scan), bytesOf(large.scan));
    EXPECT_NE(bytesOf(small.find(0xFFC0)->body), bytesOf(large.find(0xFFC0)->body));
}

TEST(JPEGBlocks, AlphaHasNoEffect)
{
    const BitmapData opaque = SyntheticPicture::photo(37, 21, false);
    BitmapData translucent(37, 21, true);
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 37; ++x)
            translucent.setPixel(
                x, y, (opaque.pixel(x, y) & 0x00FFFFFF) | std::uint32_t((x * 7 + y) & 0xFF) << 24);
    }
    JPEGEncoder encoder(50);
    EXPECT_EQ(encoder.encode(opaque), encoder.encode(translucent));
}

TEST(JPEGBlocks, EveryEncodingStartsAfresh)
{
    // DC predictions and the bit writer must not leak from one picture into
    // the next: a reused encoder gives what a new one gives.
    const BitmapData first = SyntheticPicture::photo(40, 24);
    const BitmapData second = filled(9, 9, 0xFF336699);
    JPEGEncoder reused(15);
    const QByteArray a = reused.encode(first);
    const QByteArray b = reused.encode(second);
    EXPECT_EQ(a, JPEGEncoder(15).encode(first));
    EXPECT_EQ(b, JPEGEncoder(15).encode(second));
    EXPECT_EQ(reused.encode(first), a);
}

// --- Fixed output ------------------------------------------------------------

// Made from integers only, so it is the same on every machine: gradients with
// a little noise, hard white stripes, and a strip of pure noise on the right
// that gives large coefficients, long codes and stuffed bytes. 77 × 45 leaves
// partial blocks on both edges.
BitmapData mixedPicture()
{
    const int width = 77;
    const int height = 45;
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            std::uint32_t p;
            if (x >= 60)
                p = seed >> 8;
            else if ((x / 5 + y / 3) % 4 == 0)
                p = 0xFFFFFF;
            else
                p = std::uint32_t((x * 3 + (seed >> 29)) & 0xFF) << 16
                    | std::uint32_t((y * 5) & 0xFF) << 8 | std::uint32_t((x + y) * 2 & 0xFF);
            pixels[std::size_t(y) * width + x] = 0xFF000000u | p;
        }
    }
    BitmapData bitmap(width, height, false);
    bitmap.setPixels(std::move(pixels));
    return bitmap;
}

std::uint64_t fnv1a(const QByteArray &data)
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (char c : data) {
        hash ^= std::uint8_t(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

struct PinnedCase
{
    int quality;
    qsizetype size;
    std::uint64_t hash;
};

class JPEGPinnedBytes : public ::testing::TestWithParam<PinnedCase>
{
};

// The bytes the encoder wrote when it was first checked against the decoder
// tests. Speed work on the transform or the coder must leave them as they are.
TEST_P(JPEGPinnedBytes, StayTheSameOnEveryPath)
{
    const PinnedCase &c = GetParam();
    const BitmapData picture = mixedPicture();
    for (JPEGEncoder::Kernel kernel :
        { JPEGEncoder::Kernel::Auto, JPEGEncoder::Kernel::Portable, JPEGEncoder::Kernel::Avx2,
            JPEGEncoder::Kernel::Avx512 }) {
        const QByteArray file = JPEGEncoder(c.quality, kernel).encode(picture);
        EXPECT_EQ(file.size(), c.size);
        EXPECT_EQ(fnv1a(file), c.hash);
    }
}

INSTANTIATE_TEST_SUITE_P(Mixed77x45, JPEGPinnedBytes,
    ::testing::Values(PinnedCase { 1, 923, 0xCBEF72C089645D9Cull },
        PinnedCase { 15, 1409, 0xB57B6BE471E4F34Dull },
        PinnedCase { 50, 2644, 0x423B6A476E62800Cull },
        PinnedCase { 75, 3615, 0xBFA6A14EE574F3BFull },
        PinnedCase { 100, 12107, 0x1464BEF2D9721DF4ull }),
    [](const auto &info) { return "q" + std::to_string(info.param.quality); });

class JPEGKernels : public ::testing::TestWithParam<int>
{
};

TEST_P(JPEGKernels, EveryKernelGivesThePortableBytes)
{
    const int quality = GetParam();
    JPEGEncoder portable(quality, JPEGEncoder::Kernel::Portable);
    int checked = 0;
    for (JPEGEncoder::Kernel kernel : { JPEGEncoder::Kernel::Avx2, JPEGEncoder::Kernel::Avx512 }) {
        JPEGEncoder fast(quality, kernel);
        if (fast.kernel() != kernel)
            continue; // not on this processor
        ++checked;
        for (const BitmapData &picture : { SyntheticPicture::photo(203, 157, true),
                 SyntheticPicture::photo(64, 48), mixedPicture(), filled(9, 17, 0xFFFFFFFF) })
            EXPECT_EQ(fast.encode(picture), portable.encode(picture))
                << int(kernel) << ": " << picture.width() << " x " << picture.height();
    }
    if (checked == 0)
        GTEST_SKIP() << "no AVX2 on this processor";
}

// Auto takes the widest kernel there is; a kernel the processor lacks gives
// way to a narrower one, never a wider one.
TEST(JPEGKernelChoice, NeverWiderThanAsked)
{
    EXPECT_EQ(JPEGEncoder(50, JPEGEncoder::Kernel::Portable).kernel(), JPEGEncoder::Kernel::Portable);
    EXPECT_NE(JPEGEncoder(50, JPEGEncoder::Kernel::Avx2).kernel(), JPEGEncoder::Kernel::Avx512);
    const JPEGEncoder::Kernel best = JPEGEncoder(50).kernel();
    EXPECT_NE(best, JPEGEncoder::Kernel::Auto);
    EXPECT_EQ(JPEGEncoder(50, JPEGEncoder::Kernel::Avx512).kernel(), best);
    if (best == JPEGEncoder::Kernel::Avx512) {
        EXPECT_EQ(JPEGEncoder(50, JPEGEncoder::Kernel::Avx2).kernel(), JPEGEncoder::Kernel::Avx2);
    }
}

INSTANTIATE_TEST_SUITE_P(Qualities, JPEGKernels, ::testing::Values(1, 15, 50, 90, 100));

// --- Decoding with the standard tool ----------------------------------------

// PSNR of a JPEG file decoded by djpeg against its source; NaN when djpeg
// fails, warns or gives another size.
double djpegPsnr(const BitmapData &source, const QByteArray &file)
{
    const ImageTools::ToolResult djpeg = ImageTools::runOnData("djpeg", { "-pnm" }, file);
    EXPECT_TRUE(djpeg.started) << "djpeg (libjpeg-turbo-progs) is needed";
    EXPECT_EQ(djpeg.exitCode, 0) << djpeg.err.toStdString();
    // libjpeg warns on stderr about anything odd in the stream.
    EXPECT_TRUE(djpeg.err.isEmpty()) << djpeg.err.toStdString();
    const ImageTools::Ppm decoded = ImageTools::parsePpm(djpeg.out);
    EXPECT_EQ(decoded.width, source.width());
    EXPECT_EQ(decoded.height, source.height());
    if (djpeg.exitCode != 0 || decoded.width != source.width() || decoded.height != source.height())
        return std::numeric_limits<double>::quiet_NaN();
    return SyntheticPicture::psnr(
        source, reinterpret_cast<const unsigned char *>(decoded.rgb.constData()));
}

struct DecodeCase
{
    const char *name;
    int width;
    int height;
    int quality;
    double minPsnr; // dB
};

class JPEGDecodes : public ::testing::TestWithParam<DecodeCase>
{
};

// The bound is absolute. For pictures of whole blocks it is also relative to
// the reference library encoding the same picture with the same tables,
// sampling and float transform, so a subtle fault in the transform or the
// rounding shows as lost decibels. (Partial blocks are not compared: we pad
// them with black, the library repeats the edge pixels, which costs us some
// quality along those edges.)
TEST_P(JPEGDecodes, WithDjpegCloseToTheSource)
{
    const DecodeCase &c = GetParam();
    const BitmapData source = SyntheticPicture::photo(c.width, c.height);
    const double ours = djpegPsnr(source, JPEGEncoder(c.quality).encode(source));
    EXPECT_GE(ours, c.minPsnr);
    if (c.width % 8 != 0 || c.height % 8 != 0)
        return;

    const ImageTools::ToolResult cjpeg = ImageTools::runOnData("cjpeg",
        { "-baseline", "-quality", QString::number(c.quality), "-sample", "1x1,1x1,1x1", "-dct",
            "float" },
        toPpm(source));
    ASSERT_EQ(cjpeg.exitCode, 0) << cjpeg.err.toStdString();
    const double reference = djpegPsnr(source, cjpeg.out);
    EXPECT_GE(ours, reference - 0.1) << "reference " << reference;
}

INSTANTIATE_TEST_SUITE_P(Photo, JPEGDecodes,
    ::testing::Values(DecodeCase { "q15_whole_blocks", 128, 96, 15, 27.0 },
        DecodeCase { "q50_whole_blocks", 128, 96, 50, 30.0 },
        DecodeCase { "q100_whole_blocks", 128, 96, 100, 49.0 },
        DecodeCase { "q15_partial_blocks", 203, 157, 15, 27.0 },
        DecodeCase { "q50_partial_blocks", 203, 157, 50, 30.5 },
        DecodeCase { "q100_partial_blocks", 203, 157, 100, 49.0 },
        DecodeCase { "q50_one_pixel_strip", 333, 1, 50, 27.5 }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
