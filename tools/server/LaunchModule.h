#pragma once

#include "ServerModule.h"

// "APP_LAUNCH_INFO^device^description^user": each launch of an install is
// kept with the device it ran on. The app awaits no reply, so none is sent.
class LaunchModule : public ServerModule
{
public:
    QString name() const override { return QStringLiteral("launch"); }
    bool createSchema(SqliteConnection &db) override;
    bool handles(const ServerRequest &request) const override;
    ServerOutcome handle(const ServerRequest &request, ServerContext &context) override;
};
