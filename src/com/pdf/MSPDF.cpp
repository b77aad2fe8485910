/*
 * Turns picture files, bitmaps and widgets into image records, places them on the page and later
 * writes them as PDF image objects. Records sit in the shared imageCache(), keyed by the address
 * of their bytes or widget, and setAlpha() comes before each placement. A bitmap with alpha makes
 * two records, the mask before the colours. Resource numbers follow the order of insertion, which
 * insertImages() relies on to link an image to its mask.
 */
#include "com/pdf/MSPDF.h"

#include "bitmap/BitmapData.h"
#include "com/pdf/decoding/PNGDecoder.h"
#include "com/pdf/encoding/JPEGEncoder.h"
#include "com/pdf/encoding/PNGEncoder.h"
#include "com/pdf/images/RawImage.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {

quint16 first16(const QByteArray &data)
{
    return data.size() >= 2 ? quint16((uchar(data.at(0)) << 8) | uchar(data.at(1))) : 0;
}

// An uncompressed little-endian TIFF of the bitmap's RGB samples.
QByteArray tiffOf(const BitmapData &bitmap)
{
    QByteArray samples;
    samples.reserve(qsizetype(bitmap.width()) * bitmap.height() * 3);
    for (const std::uint32_t p : bitmap.pixels())
        samples.append(char(p >> 16)).append(char(p >> 8)).append(char(p));
    QByteArray file("II*\0", 4);
    auto u16 = [&](quint16 v) { file.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            file.append(char((v >> (8 * i)) & 0xFF));
    };
    const quint16 entries = 8;
    u32(8);
    u16(entries);
    auto entry = [&](quint16 tag, quint16 type, quint32 value) {
        u16(tag);
        u16(type);
        u32(1);
        u32(value);
    };
    entry(256, 4, quint32(bitmap.width()));
    entry(257, 4, quint32(bitmap.height()));
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, 2);
    // Where the samples start: header 8, entry count 2, entries 8 × 12 = 96 and the closing 4-byte
    // zero, 110 in all. The count above must match the entries written, or this offset goes wrong.
    entry(273, 4, 8 + 2 + entries * 12 + 4);
    entry(277, 3, 3);
    entry(279, 4, quint32(samples.size()));
    u32(0);
    return file + samples;
}

} // namespace

MSPDF::UnsupportedImage::UnsupportedImage(const char *message)
    : std::runtime_error(message)
{
}

MSPDF::MSPDF(Orientation orientation, Unit unit, bool autoPageBreak, std::optional<PageSize> size,
    int rotation)
    : PdfDocument(orientation, unit, autoPageBreak, size, rotation)
{
}

MSPDF::~MSPDF() = default;

// QByteArray copies share their bytes, so the list holds the very address used as the key. The
// same file read into two separate buffers has two addresses and gives two records.
void MSPDF::cache(const QByteArray &buffer, const ImagePtr &record)
{
    m_buffers.append(buffer);
    imageCache().insert(buffer.constData(), record);
}

