#include "com/TOVRA.h"
#include "com/components/popups/GCM_Share/GCM_Register_SharePopup.h"
#include "com/components/popups/PopupStackBinding.h"
#include "com/model/AppModel.h"
#include "network/NetworkChangeNotice.h"
#include "support/AppDatabaseFixture.h"
#include "support/HomeStandIn.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QPointer>
#include <QPushButton>

namespace {

// The application's back key over the account pop-up, as TOVRA registers it.
class AccountPopupBackKeyTest : public AppDatabaseFixture
{
protected:
    void SetUp() override
    {
        AppDatabaseFixture::SetUp();
        model.clearPopups();
        model.gcmRegisteredEmailID.clear();
        // Stands for a pending sign-up, which the link to the code form in the "verify" case
        // needs.
        model.registerEmailId = QStringLiteral("ann@example.org");
        PopupStackBinding::bind(stage);
        app = std::make_unique<TOVRA>(
            stage, TOVRA::Parts { [] { return QList<NetworkManager::Interface> {}; }, &notice });
        HomeStandIn::registerWithUi();
        app->addedToStage();
        stage.screens()->pushScreen(UiRegistry::screen(QStringLiteral("Homescreen")));
    }

    void TearDown() override
    {
        app.reset();
        model.clearPopups();
        model.registerEmailId.clear();
        AppDatabaseFixture::TearDown();
    }

    AppModel &model = AppModel::getInstance();
    Stage stage { DeviceProfile::byName("phone-low") };
    NetworkChangeNotice notice { NetworkChangeNotice::Source::Manual };
    // Declared after the stage and the notice it refers to, so it is destroyed before them.
    std::unique_ptr<TOVRA> app;
};

TEST_F(AccountPopupBackKeyTest, LeavesThePopupOpenInEveryForm)
{
    struct Case
    {
        QStringList taps;
        const char *state;
    };
    const Case cases[] {
        { {}, "LoginOption" },
        { { "btnSignUp" }, "register" },
        { { "btnSignIn" }, "SignIn" },
        { { "labHavingCode" }, "verify" },
        { { "btnSignIn", "labForgotPassword" }, "ForgotPassword" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        QPointer<Popup> popup = UiRegistry::createPopup(QStringLiteral("GCMRegisterPopup"));
        auto *account = qobject_cast<GCM_Register_SharePopup *>(popup.data());
        ASSERT_NE(account, nullptr) << "the real pop-up answers to its name";
        popup->open(stage.screens()->activeScreen(), true);
        for (const QString &name : c.taps)
            popup->findChild<QPushButton *>(name)->click();
        ASSERT_EQ(account->currentState(), c.state);

        stage.pressKey(Qt::Key_Back);
        // A closed pop-up is deleted later by the event loop. Running those deletions now turns
        // the QPointer null if the key did close it, instead of leaving it looking alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(popup.isNull());
        EXPECT_TRUE(popup->isOpen());
        EXPECT_EQ(model.topPopupName(), "GCMRegisterPopup");
        EXPECT_EQ(account->currentState(), c.state);
        EXPECT_EQ(stage.screens()->activeScreenName(), "Homescreen");
        popup->close();
    }
}

} // namespace
