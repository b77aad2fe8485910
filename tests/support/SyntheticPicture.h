#pragma once

#include "bitmap/BitmapData.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// Pictures made by the tests themselves, so image tests and benchmarks need
// no downloaded files. Header-only: the benchmarks include it too.
namespace SyntheticPicture {

// Something a camera might have taken: a sky-like vertical gradient, a lit
// sphere with soft shading, a striped wall with hard edges and fine grain
// noise over all of it. Deterministic for a given size.
inline BitmapData photo(int width, int height, bool hasAlpha = false)
{
    BitmapData bitmap(width, height, hasAlpha, 0);
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    std::uint32_t seed = 0x9E3779B9u;
    const double cx = width * 0.62, cy = height * 0.45;
    const double radius = std::min(width, height) * 0.28;
    for (int y = 0; y < height; ++y) {
        const double fy = double(y) / std::max(1, height - 1);
        for (int x = 0; x < width; ++x) {
            const double fx = double(x) / std::max(1, width - 1);
            double r = 70 + 120 * fy + 30 * fx;
            double g = 110 + 90 * fy;
            double b = 200 - 80 * fy + 20 * std::sin(fx * 3.1);
            // Striped wall on the left third: edges and texture.
            if (fx < 0.33 && fy > 0.4) {
                const double stripe = std::sin(x * 0.35) > 0 ? 1.0 : 0.0;
                r = 150 + 60 * stripe + 10 * std::sin(y * 0.9);
                g = 90 + 40 * stripe;
                b = 60 + 20 * stripe;
            }
            const double dx = x - cx, dy = y - cy;
            const double d2 = (dx * dx + dy * dy) / (radius * radius);
            if (d2 < 1.0) {
                const double light
                    = 0.35 + 0.65 * std::sqrt(1.0 - d2) * (1.0 - 0.4 * (dx + dy) / radius / 2);
                r = 230 * light;
                g = 140 * light;
                b = 40 * light;
            }
            seed = seed * 1664525u + 1013904223u;
            const double grain = double(seed >> 24) / 255.0 * 12.0 - 6.0;
            auto clamp = [](double v) {
                return std::uint32_t(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
            };
            const std::uint32_t alpha
                = hasAlpha ? std::uint32_t((x * 255) / std::max(1, width - 1)) : 0xFF;
            pixels[std::size_t(y) * width + x]
                = alpha << 24 | clamp(r + grain) << 16 | clamp(g + grain) << 8 | clamp(b + grain);
        }
    }
    bitmap.setPixels(std::move(pixels));
    return bitmap;
}

// Peak signal-to-noise ratio in dB between a bitmap's red, green and blue and
// interleaved 8-bit RGB samples of the same size; infinity when identical.
inline double psnr(const BitmapData &source, const unsigned char *rgb)
{
    double sum = 0;
    for (int y = 0; y < source.height(); ++y) {
        const std::uint32_t *line = source.scanLine(y);
        for (int x = 0; x < source.width(); ++x, rgb += 3) {
            const std::uint32_t p = line[x];
            const double dr = double((p >> 16) & 0xFF) - rgb[0];
            const double dg = double((p >> 8) & 0xFF) - rgb[1];
            const double db = double(p & 0xFF) - rgb[2];
            sum += dr * dr + dg * dg + db * db;
        }
    }
    if (sum == 0)
        return std::numeric_limits<double>::infinity();
    const double mse = sum / (3.0 * source.width() * source.height());
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace SyntheticPicture
