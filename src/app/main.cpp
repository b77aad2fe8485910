#include "app/DesktopApp.h"
#include "app/WindowProfile.h"
#include "thread/ThreadPlacement.h"
#include "thread/WarmHeap.h"
#include "ui/FirstPaintProbe.h"
#include "ui/FontFallbacks.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <latch>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The write end of the pipe that turns SIGTERM and SIGINT into an event of
// the UI thread; a signal handler may do nothing but write to it.
int s_signalPipe[2] = { -1, -1 };

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(s_signalPipe[0], &byte, 1);
}

// Both signals end the event loop, so main() returns and the connections
// are shut down as after a closed window.
bool quitOnSignals(QObject *owner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s_signalPipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(s_signalPipe[1], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [notifier] {
        notifier->setEnabled(false);
        char byte;
        [[maybe_unused]] const auto read = ::read(s_signalPipe[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0
        && ::sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    FirstPaintProbe::stage("main");
    // The first screen's widgets, texts and backing store (1.5 MB at the
    // smallest phone) are made in memory whose pages are written here first,
    // off the UI thread. They take about 5.5 MB before the lists are in, the
    // backing store coming at the first paint after some 2.5 MB of the rest:
    // with less written, it lay on fresh pages above what was.
    const std::jthread warmHeap = WarmHeap::grow(std::size_t(6) << 20);
    DesktopApp::keepFilesPrivate();
    // Fontconfig reads its configuration and lists the system's fonts when
    // the first text is measured, the home screen's first layout. A thread
    // of its own reads them from here, while the application is made, and
    // once it is made has Qt's font database list them (under the
    // database's own lock). The fallbacks of the application's font (an
    // alias on most systems) and of calibri, which the home screen's titles
    // and rows use, come next, before the first text needs them.
    QStringList families;
    std::latch applicationMade(1);
    std::jthread fontList = ThreadPlacement::startOffCallersCpu([&families, &applicationMade] {
        FontFallbacks::readConfiguration();
        applicationMade.wait();
        QFontDatabase::families();
        FontFallbacks::prepare(families);
    });
    QApplication app(argc, argv);
    // Done before the application goes.
    const auto joinFontList = qScopeGuard([&fontList] { fontList.join(); });
    FirstPaintProbe::stage("application");
    families = QStringList { QApplication::font().family(), QStringLiteral("calibri") };
    applicationMade.count_down();
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    QApplication::setOrganizationName(QStringLiteral("Tovra"));
    const WindowProfile::Choice window
        = WindowProfile::choose(QCoreApplication::arguments(), WindowProfile::storedName());
    if (window.helpAsked) {
        std::printf("%s\n", qPrintable(WindowProfile::usage()));
        return 0;
    }
    if (!window.profile.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(window.error));
        return 2;
    }
    quitOnSignals(&app);

    DesktopApp desktop(window.profile);
    FirstPaintProbe::stage("window made");
    desktop.start();
    return app.exec();
}
