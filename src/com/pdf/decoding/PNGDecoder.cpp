/*
 * Reads PNG header fields at fixed offsets and decodes plain RGBA files into bitmaps. decode()
 * checks the header, walks the chunks to the first IDAT, inflates it and unpacks the rows; a step
 * that fails yields no bitmap.
 */
#include "com/pdf/decoding/PNGDecoder.h"

#include <zlib.h>

namespace {

// Big enough for the pictures a note holds; a hostile header asks no more.
constexpr qint64 kMaxPixels = 8 * 1024 * 1024;

// Big-endian. Out of range gives -1, and a value with its top bit set comes out negative too, so a
// caller's test for <= 0 catches both.
qint32 int32At(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        return -1;
    const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
    return qint32((quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]);
}

int byteAt(const QByteArray &b, qsizetype at)
{
    return at < b.size() ? int(qint8(b.at(at))) : -1;
}

// The zlib stream inflated, at most limit bytes; empty when it is damaged.
QByteArray inflate(const QByteArray &data, qint64 limit)
{
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return {};
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    char chunk[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        rc = ::inflate(&z, Z_NO_FLUSH);
        // Input that ends early lands here as well: zlib then reports Z_BUF_ERROR, and the result
        // is empty rather than a partial picture.
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        out.append(chunk, qsizetype(sizeof chunk - z.avail_out));
        // Checked after each chunk, so the output passes the limit by at most 64 KiB before the
        // stream is refused.
        if (out.size() > limit) {
            rc = Z_DATA_ERROR;
            break;
        }
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray();
}

} // namespace

bool PNGDecoder::isPNG(const QByteArray &png)
{
    return png.size() >= 2 && ((quint16(uchar(png.at(0))) << 8) | uchar(png.at(1))) == HEADER;
}

// The 8-byte signature, then the chunk's length and type of 4 bytes each, put the width at 16.
int PNGDecoder::getWidth(const QByteArray &png)
{
    return isPNG(png) ? int32At(png, 16) : -1;
}

int PNGDecoder::getHeight(const QByteArray &png)
{
    return isPNG(png) ? int32At(png, 20) : -1;
}

int PNGDecoder::getBitsPerComponent(const QByteArray &png)
{
    return isPNG(png) ? byteAt(png, 24) : -1;
}

int PNGDecoder::getColorType(const QByteArray &png)
{
    return isPNG(png) ? byteAt(png, 25) : -1;
}

std::optional<BitmapData> PNGDecoder::decode(const QByteArray &png)
{
    if (!isPNG(png) || getColorType(png) != 6 || getBitsPerComponent(png) != 8
        || byteAt(png, 28) != 0)
        return std::nullopt;
    const int width = getWidth(png);
    const int height = getHeight(png);
    if (width <= 0 || height <= 0 || qint64(width) * height > kMaxPixels)
        return std::nullopt;
    // One filter byte and four samples per pixel: width 10 gives 41 bytes.
    const qint64 rowBytes = 1 + 4 * qint64(width);
    QByteArray inflated;
    // The first chunk after the header: signature 8, plus IHDR's 13 data bytes and the 12 around
    // them.
    qsizetype at = 33;
    while (at + 8 <= png.size()) {
        const qint32 length = int32At(png, at);
        if (length <= 0)
            break;
        // Length, type and CRC around the data: a length past what remains
        // is refused before anything is added to it.
        if (qint64(length) > qint64(png.size()) - at - 12)
            return std::nullopt;
        const QByteArray type = png.mid(at + 4, 4);
        if (type == "PLTE") {
            at += 12 + qsizetype(length);
            continue;
        }
        if (type == "IDAT") {
            inflated = inflate(png.mid(at + 8, length), rowBytes * height);
            break;
        }
        break; // nothing else may stand before the image data
    }
    // Also the exit for a file without usable image data, where inflated is still empty.
    if (inflated.size() < rowBytes * height)
        return std::nullopt;
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const uchar *>(inflated.constData() + y * rowBytes);
        if (row[0] != 0)
            return std::nullopt; // a filtered row would come out as noise
        for (int x = 0; x < width; ++x) {
            const uchar *p = row + 1 + 4 * x;
            // File order R, G, B, A becomes 0xAARRGGBB: bytes FF 40 20 80 give 0x80FF4020.
            pixels.push_back((std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16)
                | (std::uint32_t(p[1]) << 8) | p[2]);
        }
    }
    return BitmapData::fromPixels(width, height, true, std::move(pixels));
}
