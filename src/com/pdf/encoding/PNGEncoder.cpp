/*
 * Builds a PNG in memory by appending chunks to one growing byte array. The bitmap encoders and
 * encodeBytes differ in how they fill a row of samples; the shared template write adds the filter
 * bytes, drives zlib and frames the result. A chunk is opened by beginChunk, which returns its
 * offset, and closed by endChunk, which works out length and CRC from what was appended since, so
 * chunks cannot be nested. No state is kept between calls.
 */
#include "PNGEncoder.h"

#include "bitmap/BitmapData.h"

#include <algorithm>
#include <vector>
#include <zlib.h>

namespace {

constexpr char Signature[8] = { '\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n' };

// Rows are handed to zlib in batches of about this many bytes.
constexpr qsizetype BatchBytes = 256 * 1024;

void appendU32(QByteArray &out, std::uint32_t v)
{
    // Most significant byte first, whatever the machine's byte order: 13 becomes 00 00 00 0D.
    const char bytes[4] = { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
    out.append(bytes, 4);
}

void putU32(char *out, std::uint32_t v)
{
    // Overwrites four bytes that must already exist, where appendU32 adds new ones.
    out[0] = char(v >> 24);
    out[1] = char(v >> 16);
    out[2] = char(v >> 8);
    out[3] = char(v);
}

} // namespace

int PNGEncoder::bytesPerPixel(int colorType)
{
    switch (colorType) {
    case Gray:
        return 1;
    case RGB:
        return 3;
    case GrayAlpha:
        return 2;
    case RGBA:
        return 4;
    default:
        return 0;
    }
}

QByteArray PNGEncoder::createOutput()
{
    // The array has no terminating zero, so sizeof gives exactly the 8 signature bytes.
    return QByteArray(Signature, sizeof Signature);
}

QByteArray PNGEncoder::createIHDR(int width, int height, int colorType)
{
    QByteArray ihdr;
    ihdr.reserve(13);
    appendU32(ihdr, std::uint32_t(width));
    appendU32(ihdr, std::uint32_t(height));
    ihdr.append(char(8)); // bits per sample
    ihdr.append(char(colorType));
    ihdr.append(char(0)); // deflate
    ihdr.append(char(0)); // adaptive filtering, every row filter None
    ihdr.append(char(0)); // not interlaced
    return ihdr;
}

// The CRC-32 of ISO 3309 / ITU-T V.42 that PNG names is zlib's crc32, which
// works several bytes at a time where a table walk takes one.
std::uint32_t PNGEncoder::crc(const char *data, qsizetype length)
{
    uLong c = crc32(0L, Z_NULL, 0);
    const auto *p = reinterpret_cast<const Bytef *>(data);
    while (length > 0) {
        // zlib takes the length as a uInt, narrower than qsizetype on 64-bit systems, so longer
        // data goes in pieces of at most 1 GiB, each continuing the CRC of the one before.
        const uInt part = uInt(std::min<qsizetype>(length, 0x40000000));
        c = crc32(c, p, part);
        p += part;
        length -= part;
    }
    return std::uint32_t(c);
}

qsizetype PNGEncoder::beginChunk(QByteArray &png, const char *type)
{
    // An offset rather than a pointer, because later appends may move the buffer.
    const qsizetype start = png.size();
    appendU32(png, 0); // length, filled in by endChunk
    png.append(type, 4);
    return start;
}

void PNGEncoder::endChunk(QByteArray &png, qsizetype start)
{
    // The 8 bytes taken off are the length field and the type. For IHDR, opened at offset 8, the
    // array has grown to 29 bytes here, so the length is 29 - 8 - 8 = 13. This has to be computed
    // before the CRC is appended.
    const qsizetype dataLength = png.size() - start - 8;
    putU32(png.data() + start, std::uint32_t(dataLength));
    // The CRC covers the type and the data, not the length.
    appendU32(png, crc(png.constData() + start + 4, dataLength + 4));
}

void PNGEncoder::writeChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    const qsizetype start = beginChunk(png, type);
    png.append(data);
    endChunk(png, start);
}

