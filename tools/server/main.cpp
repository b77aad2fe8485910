// tovra_server [--port 8765] [--data <folder>]: the loopback server the
// desktop app talks to. Prints where it listens and every code it "mails".

#include "TovraServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int signalPipe[2] = { -1, -1 };

// Only a write is safe in a handler; the event loop reads the other end.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

void printLine(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // Its database and files hold every user's mail, chats and shares: its
    // user's alone, from their first byte.
    ::umask(S_IRWXG | S_IRWXO);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tovra_server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The loopback server of the desktop app."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("The port on 127.0.0.1 (0: any free one)."), QStringLiteral("port"),
        QStringLiteral("8765"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
        QStringLiteral("The server's folder (database and files)."), QStringLiteral("folder"),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    parser.addOption(portOption);
    parser.addOption(dataOption);
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "tovra_server: --port takes a number from 0 to 65535\n");
        return 2;
    }
    const QString data = parser.value(dataOption);
    if (data.isEmpty()) {
        std::fprintf(stderr, "tovra_server: no data folder\n");
        return 2;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        std::perror("tovra_server: socketpair");
        return 1;
    }
    QSocketNotifier notifier(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
        // Every push not yet acknowledged is in the database already.
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    TovraServer server(data);
    server.core().setMailPrinter(printLine);
    if (!server.start(quint16(port))) {
        std::fprintf(stderr, "tovra_server: %s\n", qPrintable(server.errorText()));
        return 1;
    }
    printLine(QStringLiteral("listening on %1").arg(server.url()));
    const int rc = app.exec();
    printLine(QStringLiteral("stopped"));
    return rc;
}
