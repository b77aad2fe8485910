// The screenshot tour: each screen and pop-up in each of its forms, at the
// sizes of the device profiles whose layouts differ, and the window as
// `./dev run` opens it. The shots themselves are listed by the *Shots.cpp
// files of this folder, one per part of the app.

#include "ShotDatabase.h"
#include "ShotLayoutCheck.h"
#include "ShotState.h"
#include "Shots.h"
#include "app/DesktopApp.h"
#include "com/TOVRA.h"
#include "com/components/popups/ErrorPopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/components/renderers/home/RecentItemsRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/DateUtils.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "com/views/CoachOverlay.h"
#include "com/views/Homescreen.h"
#include "native/CurrentBridge.h"
#include "native/DesktopNativeBridge.h"
#include "native/NativeBridge.h"
#include "skins/SkinStyle.h"
#include "ui/Popup.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPixmap>
#include <QProcess>
#include <QScrollArea>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The window as drawn, the hints' pictures (read off the UI thread) in it.
QPixmap grabbed(QWidget &window)
{
    for (CoachOverlay *hints : window.findChildren<CoachOverlay *>())
        hints->waitForPicture();
    return window.grab();
}

// Every run of the tool named by its single profile; "desktop" draws the
// window of ./dev run.
const QString DesktopWindow = QStringLiteral("desktop");

QList<std::function<QList<Shot>()>> &registered()
{
    static QList<std::function<QList<Shot>()>> lists;
    return lists;
}

// What the user would see pop up while a picture is arranged: every toast
// and the pop-ups that are no shot's own doing.
class PopUpWatch
{
public:
    explicit PopUpWatch(Stage &stage)
    {
        if (auto *desktop = qobject_cast<DesktopNativeBridge *>(&CurrentBridge::instance()))
            QObject::connect(desktop, &DesktopNativeBridge::toastRequested, &m_receiver,
                [this](const QString &text) {
                    if (!text.trimmed().isEmpty())
                        m_toasts << text.trimmed();
                });
        QObject::connect(stage.popups(), &PopupManager::popupOpened, &m_receiver,
            [this](Popup *popup) { m_popups << popup->objectName(); });
    }

    // Pop-ups opened so far came without the shot asking.
    void arranging() { m_unasked = m_popups; }

    // The toasts and pop-ups that are not among the subjects.
    QStringList strays(const QStringList &subjects) const
    {
        QStringList out;
        for (const QString &toast : m_toasts) {
            if (std::none_of(subjects.cbegin(), subjects.cend(),
                    [&](const QString &s) { return toast.contains(s); }))
                out << QStringLiteral("toast \"%1\"").arg(toast);
        }
        for (qsizetype i = 0; i < m_popups.size(); ++i) {
            const QString &name = m_popups.at(i);
            const bool unasked = i < m_unasked.size() || name == ErrorPopup::NAME;
            if (unasked && !subjects.contains(name))
                out << QStringLiteral("pop-up %1").arg(name);
        }
        return out;
    }

private:
    QObject m_receiver;
    QStringList m_toasts;
    QStringList m_popups;
    QStringList m_unasked;
};

void reportStrays(const QString &picture, const QStringList &strays)
{
    for (const QString &stray : strays)
        std::fprintf(stderr, "tovra_shots: %s shows a %s that is not its subject\n",
            qPrintable(picture), qPrintable(stray));
}

// Saved; false when the picture cannot be written or shows a stray.
bool render(const DeviceProfile &profile, const Shot &shot, const QDir &out)
{
    const QString picture = profile.name + QLatin1Char('_') + QLatin1String(shot.name);
    QString error;
    if (!ShotHome::freshDatabases(&error)) {
        std::fprintf(stderr, "tovra_shots: %s: %s\n", qPrintable(picture), qPrintable(error));
        return false;
    }
    ShotState::restoreFirst();
    AppModel &model = AppModel::getInstance();
    model.clearPopups();
    auto stage = std::make_unique<Stage>(profile);
    stage->setOrientation(shot.orientation);
    PopupStackBinding::bind(*stage);
    PopUpWatch watch(*stage);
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
    // The home screen's sections come from the sample notes.
    settleAnswers();
    watch.arranging();
    shot.arrange(*stage);
    QCoreApplication::processEvents();
    settleAnswers();
    ShotLayoutCheck::checkShot(profile, shot.name, *stage);

    const QString file = out.filePath(picture + QStringLiteral(".png"));
    const bool saved = grabbed(*stage).save(file, "PNG");
    const QStringList strays = watch.strays(shot.subjects);
    stage.reset();
    model.clearPopups();
    ShotHome::closeDatabases();
    if (!saved)
        std::fprintf(stderr, "tovra_shots: cannot write %s\n", qPrintable(file));
    reportStrays(picture, strays);
    return saved && strays.isEmpty();
}

