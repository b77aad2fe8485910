// Picture files embedded by the PDF export (a note's attachments, received
// ones too): the JPEG, PNG and TIFF readers pick a record out of the file's
// own bytes, and the export writes the record into the document.
#include "FuzzCheck.h"
#include "com/pdf/MSPDF.h"
#include "pdf/PdfDocument.h"

namespace {

void checkRecord(const PdfDocument::ImagePtr &image)
{
    if (!image)
        return;
    fuzzCheck(image->width > 0 && image->height > 0, "a record has a size");
    fuzzCheck(!image->data.isEmpty(), "a record has samples");
    if (image->colorSpace == QLatin1String("Indexed"))
        fuzzCheck(image->palette.size() >= 3 && image->palette.size() <= 768
                && image->palette.size() % 3 == 0,
            "a palette is 1 to 256 whole entries");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A copy: the export keeps the buffer while the document lives.
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString rgb = QString(MSPDF::DEVICE_RGB);
    checkRecord(PdfDocument::jpegImage(file, rgb, 1));
    checkRecord(PdfDocument::pngImage(file, rgb, 1));
    checkRecord(PdfDocument::tiffImage(file, rgb, 1));

    // GIF goes through Qt's own reader; everything else through ours.
    if (file.startsWith("GIF"))
        return 0;
    MSPDF pdf;
    pdf.addPage();
    try {
        pdf.addImageStream(file, rgb, PdfDocument::ResizeMode::FitToBox, 10, 10, 50, 50, 0, 1.0,
            QStringLiteral("Normal"), {});
    } catch (const MSPDF::UnsupportedImage &) {
        return 0;
    }
    fuzzCheck(pdf.save().endsWith("%%EOF\n"), "the document is written whole");
    return 0;
}
