/*
 * Keeps one report for the whole process: begin() opens its file and sets the fault count to zero,
 * checkShot() adds to both, and faults() reads the count. So begin() has to run before a profile's
 * first shot.
 */
#include "ShotLayoutCheck.h"

#include "com/model/AppModel.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "ui/LayoutCheck.h"
#include "ui/Stage.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <memory>

namespace {

struct Report
{
    // Null until begin() succeeds; checkShot() then still counts and prints to stderr, but writes
    // no line.
    std::unique_ptr<QFile> file;
    int faults = 0;
};

Report &report()
{
    static Report r;
    return r;
}

// Keeps each problem on one line of nine columns: a tab inside a text would start a column and a
// line break a new record.
QString field(QString text)
{
    return text.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

} // namespace

bool ShotLayoutCheck::begin(const QDir &out, const DeviceProfile &profile, int part, int parts)
{
    Report &r = report();
    r.faults = 0;
    // Part 2 of 4 ends in "-2of4", so slices do not truncate each other's file; a single part gets
    // no suffix.
    const QString slice = parts > 1 ? QStringLiteral("-%1of%2").arg(part).arg(parts) : QString();
    r.file = std::make_unique<QFile>(out.filePath("layout-" + profile.name + slice + ".txt"));
    if (r.file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return true;
    std::fprintf(stderr, "tovra_shots: cannot write %s\n", qPrintable(r.file->fileName()));
    r.file.reset();
    return false;
}

void ShotLayoutCheck::checkShot(const DeviceProfile &profile, const char *shot, const Stage &stage)
{
    LayoutCheck::Options options;
    // Other resolutions keep the default limits of Options.
    if (AppModel::getInstance().deviceRes == ResolutionManager::LOW) {
        options.smallestFontPixels = ReadableSize::LOW_TEXT_PX;
        options.smallestTargetPixels = ReadableSize::LOW_TARGET_PX;
    }
    Report &r = report();
    for (const LayoutCheck::Problem &p : LayoutCheck::check(&stage, options)) {
        if (!p.isWarning())
            ++r.faults;
        std::fprintf(stderr, "tovra_shots: %s %s: %s%s\n", qPrintable(profile.name), shot,
            p.isWarning() ? "warning: " : "", qPrintable(p.toString()));
        if (!r.file)
            continue;
        const QStringList fields { profile.name, QString::fromLatin1(shot),
            LayoutCheck::kindName(p.kind),
            p.isWarning() ? QStringLiteral("warning") : QStringLiteral("fault"), p.place, p.widget,
            p.other, p.text, p.detail };
        QStringList line;
        for (const QString &f : fields)
            line << field(f);
        r.file->write((line.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
    }
}

int ShotLayoutCheck::faults()
{
    return report().faults;
}
