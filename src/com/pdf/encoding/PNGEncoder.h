#pragma once

#include <QByteArray>
#include <cstdint>

class BitmapData;

// PNG files of one form: 8 bits per sample, no interlacing, filter None on
// every row, all image data in one zlib-compressed IDAT chunk, and only the
// IHDR, IDAT and IEND chunks. Every operation gives a new buffer; an empty one
// when there is no picture to write (an empty bitmap, too few sample bytes).
class PNGEncoder
{
public:
    enum ColorType : std::uint8_t {
        Gray = 0,
        RGB = 2,
        GrayAlpha = 4,
        RGBA = 6,
    };

    // zlib's default trade between speed and size.
    static constexpr int CompressionLevel = 6;
    // zlib's largest hash table: a few per cent faster on photos, and a
    // little smaller, for 128 KB more while a picture is compressed.
    static constexpr int HashMemoryLevel = 9;

    // RGBA when the bitmap has an alpha channel (even if every pixel is
    // opaque), else RGB.
    static QByteArray encode(const BitmapData &bitmap);
    // Gray levels taken from the pixels' alpha: an opaque bitmap comes out white.
    static QByteArray encodeGrayscale(const BitmapData &bitmap);
    // Rows of width × bytesPerPixel samples taken as they are from the start
    // of samples, which must hold at least height rows.
    static QByteArray encodeBytes(
        int width, int height, const QByteArray &samples, bool alpha = false, bool gray = false);

    // Each 32-bit big-endian value rotated right by 8 bits: bytes 1 2 3 4 come
    // out as 4 1 2 3 (RGBA data to ARGB). A trailing partial value is dropped.
    static QByteArray convertARGBToRGBA(const QByteArray &bytes);

    static int bytesPerPixel(int colorType);

private:
    static QByteArray createOutput();
    static QByteArray createIHDR(int width, int height, int colorType);
    static void writeChunk(QByteArray &png, const char *type, const QByteArray &data);
    static qsizetype beginChunk(QByteArray &png, const char *type);
    static void endChunk(QByteArray &png, qsizetype start);
    static std::uint32_t crc(const char *data, qsizetype length);

    template <typename FillRow>
    static QByteArray write(int width, int height, int colorType, FillRow fillRow);
};
