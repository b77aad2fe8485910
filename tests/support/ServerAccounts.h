#pragma once

// Accounts made beside the app on the loopback server: the raw requests of
// another install, as a second phone would send them, for runs that need
// users and buddies to exist before the app under test starts.

#include "support/ServerInstallHarness.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

struct ServerAccount
{
    AppInstall *install = nullptr;
    QString name;
    QString email;
    QString password;
    QString userId;
    QString registration;
};

class ServerAccounts
{
public:
    static constexpr int WAIT_MS = 15000;

    explicit ServerAccounts(LoopbackServerHarness &net)
        : m_net(net)
    {
    }

    // The code of the newest mail of that kind to the address.
    QString mailedCode(const QString &email, const QString &kind = QStringLiteral("sign-up")) const
    {
        const QRegularExpression line(
            QStringLiteral("^mail to %1: Your Tovra %2 code: .*\\b([0-9]{5})\\b")
                .arg(QRegularExpression::escape(email), kind));
        const QStringList mails = m_net.mails();
        for (auto it = mails.crbegin(); it != mails.crend(); ++it)
            if (const auto m = line.match(*it); m.hasMatch())
                return m.captured(1);
        return {};
    }

    // One raw request and its reply; a missing reply fails the test.
    static QString raw(AppInstall &install, const char *call, const QString &text)
    {
        const std::optional<QString> got = install.send(QString::fromLatin1(call), text, WAIT_MS);
        EXPECT_TRUE(got.has_value()) << call << " " << text.toStdString();
        return got.value_or(QString());
    }

    // A confirmed sign-up on a new install; pullShareInfo also asks for the
    // first-login data, as the app does after a confirmed sign-up.
    ServerAccount signUp(const QString &name, const QString &email, const QString &password,
        bool pullShareInfo = false)
    {
        ServerAccount a { &m_net.add(), name, email, password, {}, {} };
        EXPECT_TRUE(a.install->connect(WAIT_MS));
        const QString form = name + u'^' + email + u'^' + password;
        EXPECT_EQ(raw(*a.install, "Register", "FIRST_VERIFICATION^" + form),
            "EMAIL_ID_AVAILABLE^NOT_FOUND");
        const QStringList sent = raw(*a.install, "Register", "REGISTER_NEW^" + form).split(u'^');
        EXPECT_EQ(sent.value(0), "VERIFICATION_CODE_SENT");
        a.registration = sent.value(1);
        a.userId = sent.value(2);
        EXPECT_EQ(raw(*a.install, "Register",
                      QStringList { "VERIFY_CODE", mailedCode(email), email, password,
                          a.registration, a.userId, "02:00:00:00:00:99" }
                          .join(u'^')),
            "VALID_USER_CONFIRMED");
        if (pullShareInfo) {
            EXPECT_EQ(raw(*a.install, "Register",
                          "DOWNLOAD_REQUEST_DATA^" + a.userId + u'^' + email + u'^' + email),
                "SET_UP_SHARE_INFO");
        }
        return a;
    }

    // The nine-field person-to-person form.
    static QString message(const ServerAccount &from, const QString &to, const QString &f5,
        const QString &f6, const char *type)
    {
        return QStringList { "0", from.email, from.name, to, from.userId, f5, f6, from.registration,
            QString::fromLatin1(type) }
            .join(u'^');
    }

    // A buddy request and its acceptance.
    static void befriend(const ServerAccount &from, const ServerAccount &to)
    {
        const QString sent = raw(*from.install, "SendMessage",
            message(from, to.email, "Hi", to.name, "CONTACT_REQUEST"));
        ASSERT_TRUE(sent.startsWith("CONTACT_REQUEST_SENT^")) << sent.toStdString();
        const QString accepted = raw(*to.install, "SendMessage",
            message(to, from.email, sent.section(u'^', 1, 1), from.name, "ACCEPT_REQUEST"));
        ASSERT_TRUE(accepted.startsWith("REQUEST_ACCEPT_RESPONSE_SENT^")) << accepted.toStdString();
    }

private:
    LoopbackServerHarness &m_net;
};