// The whole file: fillRow(y, samples) writes the samples of row y (without
// the filter byte); the rows are compressed straight into the IDAT chunk.
template <typename FillRow>
QByteArray PNGEncoder::write(int width, int height, int colorType, FillRow fillRow)
{
    if (width <= 0 || height <= 0)
        return {};
    // The extra byte is the row's filter type. An RGB row 1000 pixels wide takes 3001 bytes, which
    // gives 262144 / 3001 = 87 rows a batch; a row longer than a batch still goes through, one at
    // a time.
    const qsizetype rowBytes = 1 + qsizetype(width) * bytesPerPixel(colorType);
    const qsizetype rowsPerBatch = std::max<qsizetype>(1, BatchBytes / rowBytes);

    z_stream zs {};
    if (deflateInit2(
            &zs, CompressionLevel, Z_DEFLATED, MAX_WBITS, HashMemoryLevel, Z_DEFAULT_STRATEGY)
        != Z_OK)
        return {};

    QByteArray png = createOutput();
    writeChunk(png, "IHDR", createIHDR(width, height, colorType));
    const qsizetype idat = beginChunk(png, "IDAT");
    const qsizetype dataStart = png.size();
    qsizetype written = 0;
    // From here until the final resize the array is longer than its content, so written, not
    // png.size(), tells where the compressed data ends.
    png.resize(dataStart + qsizetype(deflateBound(&zs, uLong(rowBytes) * uLong(height))));

    std::vector<unsigned char> batch(
        std::size_t(rowBytes * std::min<qsizetype>(rowsPerBatch, height)));
    bool ok = true;
    for (int y = 0; y < height && ok;) {
        const int rows = int(std::min<qsizetype>(rowsPerBatch, height - y));
        for (int r = 0; r < rows; ++r) {
            unsigned char *row = batch.data() + r * rowBytes;
            row[0] = 0; // filter None
            fillRow(y + r, row + 1);
        }
        y += rows;
        // Only the last batch may finish the stream; the earlier ones leave zlib free to hold data
        // back.
        const int flush = y == height ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = batch.data();
        zs.avail_in = uInt(rows * rowBytes);
        int rc = Z_OK;
        // An ordinary batch is done once its input is consumed, even if output is still inside
        // zlib. The last one must repeat until Z_STREAM_END, or the tail of the stream would be
        // lost.
        do {
            if (png.size() - dataStart - written < 64)
                png.resize(png.size() + std::max<qsizetype>(64 * 1024, png.size() / 2));
            const qsizetype room = png.size() - dataStart - written;
            // Taken afresh on each pass, since the resize above may have moved the buffer.
            zs.next_out = reinterpret_cast<Bytef *>(png.data() + dataStart + written);
            zs.avail_out = uInt(std::min<qsizetype>(room, 0x40000000));
            const uInt before = zs.avail_out;
            rc = deflate(&zs, flush);
            written += before - zs.avail_out;
            if (rc == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
        } while (flush == Z_FINISH ? rc != Z_STREAM_END : zs.avail_in > 0);
    }
    // Runs after failure as well as success, so zlib's memory is released before either return.
    deflateEnd(&zs);
    if (!ok)
        return {};

    // Cuts off the unused room first, because endChunk takes the chunk's length from the array's
    // size.
    png.resize(dataStart + written);
    endChunk(png, idat);
    writeChunk(png, "IEND", QByteArray());
    return png;
}

QByteArray PNGEncoder::encode(const BitmapData &bitmap)
{
    if (bitmap.hasAlpha()) {
        return write(bitmap.width(), bitmap.height(), RGBA, [&](int y, unsigned char *out) {
            const std::uint32_t *line = bitmap.scanLine(y);
            for (int x = 0; x < bitmap.width(); ++x) {
                // Alpha is in the top byte, then red, green and blue: 0x80112233 is written as 11
                // 22 33 80.
                const std::uint32_t p = line[x];
                *out++ = (unsigned char)(p >> 16);
                *out++ = (unsigned char)(p >> 8);
                *out++ = (unsigned char)p;
                *out++ = (unsigned char)(p >> 24);
            }
        });
    }
    return write(bitmap.width(), bitmap.height(), RGB, [&](int y, unsigned char *out) {
        const std::uint32_t *line = bitmap.scanLine(y);
        for (int x = 0; x < bitmap.width(); ++x) {
            const std::uint32_t p = line[x];
            *out++ = (unsigned char)(p >> 16);
            *out++ = (unsigned char)(p >> 8);
            *out++ = (unsigned char)p;
        }
    });
}

QByteArray PNGEncoder::encodeGrayscale(const BitmapData &bitmap)
{
    return write(bitmap.width(), bitmap.height(), Gray, [&](int y, unsigned char *out) {
        const std::uint32_t *line = bitmap.scanLine(y);
        for (int x = 0; x < bitmap.width(); ++x)
            out[x] = (unsigned char)(line[x] >> 24);
    });
}

QByteArray PNGEncoder::encodeBytes(
    int width, int height, const QByteArray &samples, bool alpha, bool gray)
{
    const int colorType = gray ? (alpha ? GrayAlpha : Gray) : (alpha ? RGBA : RGB);
    // Has to come before the division below, which a width of 0 would turn into a division by
    // zero.
    if (width <= 0 || height <= 0)
        return {};
    // Whole rows are counted by division, so no product with height can overflow. For 10 x 10 RGB
    // a row is 30 bytes: 299 bytes hold only 9 rows and are refused, while bytes beyond 300 are
    // ignored.
    const qsizetype sampleRow = qsizetype(width) * bytesPerPixel(colorType);
    // Reading past the end would write whatever memory follows into the file.
    if (samples.size() / sampleRow < height)
        return {};
    return write(width, height, colorType, [&](int y, unsigned char *out) {
        std::copy_n(samples.constData() + y * sampleRow, sampleRow, reinterpret_cast<char *>(out));
    });
}

QByteArray PNGEncoder::convertARGBToRGBA(const QByteArray &bytes)
{
    const qsizetype count = bytes.size() / 4;
    // Can be left uninitialized because the loop writes all four bytes of every value.
    QByteArray out(count * 4, Qt::Uninitialized);
    const char *in = bytes.constData();
    char *o = out.data();
    for (qsizetype i = 0; i < count; ++i, in += 4, o += 4) {
        o[0] = in[3];
        o[1] = in[0];
        o[2] = in[1];
        o[3] = in[2];
    }
    return out;
}
