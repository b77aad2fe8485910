// Our JPEG encoder against libjpeg-turbo set up the same way: baseline, the
// standard tables scaled for quality Q, 4:4:4 sampling, float DCT, no
// Huffman optimisation. Both read the same ARGB bitmap. Each iteration runs
// both encoders; the reported time is ours, the counters say how we compare.
#include "PairedTiming.h"
#include "bitmap/BitmapData.h"
#include "com/pdf/encoding/JPEGEncoder.h"
#include "support/SyntheticPicture.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <jpeglib.h>
#include <map>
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

std::vector<unsigned char> referenceEncode(const BitmapData &bitmap, int quality)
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
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.optimize_coding = FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            const_cast<std::uint32_t *>(bitmap.scanLine(int(cinfo.next_scanline))));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<unsigned char> out(buffer, buffer + size);
    std::free(buffer);
    return out;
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

// Arguments: width, height, quality.
void BM_JpegEncode(benchmark::State &state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const int quality = int(state.range(2));
    const BitmapData &bitmap = picture(width, height);

    QByteArray ours;
    std::vector<unsigned char> reference;
    const double oursSeconds = timeAgainstReference(
        state,
        [&] {
            JPEGEncoder encoder(quality);
            ours = encoder.encode(bitmap);
            benchmark::DoNotOptimize(ours.data());
        },
        [&] {
            reference = referenceEncode(bitmap, quality);
            benchmark::DoNotOptimize(reference.data());
        });
    const double n = double(state.iterations());
    state.counters["size_ratio"] = double(ours.size()) / double(reference.size());
    state.counters["psnr"] = decodedPsnr(bitmap,
        reinterpret_cast<const unsigned char *>(ours.constData()), std::size_t(ours.size()));
    state.counters["ref_psnr"] = decodedPsnr(bitmap, reference.data(), reference.size());
    state.counters["MP/s"] = benchmark::Counter(double(width) * height / 1e6 * n / oursSeconds);
}

} // namespace

int main(int argc, char **argv)
{
    // 0.3, 2 and 12 megapixels at 4:3, with fewer rounds for the big ones.
    const struct
    {
        const char *name;
        int width, height, iterations;
    } sizes[] = { { "0.3MP", 640, 480, 20 }, { "2MP", 1632, 1224, 5 }, { "12MP", 4000, 3000, 2 } };
    for (const auto &s : sizes) {
        for (int quality : { 15, 50, 100 }) {
            const std::string name
                = std::string("JpegEncode/") + s.name + "/q" + std::to_string(quality);
            benchmark::RegisterBenchmark(name.c_str(), BM_JpegEncode)
                ->Args({ s.width, s.height, quality })
                ->Iterations(s.iterations)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