// Turns the event loop until done() holds or the time is up.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

CoachOverlay *shownHints(const Stage &stage)
{
    for (CoachOverlay *hints : stage.findChildren<CoachOverlay *>())
        if (hints->isVisible())
            return hints;
    return nullptr;
}

// The window as ./dev run opens it on a first start: the real app in an
// empty home, its hints over the home screen with the sample notes; then
// the home screen once the hints are closed as a user closes them.
bool drawDesktopWindow(const QDir &out)
{
    QStringList strays;
    bool saved = true;
    {
        DesktopApp desktop;
        Stage &stage = desktop.stage();
        const PopUpWatch watch(stage);
        desktop.start();
        const bool home = waitFor(
            [&] {
                return stage.screens()->activeScreenName() == Homescreen::NAME && shownHints(stage);
            },
            10000);
        settleAnswers();
        // The menu of a first start slides open under the hints.
        waitFor([] { return false; }, 600);
        saved = home && grabbed(stage).save(out.filePath(QStringLiteral("desktop_window.png")));
        if (CoachOverlay *hints = shownHints(stage)) {
            const QPointF at = hints->rect().center();
            QMouseEvent doubleTap(QEvent::MouseButtonDblClick, at, hints->mapToGlobal(at),
                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(hints, &doubleTap);
        }
        saved = saved && waitFor([&] { return !shownHints(stage); }, 2000);
        settleAnswers();
        saved = saved && grabbed(stage).save(out.filePath(QStringLiteral("desktop_window-home.png")));
        // Tapping the hints is answered by a toast that says how to close them.
        strays = watch.strays({ QString(CoachOverlay::TAP_TOAST) });
        stage.close();
    }
    if (!saved)
        std::fprintf(stderr, "tovra_shots: the desktop window did not come up\n");
    reportStrays(QStringLiteral("desktop_window"), strays);
    return saved && strays.isEmpty();
}

// Pictures the tour never takes, for a check of its watch: a notice from a
// screen's failed read, unasked, and the same notice as the subject.
QList<Shot> watchChecks()
{
    const auto failedRead = [](Stage &) {
        ToastNotification::ShowToastMessage(QStringLiteral("A - Notes DAO Err - no such table"));
    };
    return { { "check-stray-toast", Qt::Vertical, failedRead },
        { "check-subject-toast", Qt::Vertical, failedRead, { QStringLiteral("Notes DAO Err") } } };
}

// --part i/n: the i-th of n slices of the tour (from 1), shots taken in
// turn, so the slices of one profile can run side by side.
bool parsePart(const QString &text, int *index, int *count)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    bool okIndex = false;
    bool okCount = false;
    if (parts.size() == 2) {
        *index = parts.at(0).toInt(&okIndex);
        *count = parts.at(1).toInt(&okCount);
    }
    return okIndex && okCount && *count >= 1 && *index >= 1 && *index <= *count;
}

int usage()
{
    std::fprintf(stderr,
        "usage: tovra_shots [--check-layout] <outdir> [profile...|desktop] [--part i/n | --shot "
        "NAME,...]\n"
        "       tovra_shots --list   (each shot's name and orientation)\n");
    return 2;
}

} // namespace

QVBoxLayout *scrollingColumn(QWidget *screen)
{
    auto *outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroller = new QScrollArea(screen);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    scroller->setWidget(column);
    outer->addWidget(scroller);
    return layout;
}

