// The buddy request pop-up over the home screen: asking someone to be a
// buddy (with and without a name), accepting a request, inviting (with and
// without a name) and waiting for the server.

#include "Shots.h"
#include "com/components/controls/NativeTextField.h"
#include "com/components/popups/GCM_Share/AddInviteUserPopup.h"
#include "com/model/AppModel.h"
#include "native/ScriptedNativeBridge.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QPushButton>

namespace {

const QString EMAIL = QStringLiteral("ann.lee@example.org");
const QString NAME = QStringLiteral("Ann Lee");

AddInviteUserPopup *openRequest(
    Stage &s, QLatin1StringView reqType, const QString &name, const QString &message = {})
{
    auto *popup = new AddInviteUserPopup;
    popup->reqType = reqType;
    popup->emailId = EMAIL;
    popup->userName = name;
    popup->reqMsg = message;
    popup->serverReqId = 4711;
    popup->open(s.screens()->activeScreen(), true);
    return popup;
}

void request(Stage &s, const QString &name)
{
    openRequest(s, AddInviteUserPopup::ADD, name);
}

void accept(Stage &s)
{
    openRequest(s, AddInviteUserPopup::ACCEPT, NAME,
        QStringLiteral("Hi, I'd like to make you my Tovra buddy."));
}

void invite(Stage &s, const QString &name)
{
    openRequest(s, AddInviteUserPopup::INVITE, name);
}

// The request sent and no answer yet: the request goes to the test double.
void waiting(Stage &s)
{
    auto *bridge = new ScriptedNativeBridge;
    bridge->setParent(&s);
    AppModel::getInstance().renewGcmLib();
    AddInviteUserPopup *popup = openRequest(s, AddInviteUserPopup::ADD, NAME);
    if (auto *area = popup->findChild<NativeTextField *>(QStringLiteral("txtArea")))
        area->setPlainText(QStringLiteral("Hello Ann, shall we share our shopping lists?"));
    if (auto *send = popup->findChild<QPushButton *>(QStringLiteral("btnAction")))
        send->click();
}

const ShotRegistration registration { [] {
    return QList<Shot> {
        { "buddy_request", Qt::Vertical, [](Stage &s) { request(s, NAME); } },
        { "buddy_request_no_name", Qt::Vertical, [](Stage &s) { request(s, QString()); } },
        { "buddy_request_accept", Qt::Vertical, accept },
        { "buddy_request_invite", Qt::Vertical, [](Stage &s) { invite(s, NAME); } },
        { "buddy_request_invite_no_name", Qt::Vertical, [](Stage &s) { invite(s, QString()); } },
        { "buddy_request_waiting", Qt::Vertical, waiting },
    };
} };

} // namespace
