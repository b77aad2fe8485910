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

BitmapData BitmapData::fromPixels(
    int width, int height, bool hasAlpha, std::vector<std::uint32_t> argb)
{
    if (width <= 0 || height <= 0 || argb.size() != std::size_t(width) * std::size_t(height))
        return {};
    BitmapData bitmap;
    bitmap.m_width = width;
    bitmap.m_height = height;
    bitmap.m_hasAlpha = hasAlpha;
    if (!hasAlpha) {
        for (std::uint32_t &p : argb)
            p |= OpaqueAlpha;
    }
    bitmap.m_pixels = std::move(argb);
    return bitmap;
}

BitmapData BitmapData::fromImage(const QImage &image)
{
    if (image.isNull())
        return {};
    const bool alpha = image.hasAlphaChannel();
    const QImage src = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int width = src.width();
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t(width) * std::size_t(src.height()));
    for (int y = 0; y < src.height(); ++y) {
        // Format_(A)RGB32 scan lines are native-endian 32-bit 0xAARRGGBB values.
        const auto *line = reinterpret_cast<const std::uint32_t *>(src.constScanLine(y));
        const auto rowStart = pixels.insert(pixels.end(), line, line + width);
        if (!alpha) {
            for (auto p = rowStart; p != pixels.end(); ++p)
                *p |= OpaqueAlpha;
        }
    }
    BitmapData bitmap;
    bitmap.m_width = width;
    bitmap.m_height = src.height();
    bitmap.m_hasAlpha = alpha;
    bitmap.m_pixels = std::move(pixels);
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
