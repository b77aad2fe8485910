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
    QTemporaryFile file;
    if (!file.open() || file.write(data) != data.size() || !file.flush())
        return result;
    QProcess process;
    process.start(path, QStringList(args) << file.fileName());
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        return result;
    result.started = true;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

Ppm parsePpm(const QByteArray &data)
{
    qsizetype pos = 0;
    auto skipSpace = [&] {
        while (pos < data.size()) {
            if (data[pos] == '#') {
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
    if (data.size() - pos < bytes)
        return {};
    return Ppm { width, height, data.mid(pos, bytes) };
}

} // namespace ImageTools
