#pragma once

// Files the end-to-end runs put on an install and read back: a real JPEG
// photo, a file placed where a pick or a camera leaves it, the bytes of one.

#include "bitmap/BitmapData.h"
#include "com/pdf/encoding/JPEGEncoder.h"
#include "support/SyntheticPicture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

namespace EndToEndFiles {

inline QByteArray photoJpeg(int width, int height)
{
    const QImage photo = SyntheticPicture::photo(width, height).toImage();
    return JPEGEncoder(90).encode(BitmapData::fromImage(photo));
}

inline void placeFile(const QString &path, const QByteArray &bytes)
{
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Empty when the file cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace EndToEndFiles
