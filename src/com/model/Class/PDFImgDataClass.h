#pragma once

#include <QString>

// Where one picture of an export belongs: the block drawn for it waits for
// the picture to arrive and be placed here.
struct PDFImgDataClass
{
    QString Note; // the picture's file name without "th_"
    int x = 10; // mm
    int y = 0; // mm: the y of the block's date line
    int PageNumber = 1; // counted from 1

    friend bool operator==(const PDFImgDataClass &, const PDFImgDataClass &) = default;
};
