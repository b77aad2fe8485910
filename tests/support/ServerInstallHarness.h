#pragma once

#include "native/DesktopNativeBridge.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

// One install of the app on a test machine: its own app folder with the
// alert database (made with the app's schema), media and thumbnail folders
// and address book, and its own desktop native layer whose push channel
// talks to the given server. Requests go out on the install's push context
// as the app's wrapper sends them; answers and pushes are read off it.
class AppInstall
{
public:
    AppInstall(const QString &folder, const QUrl &server);
    ~AppInstall();
    AppInstall(const AppInstall &) = delete;
    AppInstall &operator=(const AppInstall &) = delete;

    DesktopNativeBridge &bridge() { return *m_bridge; }
    DesktopServerChannel &channel() { return m_bridge->serverChannel(); }
    QString folder() const { return m_folder; }
    QString storageFolder() const;
    QString mediaFolder() const;
    QString thumbnailFolder() const;
    QString alertDatabasePath() const;
    QString addressBookPath() const;

    // "initGCM"; true once the server has welcomed the install.
    bool connect(int timeoutMs = 5000);

    // One call on the push context ("Register", "SendMessage", "GroupMessage",
    // "FileTransfer", "GetAllContactEmails") and its final answer: progress
    // answers are skipped. std::nullopt when none came in time.
    std::optional<QString> send(const QString &call, const QString &text, int timeoutMs = 5000);
    // Every answer the push context got, progress included, in order.
    QStringList answers() const { return m_answers; }
    // A call on the install's "ToastMessage" context (no answer).
    void toast(const QString &function, const QString &argument = {});

    // Texts pushed to the install ("RETRIEVE_NOTE"), in order.
    QStringList pushes() const { return m_pushes; }
    bool waitForPushes(qsizetype count, int timeoutMs = 5000);

    struct Notice
    {
        QString kind;
        QString text;
        QString tapText;
    };
    QList<Notice> notices() const { return m_notices; }
    QStringList clearedKinds() const { return m_cleared; }

    // The rows of an alert table (a plain table name), oldest first; an
    // optional condition whose values are bound.
    QList<QVariantMap> rows(
        const QString &table, const QString &where = {}, const QVariantList &params = {}) const;

private:
    QString m_folder;
    std::unique_ptr<DesktopNativeBridge> m_bridge;
    QPointer<NativeContext> m_gcm;
    QPointer<NativeContext> m_toast;
    QStringList m_answers;
    QStringList m_pushes;
    QList<Notice> m_notices;
    QStringList m_cleared;
};

// Several installs in one test process, each in a folder of its own under
// one temporary root. The protected storage is a file store under the root
// for the harness's life, so the installs' keys never reach a keychain.
class ServerInstallHarness
{
public:
    explicit ServerInstallHarness(const QUrl &server = {});
    ~ServerInstallHarness();
    ServerInstallHarness(const ServerInstallHarness &) = delete;
    ServerInstallHarness &operator=(const ServerInstallHarness &) = delete;

    // The server later installs talk to.
    void setServer(const QUrl &url) { m_server = url; }
    QUrl server() const { return m_server; }

    // A new install (not connected yet).
    AppInstall &add();
    AppInstall &at(qsizetype i) { return *m_installs.at(size_t(i)); }
    qsizetype count() const { return qsizetype(m_installs.size()); }
    QString root() const { return m_root.path(); }

private:
    QTemporaryDir m_root;
    QUrl m_server;
    std::vector<std::unique_ptr<AppInstall>> m_installs;
};

// The loopback server itself, in the test process.
#include "TovraServer.h"

#include <QDir>

// A harness whose installs talk to a TovraServer on a free port, its data
// folder under the harness's root; mailed codes are kept, not printed.
class LoopbackServerHarness : public ServerInstallHarness
{
public:
    LoopbackServerHarness() { start(0); }
    ~LoopbackServerHarness() { m_server.reset(); }

    // False when the server could not start; errorText() says why.
    bool isRunning() const { return m_server != nullptr; }
    QString errorText() const { return m_error; }
    TovraServer &tovraServer() { return *m_server; }
    QStringList mails() const { return m_mails; }

    // Stops the server and starts it again on the same data and port, as
    // after a crash: the installs lose their link.
    bool restart()
    {
        const quint16 port = m_server ? m_server->port() : 0;
        m_server.reset();
        return start(port);
    }

private:
    bool start(quint16 port)
    {
        auto server
            = std::make_unique<TovraServer>(QDir(root()).filePath(QStringLiteral("server")));
        server->core().setMailPrinter([this](const QString &line) { m_mails.append(line); });
        if (!server->start(port)) {
            m_error = server->errorText();
            return false;
        }
        setServer(QUrl(server->url()));
        m_server = std::move(server);
        return true;
    }

    std::unique_ptr<TovraServer> m_server;
    QString m_error;
    QStringList m_mails;
};
