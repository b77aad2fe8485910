// The screenshot tour: each screen and pop-up in each of its forms, at the
// sizes of the device profiles whose layouts differ. The shots themselves are
// listed by the *Shots.cpp files of this folder, one per part of the app.

#include "ShotLayoutCheck.h"
#include "Shots.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/home/RecentItemsRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/DateUtils.h"
#include "com/views/Homescreen.h"
#include "skins/SkinStyle.h"
#include "ui/Popup.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QProcess>
#include <cstdio>
#include <memory>

namespace {

QList<std::function<QList<Shot>()>> &registered()
{
    static QList<std::function<QList<Shot>()>> lists;
    return lists;
}

bool render(const DeviceProfile &profile, const Shot &shot, const QDir &out)
{
    AppModel &model = AppModel::getInstance();
    model.clearPopups();
    auto stage = std::make_unique<Stage>(profile);
    stage->setOrientation(shot.orientation);
    PopupStackBinding::bind(*stage);
    // What start-up writes for this screen.
    ResolutionManager resolution(profile);
    model.deviceType = resolution.getDeviceType();
    model.stageWidth = qMin(profile.size.width(), profile.size.height());
    model.stageHeight = qMax(profile.size.width(), profile.size.height());

    // Only the coach shots show the home hints; they call them up themselves.
    model.coachHome = true;
    // The home list's rows, as the app registers them at start.
    RecentItemsRenderer::registerWithUi();
    stage->screens()->pushScreen<Homescreen>();
    stage->show();
    // The tour has no database: the home section chain fails, and its error
    // dialog is in no picture.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    for (Popup *popup : stage->findChildren<Popup *>())
        popup->close();
    shot.arrange(*stage);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    ShotLayoutCheck::checkShot(profile, shot.name, *stage);

    const QString file = out.filePath(
        profile.name + QLatin1Char('_') + QLatin1String(shot.name) + QStringLiteral(".png"));
    const bool saved = stage->grab().save(file, "PNG");
    stage.reset();
    model.clearPopups();
    if (!saved)
        std::fprintf(stderr, "tovra_shots: cannot write %s\n", qPrintable(file));
    return saved;
}

} // namespace

ShotRegistration::ShotRegistration(std::function<QList<Shot>()> shots)
{
    registered().append(std::move(shots));
}

QList<Shot> allShots()
{
    QList<Shot> all;
    for (const auto &list : registered())
        all += list();
    return all;
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(new SkinStyle);
    // Date texts follow the profile's density class, as the app sets them up.
    DateUtils::setDensityClassProvider([] { return AppModel::getInstance().deviceRes; });
    QStringList args = QCoreApplication::arguments().mid(1);
    // Any layout problem fails the run; without it they are only reported.
    const QString checkLayoutOption = QStringLiteral("--check-layout");
    const bool checkLayout = args.removeAll(checkLayoutOption) > 0;
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: tovra_shots [--check-layout] <outdir> [profile...]\n");
        return 2;
    }
    QDir out(args.first());
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "tovra_shots: cannot create %s\n", qPrintable(args.first()));
        return 1;
    }

    QList<DeviceProfile> profiles;
    for (const QString &name : args.mid(1)) {
        const DeviceProfile p = DeviceProfile::byName(name);
        if (!p.isValid()) {
            std::fprintf(stderr, "tovra_shots: unknown profile %s\n", qPrintable(name));
            return 2;
        }
        profiles << p;
    }
    if (profiles.isEmpty())
        profiles = DeviceProfile::profiles();

    // The density class stays fixed for a run (the icon catalogues keep only
    // its pictures), as on a device: each profile is drawn by a run of its own.
    if (profiles.size() > 1) {
        for (const DeviceProfile &profile : profiles) {
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QStringList runArgs { out.path(), profile.name };
            if (checkLayout)
                runArgs.prepend(checkLayoutOption);
            run.start(QCoreApplication::applicationFilePath(), runArgs);
            if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit
                || run.exitCode() != 0) {
                std::fprintf(stderr, "tovra_shots: %s failed\n", qPrintable(profile.name));
                return 1;
            }
        }
        const int written = int(out.entryList({ QStringLiteral("*.png") }, QDir::Files).size());
        std::printf("tovra_shots: %d pictures in %s\n", written, qPrintable(out.absolutePath()));
        return 0;
    }

    int written = 0;
    for (const DeviceProfile &profile : profiles) {
        if (!ShotLayoutCheck::begin(out, profile))
            return 1;
        for (const Shot &shot : allShots()) {
            if (!render(profile, shot, out))
                return 1;
            ++written;
        }
        if (checkLayout && ShotLayoutCheck::faults() > 0) {
            std::fprintf(stderr, "tovra_shots: %s: %d layout problems\n", qPrintable(profile.name),
                ShotLayoutCheck::faults());
            return 1;
        }
    }
    std::printf("tovra_shots: %d pictures in %s\n", written, qPrintable(out.absolutePath()));
    return 0;
}
