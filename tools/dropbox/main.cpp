// tovra_dropbox [--port 0] [--folder <folder>] [--app-key K --app-secret S]
// [--exists-wording old|new] [--app-settings] [--drop-at n] [--fail-at n]
// [--fail-path text] [--hang-at n] [--any-timestamp]: the loopback Dropbox stand-in the
// desktop app syncs with. Prints where it listens.
// tovra_dropbox --point-app-at <address>: only points the app's settings at
// a stand-in already running there, and ends.

#include "DropboxStandIn.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSettings>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QUrl>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends stay -1 until main calls socketpair(), and the handlers are installed after that, so
// onSignal finds a real descriptor. The pair sits at file scope because a signal handler gets
// nothing but the signal number.
int signalPipe[2] = { -1, -1 };

// Only a write is safe in a handler; the event loop reads the other end.
void onSignal(int)
{
    // The value carries no meaning: its arrival makes the other end readable, and that wakes the
    // event loop.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

// The flush matters when stdout is a pipe and therefore fully buffered: a script that waits for
// the "listening on" line gets it at once instead of when the program ends.
void printLine(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The app's own settings (same names as the app uses), so the next start of
// the app talks to this stand-in with its dummy key.
void pointAppAt(const QString &base, const QString &key, const QString &secret)
{
    // Both names are spelled out because main names this program "tovra_dropbox"; a QSettings
    // built from the application's own names would open another store.
    QSettings settings(QStringLiteral("Tovra"), QStringLiteral("Tovra"));
    settings.setValue(QStringLiteral("dropbox/apiBase"), base);
    settings.setValue(QStringLiteral("dropbox/contentBase"), base);
    settings.setValue(QStringLiteral("dropbox/wwwBase"), base);
    settings.setValue(QStringLiteral("dropbox/appKey"), key);
    settings.setValue(QStringLiteral("dropbox/appSecret"), secret);
    // Writes the values out now, so they are in the store before main prints "listening on" and a
    // script goes on to start the app.
    settings.sync();
}

// An absent option counts as fine and leaves *out alone, so the caller's 0 keeps meaning "off".
// Text that is no int, overflows one or is below 1 gives false: "--drop-at 3" stores 3, while
// "--drop-at 0" and "--drop-at x" are refused.
bool numberOption(const QCommandLineParser &parser, const QCommandLineOption &option, int *out)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    *out = parser.value(option).toInt(&ok);
    return ok && *out > 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tovra_dropbox"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The loopback Dropbox stand-in."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("The port on 127.0.0.1 (0: any free one)."), QStringLiteral("port"),
        QStringLiteral("0"));
    const QCommandLineOption folderOption(QStringLiteral("folder"),
        QStringLiteral("Where accounts, tokens and files are kept."), QStringLiteral("folder"),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // Development values only; a real key never goes to the stand-in.
    const QCommandLineOption keyOption(QStringLiteral("app-key"),
        QStringLiteral("The app key it accepts."), QStringLiteral("key"),
        QStringLiteral("tovradevkey0001"));
    const QCommandLineOption secretOption(QStringLiteral("app-secret"),
        QStringLiteral("The app secret it accepts."), QStringLiteral("secret"),
        QStringLiteral("tovradevsecret1"));
    const QCommandLineOption wordingOption(QStringLiteral("exists-wording"),
        QStringLiteral("How an existing folder is reported: old or new."),
        QStringLiteral("wording"), QStringLiteral("new"));
    const QCommandLineOption settingsOption(QStringLiteral("app-settings"),
        QStringLiteral("Point the app's dropbox/* settings at this stand-in."));
    const QCommandLineOption pointOption(QStringLiteral("point-app-at"),
        QStringLiteral("Only point the app's settings at a running stand-in."),
        QStringLiteral("address"));
    const QCommandLineOption dropOption(QStringLiteral("drop-at"),
        QStringLiteral("Close the connection of the n-th request."), QStringLiteral("n"));
    const QCommandLineOption failOption(QStringLiteral("fail-at"),
        QStringLiteral("Answer 503 to the n-th request."), QStringLiteral("n"));
    const QCommandLineOption failPathOption(QStringLiteral("fail-path"),
        QStringLiteral("Answer 503 to every request whose path holds the text."),
        QStringLiteral("text"));
    const QCommandLineOption hangOption(QStringLiteral("hang-at"),
        QStringLiteral("Never answer the n-th request."), QStringLiteral("n"));
    const QCommandLineOption anyTimestampOption(QStringLiteral("any-timestamp"),
        QStringLiteral("Take a signed request whatever its timestamp (an app on a moved clock)."));
    parser.addOptions({ portOption, folderOption, keyOption, secretOption, wordingOption,
        settingsOption, pointOption, dropOption, failOption, failPathOption, hangOption,
        anyTimestampOption });
    parser.process(app);

    if (parser.isSet(pointOption)) {
        const QUrl address(parser.value(pointOption));
        if (address.scheme() != u"http" || address.host() != u"127.0.0.1") {
            std::fprintf(stderr, "tovra_dropbox: --point-app-at takes http://127.0.0.1:<port>\n");
            return 2;
        }
        pointAppAt(address.toString(QUrl::StripTrailingSlash), parser.value(keyOption),
            parser.value(secretOption));
        return 0;
    }

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "tovra_dropbox: --port takes a number from 0 to 65535\n");
        return 2;
    }
    const QString wording = parser.value(wordingOption);
    if (wording != u"old" && wording != u"new") {
        std::fprintf(stderr, "tovra_dropbox: --exists-wording is old or new\n");
        return 2;
    }
    int dropAt = 0;
    int failAt = 0;
    int hangAt = 0;
    if (!numberOption(parser, dropOption, &dropAt) || !numberOption(parser, failOption, &failAt)
        || !numberOption(parser, hangOption, &hangAt)) {
        std::fprintf(
            stderr, "tovra_dropbox: --drop-at, --fail-at and --hang-at take a number from 1\n");
        return 2;
    }
    const QString folder = parser.value(folderOption);
    if (folder.isEmpty()) {
        std::fprintf(stderr, "tovra_dropbox: no folder\n");
        return 2;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        std::perror("tovra_dropbox: socketpair");
        return 1;
    }
    QSocketNotifier notifier(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    const QString key = parser.value(keyOption);
    const QString secret = parser.value(secretOption);
    DropboxStandIn standIn(folder, key, secret);
    standIn.setExistsWording(wording == u"old" ? DropboxStandIn::ExistsWording::Old
                                               : DropboxStandIn::ExistsWording::New);
    if (dropAt > 0)
        standIn.dropAt(dropAt);
    if (failAt > 0)
        standIn.failAt(failAt);
    if (hangAt > 0)
        standIn.hangAt(hangAt);
    if (parser.isSet(failPathOption))
        standIn.failPath(parser.value(failPathOption));
    standIn.setAnyTimestamp(parser.isSet(anyTimestampOption));
    if (!standIn.start(quint16(port))) {
        std::fprintf(stderr, "tovra_dropbox: %s\n", qPrintable(standIn.errorText()));
        return 1;
    }
    if (parser.isSet(settingsOption))
        pointAppAt(standIn.baseUrl(), key, secret);
    printLine(QStringLiteral("listening on %1").arg(standIn.baseUrl()));
    const int rc = app.exec();
    printLine(QStringLiteral("stopped"));
    return rc;
}
