#pragma once

#include "bitmap/BitmapData.h"

#include <QByteArray>
#include <optional>

// Header fields of a PNG file, and the PNG files our encoder writes for a
// bitmap with alpha (8-bit RGBA, one IDAT, filter None) read back into a
// bitmap. Only the first two signature bytes are tested, as the export needs.
namespace PNGDecoder {

inline constexpr quint16 HEADER = 0x8950;

bool isPNG(const QByteArray &png);
// -1 when the buffer is not a PNG.
int getWidth(const QByteArray &png);
int getHeight(const QByteArray &png);
int getBitsPerComponent(const QByteArray &png);
int getColorType(const QByteArray &png);

// The bitmap, or none for anything but that form (a palette file, other
// depths or colour types, interlacing, row filters other than None, data
// that does not inflate to whole rows) and for a picture above 8 Mi pixels.
std::optional<BitmapData> decode(const QByteArray &png);

} // namespace PNGDecoder
