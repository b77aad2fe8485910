/*
 * Builds the core, gives it the standard modules and then the extra ones, and starts in three
 * steps, each leaving an error text when it fails: libsodium, the database, the port.
 */
#include "TovraServer.h"

#include "ServerModule.h"

#include <sodium.h>

TovraServer::TovraServer(
    const QString &dataFolder, std::vector<std::unique_ptr<ServerModule>> extra)
    : m_core(dataFolder)
    , m_transport(m_core)
{
    for (auto &module : ServerModules::all())
        m_core.addModule(std::move(module));
    for (auto &module : extra)
        m_core.addModule(std::move(module));
}

bool TovraServer::start(quint16 port)
{
    // Password hashing needs libsodium ready before the first request.
    if (sodium_init() < 0) {
        m_error = QStringLiteral("libsodium cannot start");
        return false;
    }
    // The database opens before the port, so no request reaches a closed core.
    if (!m_core.open()) {
        m_error = m_core.errorText();
        return false;
    }
    if (!m_transport.listen(port)) {
        m_error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port);
        return false;
    }
    return true;
}

QString TovraServer::url() const
{
    return QStringLiteral("ws://127.0.0.1:%1").arg(port());
}
