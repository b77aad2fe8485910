#pragma once

#include "ServerModule.h"

// "APP_LAUNCH_INFO^device^description^user": each launch of an install is
// kept with the device it ran on. The app awaits no reply, so none is sent.
//
// The home screen's registration check ("SendMessage", type
// "APP_UPDATE_REGISTRATION_CHECK", the e-mail address in field 1, the user id
// in 4, the registration id in 7): "OK" while the app holds this install's
// registration id, else the id it should hold now; "ERROR" when the install
// is not signed in as that user.
class LaunchModule : public ServerModule
{
public:
    QString name() const override { return QStringLiteral("launch"); }
    bool createSchema(SqliteConnection &db) override;
    bool handles(const ServerRequest &request) const override;
    ServerOutcome handle(const ServerRequest &request, ServerContext &context) override;

private:
    static ServerOutcome registrationCheck(const ServerRequest &request, ServerContext &context);
};
