/*
 * Fills an inherited image record from raw samples, deflating them in one call and keeping them
 * unpacked if zlib reports an error.
 */
#include "com/pdf/images/RawImage.h"

#include <zlib.h>

RawImage::RawImage(const QByteArray &samples, const QString &colorSpace, int resourceNumber,
    int width, int height, bool masked)
{
    this->resourceNumber = resourceNumber;
    this->width = width;
    this->height = height;
    this->masked = masked;
    this->colorSpace = colorSpace;
    bitsPerComponent = 8;
    // Worst-case size, so the output cannot run out of room; compress2() then replaces it with the
    // real length, to which packed is cut.
    uLongf size = compressBound(uLong(samples.size()));
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
            reinterpret_cast<const Bytef *>(samples.constData()), uLong(samples.size()),
            Z_DEFAULT_COMPRESSION)
        == Z_OK) {
        packed.resize(qsizetype(size));
        filter = QStringLiteral("FlateDecode");
        data = packed;
    } else {
        data = samples; // as they are, with no filter
    }
}
