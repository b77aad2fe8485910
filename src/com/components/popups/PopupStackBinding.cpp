#include "com/components/popups/PopupStackBinding.h"

#include "com/model/AppModel.h"
#include "ui/Popup.h"
#include "ui/PopupManager.h"
#include "ui/Stage.h"

namespace {
const char *const OFF_STACK = "tovraOffPopupStack";
} // namespace

void PopupStackBinding::keepOffStack(QWidget *popup)
{
    if (popup)
        popup->setProperty(OFF_STACK, true);
}

bool PopupStackBinding::isKeptOffStack(const QWidget *popup)
{
    return popup && popup->property(OFF_STACK).toBool();
}

void PopupStackBinding::bind(Stage &stage)
{
    PopupManager *popups = stage.popups();
    QObject::connect(popups, &PopupManager::popupOpened, popups, [](Popup *popup) {
        if (!isKeptOffStack(popup))
            AppModel::getInstance().pushPopup(popup);
    });
    // The pop-up is still whole here, so its entry is found by identity.
    QObject::connect(popups, &PopupManager::popupClosed, popups,
        [](Popup *popup) { AppModel::getInstance().removePopup(popup); });
    // Deleted outright: only its identity is left to find the entry by.
    QObject::connect(
        popups, &PopupManager::popupDestroyed, popups, [](const QString &, quintptr identity) {
            AppModel::getInstance().popupArray.removeIf([identity](const QPointer<QWidget> &p) {
                return p.isNull() || PopupManager::identityOf(p.data()) == identity;
            });
        });
}