void MSPDF::addImageStream(const QByteArray &data, const QString &colorSpace, ResizeMode resize,
    double x, double y, double width, double height, double rotation, double opacity,
    const QString &blendMode, const QString &link)
{
    // Identity of the buffer: copies share their data, so they count as one.
    ImagePtr record = data.isEmpty() ? nullptr : imageCache().value(data.constData());
    if (!record) {
        // Taken before the record is inserted: with three entries cached the next number is 4.
        // Numbers stay unique as long as nothing leaves the cache.
        const int resource = int(imageCache().size()) + 1;
        if (first16(data) == JPEG_SOI) {
            record = jpegImage(data, colorSpace, resource);
        } else if (PNGDecoder::isPNG(data)) {
            // Colour type 6 is RGB with alpha, which a PDF image keeps in a separate mask, so the
            // file is decoded to a bitmap. addBitmapData() does its own caching and placing, hence
            // the return without a record.
            if (PNGDecoder::getColorType(data) == 6) {
                const std::optional<BitmapData> bitmap = PNGDecoder::decode(data);
                if (!bitmap)
                    throw UnsupportedImage(UNREADABLE.data());
                addBitmapData(
                    *bitmap, resize, x, y, width, height, rotation, opacity, blendMode, link);
                return;
            }
            record = pngImage(data, colorSpace, resource);
        } else if (data.startsWith("GIF")) {
            // The PNG record needs opaque samples: a transparent GIF pixel
            // shows the white of the page.
            QImage gif = QImage::fromData(data, "GIF");
            if (!gif.isNull()) {
                QImage flat(gif.size(), QImage::Format_RGB32);
                flat.fill(Qt::white);
                QPainter(&flat).drawImage(0, 0, gif);
                const BitmapData bitmap = BitmapData::fromImage(flat);
                // The record is cached below under the GIF's own buffer, not the encoded PNG, so
                // adding that buffer again skips the conversion.
                record = pngImage(PNGEncoder::encode(bitmap), QString(DEVICE_RGB), resource);
            }
        } else if (!data.isEmpty() && data.at(0) == 'I') {
            record = tiffImage(data, colorSpace, resource);
        } else {
            throw UnsupportedImage();
        }
        if (!record)
            throw UnsupportedImage(UNREADABLE.data());
        cache(data, record);
    }
    setAlpha(opacity, blendMode);
    placeImage(record, x, y, width, height, rotation, resize, link);
}

void MSPDF::addBitmapData(const BitmapData &bitmap, ResizeMode resize, double x, double y,
    double width, double height, double rotation, double opacity, const QString &blendMode,
    const QString &link)
{
    if (bitmap.isNull())
        return;
    // Sized once and written through pointers: a byte-wise append checks
    // the capacity for every sample, and marks come by the thousand.
    const qsizetype pixels = qsizetype(bitmap.width()) * bitmap.height();
    QByteArray colors(pixels * 3, Qt::Uninitialized);
    QByteArray alpha(bitmap.hasAlpha() ? pixels : 0, Qt::Uninitialized);
    char *rgb = colors.data();
    char *a = alpha.data();
    // A pixel 0x80FF4020 gives the colour bytes FF 40 20 here and the mask byte 80 in the loop
    // below.
    for (const std::uint32_t p : bitmap.pixels()) {
        *rgb++ = char(p >> 16);
        *rgb++ = char(p >> 8);
        *rgb++ = char(p);
    }
    if (bitmap.hasAlpha()) {
        for (const std::uint32_t p : bitmap.pixels())
            *a++ = char(p >> 24);
    }
    if (bitmap.hasAlpha()) {
        const auto mask = std::make_shared<RawImage>(alpha, QString(DEVICE_GRAY),
            int(imageCache().size()) + 1, bitmap.width(), bitmap.height());
        // The mask must enter the cache before the image: its number is then one lower, and
        // insertImages() writes it just before the image.
        cache(alpha, mask);
        // In the file for the image's soft mask, not seen on the page.
        setAlpha(0);
        placeImage(mask, x, y, width, height, rotation, resize);
    }
    const auto image = std::make_shared<RawImage>(colors, QString(DEVICE_RGB),
        int(imageCache().size()) + 1, bitmap.width(), bitmap.height(), bitmap.hasAlpha());
    cache(colors, image);
    // Replaces the zero alpha set for the mask. The link goes with this placement only, so it is
    // not laid down twice.
    setAlpha(opacity, blendMode);
    placeImage(image, x, y, width, height, rotation, resize, link);
}

