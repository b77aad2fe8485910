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

// A binary PPM (P6, maxval 255); width 0 when the text is not one.
Ppm parsePpm(const QByteArray &data);

} // namespace ImageTools
