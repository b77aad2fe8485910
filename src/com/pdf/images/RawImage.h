#pragma once

#include "pdf/PdfDocument.h"

// An image record made from raw 8-bit samples (3 a pixel for "DeviceRGB",
// 1 for "DeviceGray", rows from the top) rather than parsed from a file.
// The samples are stored deflated, under the Flate filter.
struct RawImage : PdfDocument::ImageRecord
{
    RawImage(const QByteArray &samples, const QString &colorSpace, int resourceNumber, int width,
        int height, bool masked = false);
};
