/*
 * Fills a packed buffer of 32-bit ARGB pixels from a QImage or a vector, and copies it back out.
 * The constructor, setPixels() and fromImage() each force the alpha byte of an opaque bitmap as
 * they fill it, so toImage() can copy rows unchecked.
 */
#include "BitmapData.h"

#include <QImage>
#include <algorithm>
#include <cstring>

BitmapData::BitmapData(int width, int height, bool hasAlpha, std::uint32_t fill)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_hasAlpha(hasAlpha)
    , m_pixels(std::size_t(m_width) * m_height, hasAlpha ? fill : (fill | OpaqueAlpha))
{
    // A size such as 5 × 0 or -3 × 4 holds no pixels; both sides become 0 so the size agrees with
    // the empty buffer.
    if (m_pixels.empty())
        m_width = m_height = 0;
}

bool BitmapData::setPixels(std::vector<std::uint32_t> argb)
{
    if (argb.size() != m_pixels.size())
        return false;
    if (!m_hasAlpha) {
        for (std::uint32_t &p : argb)
            p |= OpaqueAlpha;
    }
    m_pixels = std::move(argb);
    return true;
}

BitmapData BitmapData::fromImage(const QImage &image)
{
    if (image.isNull())
        return {};
    const bool alpha = image.hasAlphaChannel();
    const QImage src = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    BitmapData bitmap(src.width(), src.height(), alpha, 0);
    // Row by row, since a QImage's scan lines need not follow each other without gaps.
    for (int y = 0; y < src.height(); ++y) {
        // Format_(A)RGB32 scan lines are native-endian 32-bit 0xAARRGGBB values.
        std::memcpy(bitmap.m_pixels.data() + std::size_t(y) * bitmap.m_width, src.constScanLine(y),
            std::size_t(bitmap.m_width) * sizeof(std::uint32_t));
    }
    // The raw copy bypasses setPixel(), so the alpha byte is forced here.
    if (!alpha) {
        for (std::uint32_t &p : bitmap.m_pixels)
            p |= OpaqueAlpha;
    }
    return bitmap;
}

QImage BitmapData::toImage() const
{
    if (isNull())
        return {};
    QImage image(m_width, m_height, m_hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < m_height; ++y)
        std::memcpy(image.scanLine(y), scanLine(y), std::size_t(m_width) * sizeof(std::uint32_t));
    return image;
}
