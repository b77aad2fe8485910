// Child process of the sync end-to-end test: one phone with its own HOME and
// XDG folders, syncing with the Dropbox stand-in at the given address.
//
//   tovra_sync_device <folder> <dropbox address> <app key> <app secret>
//
// Reads one JSON command a line on stdin and answers each with one JSON line
// on stdout (the line begins with "@ " so stray output is told apart):
//   {"do":"start"}                                 folders and database paths
//   {"do":"note","title":t}                        {"id":...}
//   {"do":"edit","id":n,"title":t}
//   {"do":"delete","id":n}                         the note, by its sync flag
//   {"do":"attach","note":n,"kind":"PICTURE"|"VOICE","base":b,"bytes":base64,
//    "thumb":base64}                               {"id":...}
//   {"do":"deleteAttachment","id":a}
//   {"do":"todo","note":n,"title":t,"entries":[..]} {"id":...}
//   {"do":"link","returns":k}  {"do":"sync"}        the run's outcome
//   {"do":"pending"}                               {"count":...}
//   {"do":"quit"}

#include "com/utils/sync/PendingSyncFiles.h"
#include "support/SyncDevice.h"
#include "ui/SystemBrowser.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Compact JSON contains no line breaks, so one reply is exactly one line. The flush is needed
// because stdout to a pipe is buffered, and a parent waiting for the reply could otherwise wait
// forever.
void answer(const QJsonObject &reply)
{
    const QByteArray line = "@ " + QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// "ok" repeats "completed" so that the caller can test the same key in the reply to any command.
QJsonObject outcomeJson(const SyncPopupDriver::Outcome &o)
{
    return { { "ok", o.completed }, { "completed", o.completed }, { "ended", o.ended },
        { "words", QJsonArray::fromStringList(o.words) },
        { "errors", QJsonArray::fromStringList(o.errors) }, { "syncErrors", o.syncErrors },
        { "status", o.status } };
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QDir root(folder);
    QDir().mkpath(folder);
    // The device's own folders before anything reads them.
    qputenv("HOME", QFile::encodeName(root.path()));
    // Qt derives its standard data, settings and cache locations from these variables, so they
    // must be set before the application object and the first QSettings.
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("xdg/data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("xdg/config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("xdg/cache"))));
    // Keeps a platform chosen by the caller. The default has to be in place before QApplication is
    // constructed, because that is when the platform plugin is loaded.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A QSettings made without arguments picks its file by these two names, so they come before
    // the block below.
    QApplication::setApplicationName(QStringLiteral("Tovra"));
    QApplication::setOrganizationName(QStringLiteral("Tovra"));
    {
        const QString base = QString::fromLocal8Bit(argv[2]);
        // The inner scope ends this object's life before the device is created, and its destructor
        // writes pending values to disk.
        QSettings settings;
        settings.setValue(QStringLiteral("dropbox/apiBase"), base);
        settings.setValue(QStringLiteral("dropbox/contentBase"), base);
        settings.setValue(QStringLiteral("dropbox/wwwBase"), base);
        settings.setValue(QStringLiteral("dropbox/appKey"), QString::fromLocal8Bit(argv[3]));
        settings.setValue(QStringLiteral("dropbox/appSecret"), QString::fromLocal8Bit(argv[4]));
        settings.setValue(QStringLiteral("server/url"), QStringLiteral("ws://127.0.0.1:9"));
    }

    // The browser: the page is fetched, and the stand-in approves on it.
    QNetworkAccessManager browser;
    // Counts over the whole run and is not reset between link commands.
    int pagesOpened = 0;
    // Returns true at once, without waiting for the page. The lambda refers to browser and
    // pagesOpened, which live until main returns.
    SystemBrowser::setOpener([&](const QUrl &url) {
        ++pagesOpened;
        QNetworkReply *page = browser.get(QNetworkRequest(url));
        QObject::connect(page, &QNetworkReply::finished, page, [page] {
            // QNetworkReply emits finished after an error as well, so the flag is set however the
            // fetch ended.
            SyncPopupDriver::browserDoneFlag() = true;
            page->deleteLater();
        });
        return true;
    });

    // Created once the environment, settings and browser opener are all in place.
    SyncDevice device(folder);
    std::string line;
    // While this waits for a line, no Qt events are handled on this thread, so network replies and
    // timers move on only when a command runs an event loop. End of input leaves the loop as well
    // and still reaches the shutdown below.
    while (std::getline(std::cin, line)) {
        // A line that is not a JSON object gives an empty one. Its verb is then empty and it is
        // answered as an unknown command.
        const QJsonObject command
            = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        const QString verb = command.value("do").toString();
        // Gives an empty string when the key is missing or its value is not a string. Ids must
        // therefore be sent in quotes: {"id":5} would be read as "".
        const auto text = [&](const char *key) { return command.value(key).toString(); };
        QJsonObject reply { { "do", verb } };
        if (verb == QLatin1String("start")) {
            const bool ok = device.start();
            reply.insert("ok", ok);
            reply.insert("error", device.errorText());
            reply.insert("db", DatabaseConnectionManager::mainDatabasePath());
            reply.insert("media", MediaFolder::folder());
            reply.insert("thumbs", MediaFolder::thumbnailFolder());
            reply.insert("pending", PendingSyncFiles::path());
        } else if (verb == QLatin1String("note")) {
            const QString id = device.createNote(text("title"));
            reply.insert("ok", !id.isEmpty());
            reply.insert("id", id);
        } else if (verb == QLatin1String("edit")) {
            reply.insert("ok", device.editNote(text("id"), text("title")));
        } else if (verb == QLatin1String("delete")) {
            reply.insert("ok", device.deleteNote(text("id")));
        } else if (verb == QLatin1String("attach")) {
            // The file contents travel as base64 because a command has to fit on one line of text.
            // A missing "thumb" decodes to an empty array.
            const QString id = device.attach(text("note"), text("kind"), text("base"),
                QByteArray::fromBase64(text("bytes").toLatin1()),
                QByteArray::fromBase64(text("thumb").toLatin1()));
            reply.insert("ok", !id.isEmpty());
            reply.insert("id", id);
        } else if (verb == QLatin1String("deleteAttachment")) {
            reply.insert("ok", device.deleteAttachment(text("id")));
        } else if (verb == QLatin1String("todo")) {
            QStringList entries;
            for (const QJsonValue &v : command.value("entries").toArray())
                entries << v.toString();
            const QString id = device.createTodo(text("note"), text("title"), entries);
            reply.insert("ok", !id.isEmpty());
            reply.insert("id", id);
        } else if (verb == QLatin1String("link")) {
            // Replaces the whole reply, so the answers to link and sync carry no "do". "returns"
            // counts as 1 when it is missing or not a number.
            reply = outcomeJson(device.link(command.value("returns").toInt(1)));
            reply.insert("pagesOpened", pagesOpened);
        } else if (verb == QLatin1String("sync")) {
            reply = outcomeJson(device.sync());
        } else if (verb == QLatin1String("pending")) {
            reply.insert("ok", true);
            reply.insert("count", PendingSyncFiles::count());
        } else if (verb == QLatin1String("quit")) {
            // The device is stopped before the answer goes out, so a parent that reads the reply
            // knows the stop has finished. The break skips the common ending, so this reply has no
            // toasts.
            device.stop();
            answer({ { "do", verb }, { "ok", true } });
            break;
        } else {
            reply.insert("ok", false);
            reply.insert("error", QStringLiteral("unknown command"));
        }
        // Added after the branches so that replaced replies get it too. Clearing afterwards means
        // each reply lists the toasts gathered since the one before.
        reply.insert("toasts", QJsonArray::fromStringList(device.toasts()));
        device.clearToasts();
        answer(reply);
    }
    // The device object is still alive here; its destructor runs after this, when main returns.
    DatabaseConnectionManager::getInstance()->shutdown();
    return 0;
}
