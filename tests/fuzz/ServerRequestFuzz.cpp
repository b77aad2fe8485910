// The server stand-in's handling of one request, without a socket: what the
// transport hands the core for each "req" frame. The first line of the input
// is the call ("Register", "SendMessage", "GroupMessage", "FileTransfer"),
// the rest the request's text. A call with a leading "~" comes from an
// install nobody signed in on; any other from Ann's, whose buddy Bob is
// signed in on another install.
#include "FuzzCheck.h"

#include "LaunchModule.h"
#include "ServerCore.h"
#include "modules/AccountModule.h"
#include "modules/GroupModule.h"
#include "modules/MessageModule.h"
#include "modules/SocialModule.h"

#include <QTemporaryDir>
#include <sodium.h>

namespace {

struct Server
{
    QTemporaryDir folder;
    ServerCore core { folder.path() };
    QString ann, bob, stranger;
    QList<qint64> users; // Ann's id (1), Bob's (2)

    Server()
    {
        fuzzCheck(sodium_init() >= 0, "libsodium starts");
        // The standard modules, with the cheapest password hashing: the
        // fuzzer is after the reading of requests, not the hash's cost.
        core.addModule(std::make_unique<LaunchModule>());
        core.addModule(std::make_unique<AccountModule>(
            crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN));
        core.addModule(std::make_unique<SocialModule>());
        core.addModule(std::make_unique<MessageModule>());
        core.addModule(std::make_unique<GroupModule>());
        core.setMailPrinter([](const QString &) { });
        fuzzCheck(core.open(), "the server opens");
        ann = signedIn(QStringLiteral("Ann"), QStringLiteral("ann@example.org"));
        bob = signedIn(QStringLiteral("Bob"), QStringLiteral("bob@example.org"));
        stranger = admitted(QStringLiteral("install3xx"));
        // Ann and Bob are buddies, or every message between them stops at
        // the buddy check.
        for (const auto &[user, buddy] :
            { std::pair { users[0], users[1] }, std::pair { users[1], users[0] } })
            fuzzCheck(core.db().run(QStringLiteral("INSERT INTO Buddies (UserID, FriendID, Status, "
                                                   "AddedOn, ChangedOn) VALUES (?, ?, 1, '', '')"),
                          { user, buddy }),
                "Ann and Bob are buddies");
    }

    QString admitted(const QString &id)
    {
        fuzzCheck(core.directory()
                      .admit(id, QStringLiteral("key-of-%1-0123456789").arg(id),
                          QStringLiteral("00:11:22:33:44:55"))
                      .has_value(),
            "an install is admitted");
        return id;
    }

    QString signedIn(const QString &name, const QString &email)
    {
        const QString install = admitted(QStringLiteral("install-%1").arg(name));
        char hash[crypto_pwhash_STRBYTES];
        fuzzCheck(crypto_pwhash_str(hash, "secret", 6, crypto_pwhash_OPSLIMIT_MIN,
                      crypto_pwhash_MEMLIMIT_MIN)
                == 0,
            "a password hashes");
        const qint64 user = core.directory().addUser(name, email, QString::fromLatin1(hash), true);
        fuzzCheck(user > 0 && core.directory().bindInstall(install, user), "a user signs in");
        // A registration id an input can name ("reg-Ann"): the server's
        // own is random, so a claim of it would never match, nor replay.
        fuzzCheck(core.db().run(QStringLiteral("UPDATE Installs SET RegistrationID = ? WHERE "
                                               "InstallID = ?"),
                      { QStringLiteral("reg-%1").arg(name), install }),
            "the registration is known");
        users.append(user);
        return install;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Server server;
    const QString input = fuzzText(data, size);
    const qsizetype lineEnd = input.indexOf(QLatin1Char('\n'));
    QString call = input.left(lineEnd);
    const QString text = lineEnd < 0 ? QString() : input.mid(lineEnd + 1);
    QString install = server.ann;
    if (call.startsWith(QLatin1Char('~'))) {
        call.remove(0, 1);
        install = server.stranger;
    }
    const ServerCore::Result result = server.core.handle(ServerRequest::of(install, call, text));
    // Whatever the request, the core's own state stays readable. Bob's
    // install takes its pushes as it would, or each input reads every push
    // of the run so far.
    for (const StoredPush &push : server.core.pendingPushes(server.bob))
        fuzzCheck(server.core.acknowledge(server.bob, push.id), "a push is acknowledged");
    fuzzCheck(!server.core.db().inTransaction(), "every request ends its transaction");
    (void)result;
    return 0;
}
