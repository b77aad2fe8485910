// Our PNG encoder against libpng writing the same file form: 8 bits per
// sample, filter None on every row, the same zlib level and strategy (ours
// gives zlib its largest hash table, libpng keeps zlib's default). Both
// read the same ARGB bitmap and build their output afresh on every encode.
#include "PairedTiming.h"
#include "bitmap/BitmapData.h"
#include "com/pdf/encoding/PNGEncoder.h"
#include "support/SyntheticPicture.h"

#include <benchmark/benchmark.h>
#include <map>
#include <png.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Builds each combination of size and alpha once and keeps it for the whole run. A std::map
// doesn't move its elements when others are added, so references handed out earlier stay valid.
const BitmapData &picture(int width, int height, bool alpha)
{
    static std::map<std::tuple<int, int, bool>, BitmapData> pictures;
    auto it = pictures.find({ width, height, alpha });
    if (it == pictures.end()) {
        it = pictures
                 .emplace(std::tuple { width, height, alpha },
                     SyntheticPicture::photo(width, height, alpha))
                 .first;
    }
    return it->second;
}

void appendToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto *out = static_cast<std::vector<unsigned char> *>(png_get_io_ptr(png));
    // libpng hands over the file in pieces, in order, so each piece goes at the end of what is
    // already there.
    out->insert(out->end(), data, data + length);
}

std::vector<unsigned char> referenceEncode(const BitmapData &bitmap)
{
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point with a non-zero value. The empty
    // vector returned then is what the caller takes as a failed encode.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendToVector, nullptr);
    png_set_IHDR(png, info, png_uint_32(bitmap.width()), png_uint_32(bitmap.height()), 8,
        bitmap.hasAlpha() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Left to itself, libpng chooses filters per row for 8-bit colour, and zlib would then be
    // given different bytes from ours.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, PNGEncoder::CompressionLevel);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    // This writes the header, so size, colour type and compression must be settled before it. The
    // swaps set below change only the rows.
    png_write_info(png, info);
    // Our ARGB pixels lie in memory as B, G, R, A on this little-endian
    // machine: libpng swaps to RGB and, without alpha, drops the fourth byte.
    png_set_bgr(png);
    // The header says three samples per pixel but a bitmap row still has four bytes for each. At
    // 640 pixels libpng reads 2560 bytes and keeps 1920.
    if (!bitmap.hasAlpha())
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < bitmap.height(); ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(bitmap.scanLine(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void BM_PngEncode(benchmark::State &state, int width, int height, bool alpha)
{
    // Fetched before the timed part, so drawing the picture counts for neither side.
    const BitmapData &bitmap = picture(width, height, alpha);
    // Both results live outside the lambdas, so the last encode of each is still there for the
    // size comparison.
    QByteArray ours;
    std::vector<unsigned char> reference;
    PairedTiming::compare(
        state,
        [&] {
            ours = PNGEncoder::encode(bitmap);
            benchmark::DoNotOptimize(ours.data());
        },
        [&] {
            reference = referenceEncode(bitmap);
            benchmark::DoNotOptimize(reference.data());
        });
    // An empty reference would also make the ratio below divide by zero.
    if (ours.isEmpty() || reference.empty()) {
        state.SkipWithError("an encoder gave no file");
        return;
    }
    // Above 1 means our file is the larger one.
    state.counters["size_ratio"] = double(ours.size()) / double(reference.size());
}

} // namespace

int main(int argc, char **argv)
{
    // 0.3, 2 and 12 megapixels at 4:3.
    const struct
    {
        const char *name;
        int width, height;
    } sizes[] = { { "0.3MP", 640, 480 }, { "2MP", 1632, 1224 }, { "12MP", 4000, 3000 } };
    for (const auto &s : sizes) {
        for (bool alpha : { false, true }) {
            const std::string name
                = std::string("PngEncode/") + s.name + (alpha ? "/rgba" : "/rgb");
            // The lambda copies width, height and alpha because it runs later, from runBenchmarks,
            // when the loop variables are gone.
            PairedTiming::paired(benchmark::RegisterBenchmark(name.c_str(),
                                     [w = s.width, h = s.height, alpha](benchmark::State &state) {
                                         BM_PngEncode(state, w, h, alpha);
                                     }))
                ->Unit(benchmark::kMillisecond);
        }
    }
    return PairedTiming::runBenchmarks(
        argc, argv, "ours = PNGEncoder; reference = libpng, same form, level and strategy");
}
