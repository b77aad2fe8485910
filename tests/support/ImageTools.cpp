/*
 * Lets tests judge encoded files with tools outside the program: bytes go through a temporary file
 * into a command-line program, whose exit code and output come back. Beside that, one helper
 * builds a minimal TIFF as input and another turns a binary PPM, such as djpeg writes, back into
 * raw RGB samples. The helpers share no state, so they can be called in any order.
 */
#include "ImageTools.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cctype>

namespace ImageTools {

ToolResult runOnData(const QString &program, const QStringList &args, const QByteArray &data)
{
    ToolResult result;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return result;
    // Declared before the process, so the file is removed only after the process object is gone.
    QTemporaryFile file;
    // Without the flush the tool, which opens the file by name, could miss bytes still buffered
    // here.
    if (!file.open() || file.write(data) != data.size() || !file.flush())
        return result;
    QProcess process;
    process.start(path, QStringList(args) << file.fileName());
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        return result;
    // Set only once the tool has finished, so a failed temporary file or a run past 60 seconds
    // also leaves it false.
    result.started = true;
    // An exit code means nothing after a crash, so that case reports -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QByteArray littleTiff(int w, int h, int samples, const QByteArray &order)
{
    const QByteArray pixels(qsizetype(w) * h * samples, '\x40');
    // The explicit length keeps the zero byte, which a plain C string would drop.
    QByteArray file = order + QByteArray("*\0", 2);
    auto u16 = [&](quint16 v) { file.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            file.append(char((v >> (8 * i)) & 0xFF));
    };
    const quint16 count = 8;
    u32(8);
    u16(count);
    // One directory entry of 12 bytes holding a single value; little-endian order puts a 16-bit
    // value in the first two of the four value bytes, so u32 serves both types.
    auto entry = [&](quint16 tag, quint16 type, quint32 value) {
        u16(tag);
        u16(type);
        u32(1);
        u32(value);
    };
    entry(256, 3, quint32(w));
    entry(257, 3, quint32(h));
    entry(258, 3, 8);
    entry(259, 3, 1);
    entry(262, 3, samples == 3 ? 2 : 1);
    // The strip starts after the header, entry count, entries and closing offset: 8 + 2 + 96 + 4 =
    // 110.
    entry(273, 4, 8 + 2 + count * 12 + 4);
    entry(277, 3, quint32(samples));
    entry(279, 4, quint32(pixels.size()));
    u32(0);
    return file + pixels;
}

Ppm parsePpm(const QByteArray &data)
{
    qsizetype pos = 0;
    auto skipSpace = [&] {
        while (pos < data.size()) {
            if (data[pos] == '#') {
                // Stops on the newline itself, which the next pass skips as whitespace.
                while (pos < data.size() && data[pos] != '\n')
                    ++pos;
            } else if (std::isspace(static_cast<unsigned char>(data[pos]))) {
                ++pos;
            } else {
                break;
            }
        }
    };
    auto number = [&]() -> int {
        skipSpace();
        int n = 0;
        bool any = false;
        while (pos < data.size() && std::isdigit(static_cast<unsigned char>(data[pos]))) {
            n = n * 10 + (data[pos++] - '0');
            any = true;
        }
        // A missing number gives -1, which the checks on the header fields refuse.
        return any ? n : -1;
    };
    if (!data.startsWith("P6"))
        return {};
    pos = 2;
    const int width = number();
    const int height = number();
    const int maxval = number();
    if (width <= 0 || height <= 0 || maxval != 255 || pos >= data.size())
        return {};
    ++pos; // the one whitespace byte before the samples
    const qsizetype bytes = qsizetype(width) * height * 3;
    // Short data is refused, while bytes after the samples are ignored: a 2 × 2 picture takes
    // exactly 12.
    if (data.size() - pos < bytes)
        return {};
    return Ppm { width, height, data.mid(pos, bytes) };
}

} // namespace ImageTools