void settleAnswers()
{
    DatabaseConnectionManager::getInstance()->settle();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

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
    // The app's own names: its folders and settings, in the tour's home.
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    QApplication::setOrganizationName(QStringLiteral("Tovra"));
    QApplication::setStyle(new SkinStyle);
    // Date texts follow the profile's density class, as the app sets them up.
    DateUtils::setDensityClassProvider([] { return AppModel::getInstance().deviceRes; });
    QStringList args = QCoreApplication::arguments().mid(1);
    // Any layout problem fails the run; without it they are only reported.
    const QString checkLayoutOption = QStringLiteral("--check-layout");
    const bool checkLayout = args.removeAll(checkLayoutOption) > 0;
    if (args == QStringList { QStringLiteral("--list") }) {
        for (const Shot &shot : allShots())
            std::printf("%s %s\n", shot.name,
                shot.orientation == Qt::Horizontal ? "landscape" : "portrait");
        return 0;
    }
    int part = 1;
    int parts = 1;
    if (const qsizetype at = args.indexOf(QStringLiteral("--part")); at >= 0) {
        if (at + 1 >= args.size() || !parsePart(args.at(at + 1), &part, &parts))
            return usage();
        args.remove(at, 2);
    }
    QStringList only;
    if (const qsizetype at = args.indexOf(QStringLiteral("--shot")); at >= 0) {
        if (at + 1 >= args.size())
            return usage();
        only = args.at(at + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        args.remove(at, 2);
    }
    if (args.isEmpty())
        return usage();
    QDir out(args.first());
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "tovra_shots: cannot create %s\n", qPrintable(args.first()));
        return 1;
    }

    QStringList runs;
    for (const QString &name : args.mid(1)) {
        if (name != DesktopWindow && !DeviceProfile::byName(name).isValid()) {
            std::fprintf(stderr, "tovra_shots: unknown profile %s\n", qPrintable(name));
            return 2;
        }
        runs << name;
    }
    if (runs.isEmpty()) {
        for (const DeviceProfile &p : DeviceProfile::profiles())
            runs << p.name;
        runs << DesktopWindow;
    }

    // The density class stays fixed for a run (the icon catalogues keep only
    // its pictures), as on a device: each profile is drawn by a run of its
    // own, all of them side by side.
    if (runs.size() > 1) {
        std::vector<std::unique_ptr<QProcess>> children;
        for (const QString &name : runs) {
            auto run = std::make_unique<QProcess>();
            run->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QStringList childArgs { out.path(), name };
            if (checkLayout)
                childArgs.prepend(checkLayoutOption);
            if (parts > 1)
                childArgs << QStringLiteral("--part")
                          << QStringLiteral("%1/%2").arg(part).arg(parts);
            if (!only.isEmpty())
                childArgs << QStringLiteral("--shot") << only.join(QLatin1Char(','));
            run->start(QCoreApplication::applicationFilePath(), childArgs);
            children.push_back(std::move(run));
        }
        bool failed = false;
        for (qsizetype i = 0; i < runs.size(); ++i) {
            QProcess &run = *children[size_t(i)];
            if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit
                || run.exitCode() != 0) {
                std::fprintf(stderr, "tovra_shots: %s failed\n", qPrintable(runs.at(i)));
                failed = true;
            }
        }
        if (failed)
            return 1;
        const int written = int(out.entryList({ QStringLiteral("*.png") }, QDir::Files).size());
        std::printf("tovra_shots: %d pictures in %s\n", written, qPrintable(out.absolutePath()));
        return 0;
    }

    if (!ShotHome::enter()) {
        std::fprintf(stderr, "tovra_shots: no scratch home\n");
        return 1;
    }
    // One window, drawn by the first slice.
    if (runs.first() == DesktopWindow)
        return part > 1 || drawDesktopWindow(out) ? 0 : 1;

    // Every screen, pop-up and row by name, as the app registers them, so no
    // shot depends on which shots ran before it.
    TOVRA::registerUi();
    ShotState::keepFirst();
    const DeviceProfile profile = DeviceProfile::byName(runs.first());
    int written = 0;
    bool clean = true;
    QList<Shot> shots = allShots();
    if (!only.isEmpty()) {
        shots += watchChecks();
        shots.removeIf([&](const Shot &shot) { return !only.contains(QLatin1String(shot.name)); });
        if (shots.size() != only.size()) {
            std::fprintf(stderr, "tovra_shots: no shot among %s\n", qPrintable(only.join(',')));
            return 2;
        }
    }
    if (!ShotLayoutCheck::begin(out, profile, part, parts))
        return 1;
    for (qsizetype i = 0; i < shots.size(); ++i) {
        if (i % parts != part - 1)
            continue;
        // A stray in one picture does not keep the others from being drawn.
        if (render(profile, shots.at(i), out))
            ++written;
        else
            clean = false;
    }
    if (checkLayout && ShotLayoutCheck::faults() > 0) {
        std::fprintf(stderr, "tovra_shots: %s: %d layout problems\n", qPrintable(profile.name),
            ShotLayoutCheck::faults());
        clean = false;
    }
    std::printf("tovra_shots: %d pictures in %s\n", written, qPrintable(out.absolutePath()));
    return clean ? 0 : 1;
}
