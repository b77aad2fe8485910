#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs the standard image tools (djpeg, pngcheck) on files written by the
// encoders, so the tests check them against independent readers.
namespace ImageTools {

struct ToolResult
{
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Writes data to a temporary file and runs program with args followed by the
// file's path. started is false when the program is not installed.
ToolResult runOnData(const QString &program, const QStringList &args, const QByteArray &data);

struct Ppm
{
    int width = 0;
    int height = 0;
    QByteArray rgb; // width × height × 3 samples, rows from the top
};

// An uncompressed TIFF of w × h pixels of `samples` 8-bit samples (1 gray,
// 3 RGB) in one strip; order "II" (Intel) or "MM" (the header only: the
// fields stay little-endian, which is enough for a reader to refuse it).
QByteArray littleTiff(int w, int h, int samples, const QByteArray &order = "II");

// A binary PPM (P6, maxval 255); width 0 when the text is not one.
Ppm parsePpm(const QByteArray &data);

} // namespace ImageTools
