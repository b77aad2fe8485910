#include "bitmap/PictureFormat.h"

#include <QIODevice>
#include <QImage>
#include <QImageReader>

namespace PictureFormat {

QByteArray ofFirstBytes(const QByteArray &head)
{
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (head.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    return {};
}

bool choose(QImageReader &reader)
{
    QIODevice *device = reader.device();
    if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly)))
        return false;
    const QByteArray format = ofFirstBytes(device->peek(12));
    // Not QImageReader::supportedImageFormats(): it loads every plugin to ask.
    if (format.isEmpty())
        return false;
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    return true;
}

QImage read(const QString &path)
{
    QImageReader reader(path);
    choose(reader);
    return reader.read();
}

bool canRead(const QString &path)
{
    QImageReader reader(path);
    choose(reader);
    return reader.canRead();
}

} // namespace PictureFormat
