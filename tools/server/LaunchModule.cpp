/*
 * Records app launches and answers the check of an install's registration id. ServerCore asks
 * handles() first and then calls handle(), which splits the two requests by their call name. Both
 * compare the user named in the request with the install through the server directory, and they
 * use the database and clock lent by the context.
 */
#include "LaunchModule.h"

#include "ServerDirectory.h"
#include "sqlite/SqliteConnection.h"

#include <QRegularExpression>

namespace {

// Both limits count UTF-16 units, not bytes, and a text of exactly the limit is still accepted.
constexpr qsizetype MaxDevice = 100;
constexpr qsizetype MaxDescription = 500;

} // namespace

bool LaunchModule::createSchema(SqliteConnection &db)
{
    // Runs each time the server opens its database, hence IF NOT EXISTS. UserID is NULL for a
    // launch with nobody signed in.
    return db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Launches ("
                                  " LaunchID INTEGER PRIMARY KEY AUTOINCREMENT,"
                                  " InstallID TEXT NOT NULL,"
                                  " DeviceID TEXT NOT NULL,"
                                  " Description TEXT NOT NULL,"
                                  " UserID INTEGER NULL,"
                                  " LaunchedOn TEXT NOT NULL);"));
}

// Call and verb have to match as a pair. handle() relies on this: whatever is not "SendMessage" it
// takes for a launch.
bool LaunchModule::handles(const ServerRequest &request) const
{
    return (request.call == QLatin1String("Register")
               && request.verb() == QLatin1String("APP_LAUNCH_INFO"))
        || (request.call == QLatin1String("SendMessage")
            && request.verb() == QLatin1String("APP_UPDATE_REGISTRATION_CHECK"));
}

ServerOutcome LaunchModule::handle(const ServerRequest &request, ServerContext &context)
{
    if (request.call == QLatin1String("SendMessage"))
        return registrationCheck(request, context);
    // At most 18 digits, which fit a 64-bit integer, so toLongLong() below cannot overflow.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    const QString device = request.field(1);
    const QString description = request.field(2);
    const QString user = request.field(3);
    if (request.fields.size() != 4 || device.size() > MaxDevice
        || description.size() > MaxDescription || !digits.match(user).hasMatch())
        return ServerOutcome::error();
    // "0": nobody signed in there; any other id must be the install's own user.
    QVariant userId;
    if (user != QLatin1String("0")) {
        if (!context.directory().sender(request.install, { {}, user, {} }))
            return ServerOutcome::error();
        // For user "0" this is skipped, and the empty QVariant is stored as NULL.
        userId = user.toLongLong();
    }
    SqliteConnection &db = context.db();
    // Launches gains a row each time, while Installs keeps just the latest device.
    if (!db.run(QStringLiteral("INSERT INTO Launches (InstallID, DeviceID, Description, UserID, "
                               "LaunchedOn) VALUES (?, ?, ?, ?, ?)"),
            { request.install, device, description, userId, context.now().toString(Qt::ISODate) })
        || !db.run(QStringLiteral("UPDATE Installs SET DeviceID = ? WHERE InstallID = ?"),
            { device, request.install }))
        return ServerOutcome::error();
    return {};
}

ServerOutcome LaunchModule::registrationCheck(const ServerRequest &request, ServerContext &context)
{
    if (request.fields.size() != 9
        || !context.directory().sender(request.install, { request.field(1), request.field(4), {} }))
        return ServerOutcome::error();
    const std::optional<ServerInstall> install = context.directory().install(request.install);
    if (!install)
        return ServerOutcome::error();
    // Sending the stored id back lets an app with an outdated one replace it without another
    // request.
    return ServerOutcome::replyWith(
        request.field(7) == install->registration ? QStringLiteral("OK") : install->registration);
}
