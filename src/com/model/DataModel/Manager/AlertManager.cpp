#include "com/model/DataModel/Manager/AlertManager.h"

#include "com/events/AppModelEvent.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/DataAccess.h"

using namespace DataAccess;

namespace {
constexpr Dao kDao { AlertManager::TOAST_PREFIX };
} // namespace

void AlertManager::getAlerts()
{
    setAlerts();
}

void AlertManager::setAlerts()
{
    // Queued behind the writes issued so far, so the notice follows them.
    kDao.read(QStringLiteral("SELECT 1"), {}, [](QList<QVariantMap> &) {
        AppModel::getInstance().dispatchEvent(AppModelEvent::GET_ALERTS);
    });
}