void MSPDF::addDisplayObject(QWidget *view, ResizeMode resize, double x, double y, double width,
    double height, double rotation, double opacity, bool keepTransformation,
    const QString &imageFormat, int quality, const QString &blendMode, const QString &link)
{
    if (!view)
        return;
    // JPG and TIFF records are kept under the widget's address; the PNG form goes through
    // addBitmapData() and is kept under its sample buffers instead.
    ImagePtr record = imageCache().value(view);
    if (!record) {
        // The size asked for is also the canvas size in pixels: width 120.7 draws 120 across. The
        // widget is not scaled to fit, so a smaller canvas cuts it off. Zero or less takes the
        // widget's own size.
        const int w = width > 0 ? int(width) : view->width();
        const int h = height > 0 ? int(height) : view->height();
        if (w <= 0 || h <= 0)
            return;
        const bool png = imageFormat == u"PNG";
        QImage canvas(w, h, png ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        canvas.fill(png ? Qt::transparent : Qt::white);
        {
            // A widget has no scale of its own: both forms move by its bounds.
            Q_UNUSED(keepTransformation);
            QPainter painter(&canvas);
            view->render(&painter, QPoint(), QRegion(view->rect()));
        }
        const BitmapData bitmap = BitmapData::fromImage(canvas);
        const int resource = int(imageCache().size()) + 1;
        if (png) {
            addBitmapData(bitmap, resize, x, y, width, height, rotation, opacity, blendMode, link);
            return;
        }
        // The text must match exactly: anything but PNG and JPG becomes a TIFF, and quality counts
        // for JPG alone.
        if (imageFormat == u"JPG")
            record = jpegImage(JPEGEncoder(quality).encode(bitmap), QString(DEVICE_RGB), resource);
        else
            record = tiffImage(tiffOf(bitmap), QString(DEVICE_RGB), resource);
        if (!record)
            return;
        imageCache().insert(view, record);
    }
    setAlpha(opacity, blendMode);
    placeImage(record, x, y, width, height, rotation, resize, link);
}

void MSPDF::insertImages()
{
    std::vector<ImagePtr> records(imageCache().cbegin(), imageCache().cend());
    // Sorting restores the order of insertion, which the mask reference below depends on; a cache
    // keyed by address does not give it.
    std::sort(records.begin(), records.end(),
        [](const ImagePtr &a, const ImagePtr &b) { return a->resourceNumber < b->resourceNumber; });
    for (const ImagePtr &r : records) {
        const int n = newObject();
        r->objectNumber = n;
        writeLine("<</Type /XObject");
        writeLine("/Subtype /Image");
        writeLine("/Width " + QByteArray::number(r->width));
        writeLine("/Height " + QByteArray::number(r->height));
        // With the mask as object 12, its image is 13 and refers to 12. This holds because a gray
        // mask writes one object and nothing comes between the two.
        if (r->masked)
            writeLine("/SMask " + QByteArray::number(n - 1) + " 0 R");
        if (r->colorSpace == INDEXED) {
            // The first number is the highest palette index: 768 bytes give 255. The palette is
            // referred to as n + 1 before it exists, so its object must be the next one opened
            // after this image.
            writeLine("/ColorSpace [/Indexed /DeviceRGB "
                + QByteArray::number(r->palette.size() / 3 - 1) + ' ' + QByteArray::number(n + 1)
                + " 0 R]");
        } else {
            writeLine("/ColorSpace /" + r->colorSpace.toLatin1());
            if (r->colorSpace == DEVICE_CMYK)
                writeLine("/Decode [1 0 1 0 1 0 1 0]");
        }
        writeLine("/BitsPerComponent " + QByteArray::number(r->bitsPerComponent));
        if (!r->filter.isEmpty())
            writeLine("/Filter /" + r->filter.toLatin1());
        if (r->writesPngEntries) {
            if (!r->decodeParameters.isEmpty())
                writeLine(r->decodeParameters.toLatin1());
            if (r->transparency) {
                QByteArray mask = "/Mask [";
                // Each value is written twice, as the lowest and highest sample to hide: 5 gives
                // the pair 5 5.
                for (const int v : *r->transparency)
                    mask += QByteArray::number(v) + ' ' + QByteArray::number(v) + ' ';
                writeLine(mask + ']');
            }
        }
        writeLine("/Length " + QByteArray::number(r->data.size()) + ">>");
        writeStream(r->data);
        writeLine("endobj");
        if (r->colorSpace == INDEXED) {
            newObject();
            writeLine("<</Length " + QByteArray::number(r->palette.size()) + ">>");
            writeStream(r->palette);
            writeLine("endobj");
        }
    }
}
