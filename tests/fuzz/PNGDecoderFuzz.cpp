// PNG files handed to the PDF export: the header readers and the decoder of
// the form our encoder writes, which must read back what it wrote.
#include "FuzzCheck.h"

#include "com/pdf/decoding/PNGDecoder.h"
#include "com/pdf/encoding/PNGEncoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray png = fuzzBytes(data, size);
    if (!PNGDecoder::isPNG(png)) {
        fuzzCheck(PNGDecoder::getWidth(png) == -1, "no width without a PNG");
        return 0;
    }
    PNGDecoder::getWidth(png);
    PNGDecoder::getHeight(png);
    PNGDecoder::getBitsPerComponent(png);
    PNGDecoder::getColorType(png);
    const std::optional<BitmapData> bitmap = PNGDecoder::decode(png);
    if (!bitmap)
        return 0;
    fuzzCheck(bitmap->width() == PNGDecoder::getWidth(png)
            && bitmap->height() == PNGDecoder::getHeight(png),
        "the bitmap has the header's size");
    const std::optional<BitmapData> again = PNGDecoder::decode(PNGEncoder::encode(*bitmap));
    fuzzCheck(again.has_value(), "what the encoder writes decodes");
    fuzzCheck(again->width() == bitmap->width() && again->height() == bitmap->height()
            && again->pixels() == bitmap->pixels(),
        "decode(encode(bitmap)) == bitmap");
    return 0;
}
