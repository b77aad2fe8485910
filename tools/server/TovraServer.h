#pragma once

#include "ServerCore.h"
#include "ServerTransport.h"

#include <QString>
#include <memory>
#include <vector>

class ServerModule;

namespace ServerModules {
// Every family of verbs the server answers, in the order they are asked.
std::vector<std::unique_ptr<ServerModule>> all();
} // namespace ServerModules

// The whole loopback server: the core on its data folder, every module and
// the transport on one port. What tovra_server runs, and what the tests and
// the benchmark start in-process.
class TovraServer
{
public:
    // Extra modules are asked after the standard ones (tests, benchmarks).
    explicit TovraServer(
        const QString &dataFolder, std::vector<std::unique_ptr<ServerModule>> extra = {});

    // Opens the database and listens on 127.0.0.1 (port 0: a free one).
    bool start(quint16 port = 0);
    QString errorText() const { return m_error; }

    quint16 port() const { return m_transport.port(); }
    // ws://127.0.0.1:<port>, what the app's server/url setting names.
    QString url() const;
    QString dataFolder() const { return m_core.dataFolder(); }

    ServerCore &core() { return m_core; }
    ServerTransport &transport() { return m_transport; }

private:
    ServerCore m_core;
    ServerTransport m_transport;
    QString m_error;
};
