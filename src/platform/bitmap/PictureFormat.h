#pragma once

#include <QByteArray>

class QImage;
class QImageReader;
class QString;

// Qt's image reader, told no format, asks every installed image plugin
// (webp, tiff, mng, icns, ...) whether it reads the file, even a plain PNG
// that Qt decodes itself: the first picture read in a process loads them
// all with their libraries, 5-7 ms of mapping and relocating. These read the
// format from the picture's first bytes instead and hand the reader that one
// format alone; bytes of no format known here leave the reader as it was, so
// whatever Qt read before it still reads.
namespace PictureFormat {

// "png", "jpeg", "gif" or "webp" for bytes that start like one, or nothing.
QByteArray ofFirstBytes(const QByteArray &head);

// Sets the reader's format from its device's first bytes (opening a file it
// was given by name); true when it did.
bool choose(QImageReader &reader);

// QImage(path) and QImageReader(path).canRead(), through choose().
QImage read(const QString &path);
bool canRead(const QString &path);

} // namespace PictureFormat
