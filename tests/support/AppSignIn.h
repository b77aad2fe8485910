#pragma once

// The app under test on an install, signed in as the sign-in pop-up leaves
// it: the identity in AppModel and the configuration, the first-login data
// asked for. For end-to-end runs whose subject comes after the sign-in.

#include "com/components/popups/GCM_Share/AccountProtocol.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/vemtik/nativeExtension/Android/GCM.h"
#include "com/vemtik/nativeExtension/Android/GCMEvent.h"
#include "support/AppOnInstall.h"
#include "support/AsyncDrain.h"
#include "support/ServerAccounts.h"

#include <QObject>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

class AppSignIn
{
public:
    static constexpr int WAIT_MS = 20000;

    // One request of the running app through its push wrapper, and the reply.
    static QString request(void (GCM::*send)(const QString &), const QString &text)
    {
        GCM *gcm = AppModel::getInstance().gcmLib;
        QObject receiver;
        QStringList replies;
        gcm->addEventListener(
            GCMEvent::REGISTER, &receiver, [&](const GCMEvent &e) { replies << e.data; });
        (gcm->*send)(text);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !replies.isEmpty(); }, WAIT_MS))
            << text.toStdString();
        gcm->removeEventListeners(&receiver);
        return replies.value(0);
    }

    static void start(AppOnInstall &phone)
    {
        ASSERT_TRUE(phone.start()) << phone.errorText().toStdString();
        AppModel::getInstance().bWIFIConnected = true;
    }

    // Starts the app and signs it in; the server then has the first-login
    // data ready ("SET_UP_SHARE_INFO").
    static void signIn(AppOnInstall &phone, const ServerAccount &account)
    {
        ASSERT_NO_FATAL_FAILURE(start(phone));
        AppModel &model = AppModel::getInstance();
        const QString reply = request(&GCM::RegisterGCM,
            AccountProtocol::userSignIn(account.email, account.password, model.deviceMACAddress));
        const auto identity = AccountProtocol::identityOf(reply, account.email);
        ASSERT_TRUE(identity) << reply.toStdString();
        model.gcmRegisteredUsername = identity->name;
        model.gcmRegisteredEmailID = identity->email;
        model.gcmRegisteredUserID = identity->userId;
        model.gcmRegistrationID = identity->registrationId;
        ConfigDAO().AddGCMRegistrationData();
        ASSERT_TRUE(settleMainConnection(WAIT_MS));
        ASSERT_EQ(request(&GCM::RegisterGCM,
                      AccountProtocol::downloadUserData(identity->userId, identity->email)),
            "SET_UP_SHARE_INFO");
    }
};
