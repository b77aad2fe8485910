#pragma once

#include <cstdint>
#include <vector>

class QImage;

// A picture in memory: 32-bit ARGB pixels (alpha in the top byte), rows from
// the top. An opaque bitmap has no alpha channel: every pixel it holds reads
// back with alpha 0xFF, whatever was written.
class BitmapData
{
public:
    BitmapData() = default;
    BitmapData(int width, int height, bool hasAlpha = true, std::uint32_t fill = 0xFFFFFFFF);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool hasAlpha() const { return m_hasAlpha; }
    bool isNull() const { return m_width == 0 || m_height == 0; }

    std::uint32_t pixel(int x, int y) const { return m_pixels[std::size_t(y) * m_width + x]; }
    void setPixel(int x, int y, std::uint32_t argb)
    {
        m_pixels[std::size_t(y) * m_width + x] = m_hasAlpha ? argb : (argb | OpaqueAlpha);
    }

    // All pixels, width × height of them, row after row.
    const std::vector<std::uint32_t> &pixels() const { return m_pixels; }
    const std::uint32_t *scanLine(int y) const
    {
        return m_pixels.data() + std::size_t(y) * m_width;
    }
    // Replaces every pixel at once; false (and nothing changed) unless the
    // vector holds exactly width × height pixels.
    bool setPixels(std::vector<std::uint32_t> argb);

    // A bitmap that takes the pixels as they are, width × height of them,
    // row after row (null when the count is not that): no buffer is filled
    // first only to be overwritten.
    static BitmapData fromPixels(
        int width, int height, bool hasAlpha, std::vector<std::uint32_t> argb);
    // Null bitmap for a null image; the alpha channel follows the image's.
    static BitmapData fromImage(const QImage &image);
    QImage toImage() const;

private:
    static constexpr std::uint32_t OpaqueAlpha = 0xFF000000u;

    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = true;
    std::vector<std::uint32_t> m_pixels;
};
