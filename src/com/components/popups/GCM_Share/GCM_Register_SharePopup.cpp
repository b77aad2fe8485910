#include "com/components/popups/GCM_Share/GCM_Register_SharePopup.h"

// Stand-in until the account pop-up lands; the registry's placeholder keeps
// answering to its name meanwhile.
struct GCM_Register_SharePopup::Ui
{
};

GCM_Register_SharePopup::GCM_Register_SharePopup(QWidget *parent)
    : Popup(QString(NAME), parent)
{
}

GCM_Register_SharePopup::~GCM_Register_SharePopup() = default;

void GCM_Register_SharePopup::registerWithUi() { }
QString GCM_Register_SharePopup::currentState() const
{
    return QString(LOGIN_OPTION);
}
void GCM_Register_SharePopup::RegisterNow() { }
void GCM_Register_SharePopup::onGcmRegisterHandler(const GCMEvent &) { }
void GCM_Register_SharePopup::centerPopup() { }
bool GCM_Register_SharePopup::isEmailValid(const QString &)
{
    return false;
}
void GCM_Register_SharePopup::onOpened() { }
void GCM_Register_SharePopup::onClosed() { }
