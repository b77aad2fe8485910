// Our JPEG encoder against libjpeg-turbo set up the same way: baseline, the
// standard tables scaled for quality Q, 4:4:4 sampling, no Huffman
// optimisation. The reference runs twice, as separate benchmarks: with its
// default integer transform (islow) and with its float one, the kind of
// arithmetic ours uses. Both sides read the same ARGB bitmap and allocate
// their output afresh on every encode. A pair whose files differ in their
// quantisation tables or sampling factors is reported as an error, not
// timed.
#include "PairedTiming.h"
#include "bitmap/BitmapData.h"
#include "com/pdf/encoding/JPEGEncoder.h"
#include "support/SyntheticPicture.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <jpeglib.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const BitmapData &picture(int width, int height)
{
    static std::map<std::pair<int, int>, BitmapData> pictures;
    auto it = pictures.find({ width, height });
    if (it == pictures.end())
        it = pictures.emplace(std::pair { width, height }, SyntheticPicture::photo(width, height))
                 .first;
    return it->second;
}

// libjpeg's own buffer, kept as it comes: ours is not copied either.
struct Encoded
{
    std::unique_ptr<unsigned char, decltype(&std::free)> data { nullptr, &std::free };
    std::size_t size = 0;
};

Encoded referenceEncode(const BitmapData &bitmap, int quality, J_DCT_METHOD transform)
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr jerr {};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(bitmap.width());
    cinfo.image_height = JDIMENSION(bitmap.height());
    // Our ARGB pixels lie in memory as B, G, R, A on this little-endian machine.
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    for (int c = 0; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.dct_method = transform;
    cinfo.optimize_coding = FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            const_cast<std::uint32_t *>(bitmap.scanLine(int(cinfo.next_scanline))));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Encoded out;
    out.data.reset(buffer);
    out.size = size;
    return out;
}

// What decides a file's quality and layout: its quantisation tables by
// number, and each component's id, sampling factors and table.
struct Frame
{
    std::map<int, std::vector<unsigned char>> tables;
    std::vector<std::vector<int>> components;
    bool operator==(const Frame &) const = default;
};

// The headers up to the scan; an unreadable file gives an empty frame.
Frame readFrame(const unsigned char *data, std::size_t size)
{
    Frame frame;
    std::size_t pos = 2; // after SOI
    while (pos + 4 <= size && data[pos] == 0xFF) {
        const int marker = data[pos + 1];
        const std::size_t length = std::size_t(data[pos + 2]) << 8 | data[pos + 3];
        const std::size_t end = pos + 2 + length;
        if (length < 2 || end > size)
            return {};
        const unsigned char *p = data + pos + 4;
        if (marker == 0xDB) {
            for (; p + 65 <= data + end; p += 65) // 8-bit tables only: baseline
                frame.tables[*p & 0x0F].assign(p + 1, p + 65);
        } else if (marker == 0xC0 && length >= 8) {
            for (int c = 0; c < p[5] && p + 6 + 3 * c + 3 <= data + end; ++c) {
                const unsigned char *q = p + 6 + 3 * c;
                frame.components.push_back({ q[0], q[1] >> 4, q[1] & 0x0F, q[2] });
            }
        } else if (marker == 0xDA) {
            break;
        }
        pos = end;
    }
    return frame;
}

// The decoded picture's PSNR against its source; 0 when it does not decode
// to the source's size.
double decodedPsnr(const BitmapData &source, const unsigned char *data, std::size_t size)
{
    jpeg_decompress_struct dinfo {};
    jpeg_error_mgr jerr {};
    dinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&dinfo);
    jpeg_mem_src(&dinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&dinfo, TRUE);
    dinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&dinfo);
    std::vector<unsigned char> rgb(std::size_t(dinfo.output_width) * dinfo.output_height * 3);
    while (dinfo.output_scanline < dinfo.output_height) {
        JSAMPROW row = rgb.data() + std::size_t(dinfo.output_scanline) * dinfo.output_width * 3;
        jpeg_read_scanlines(&dinfo, &row, 1);
    }
    const bool sameSize
        = int(dinfo.output_width) == source.width() && int(dinfo.output_height) == source.height();
    jpeg_finish_decompress(&dinfo);
    jpeg_destroy_decompress(&dinfo);
    return sameSize ? SyntheticPicture::psnr(source, rgb.data()) : 0.0;
}

void BM_JpegEncode(
    benchmark::State &state, int width, int height, int quality, J_DCT_METHOD transform)
{
    const BitmapData &bitmap = picture(width, height);

    QByteArray ours;
    Encoded reference;
    auto oursData = [&] { return reinterpret_cast<const unsigned char *>(ours.constData()); };
    ours = JPEGEncoder(quality).encode(bitmap);
    reference = referenceEncode(bitmap, quality, transform);
    const Frame frame = readFrame(oursData(), std::size_t(ours.size()));
    if (frame.tables.empty() || !(frame == readFrame(reference.data.get(), reference.size))) {
        state.SkipWithError("the files differ in tables or sampling");
        return;
    }

    const PairedTiming::Totals totals = PairedTiming::compare(
        state,
        [&] {
            JPEGEncoder encoder(quality);
            ours = encoder.encode(bitmap);
            benchmark::DoNotOptimize(ours.data());
        },
        [&] {
            reference = referenceEncode(bitmap, quality, transform);
            benchmark::DoNotOptimize(reference.data.get());
        });
    const double n = double(state.iterations());
    state.counters["size_ratio"] = double(ours.size()) / double(reference.size);
    state.counters["psnr"] = decodedPsnr(bitmap, oursData(), std::size_t(ours.size()));
    state.counters["ref_psnr"] = decodedPsnr(bitmap, reference.data.get(), reference.size);
    state.counters["MP/s"] = double(width) * height / 1e6 * n / totals.oursSeconds;
}

} // namespace

int main(int argc, char **argv)
{
    // 0.3, 2 and 12 megapixels at 4:3 (2 MP: 1600 × 1200); all sides of 8.
    const struct
    {
        const char *name;
        int width, height;
    } sizes[] = { { "0.3MP", 640, 480 }, { "2MP", 1600, 1200 }, { "12MP", 4000, 3000 } };
    const struct
    {
        const char *name;
        J_DCT_METHOD method;
    } transforms[] = { { "islow", JDCT_ISLOW }, { "float", JDCT_FLOAT } };
    for (const auto &s : sizes) {
        for (int quality : { 15, 50, 100 }) {
            for (const auto &t : transforms) {
                const std::string name = std::string("JpegEncode/") + s.name + "/q"
                    + std::to_string(quality) + "/" + t.name;
                PairedTiming::paired(
                    benchmark::RegisterBenchmark(name.c_str(),
                        [w = s.width, h = s.height, quality, m = t.method](
                            benchmark::State &state) { BM_JpegEncode(state, w, h, quality, m); }))
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    return PairedTiming::runBenchmarks(argc, argv,
        "ours = JPEGEncoder; reference = libjpeg-turbo with the transform the name gives "
        "(islow: its default integer one; float)");
}
