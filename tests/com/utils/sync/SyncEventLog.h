#pragma once

#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/DBStatusClass.h"
#include "com/model/Class/ErrorDataClass.h"

#include <QObject>
#include <QStringList>

// Records what the steps of a sync run raise, in order; owner holds the
// listeners, so removing its listeners stops the log:
//   "status <word>"      on "DB_Sync_Status"
//   "completed <word>"   "Sync_Completed"
//   "error <text>"       "ON_ERROR"
//   "SYNC_ERROR"         on AppModel (the status is prefixed as the pop-up does)
//   "SYNC_STARTED"       on AppModel
inline void recordSyncEvents(QObject *owner, QStringList *log)
{
    TovraEvent &bus = TovraEvent::getInstance();
    bus.addEventListener(TovraEvent::DB_SYNC_STATUS, owner, [log](const TovraAbstractEvent &e) {
        if (const auto *status = e.dataAs<DBStatusClass>())
            *log << QStringLiteral("status ") + status->Status;
    });
    bus.addEventListener(TovraEvent::SYNC_COMPLETED, owner, [log](const TovraAbstractEvent &e) {
        if (const auto *status = e.dataAs<DBStatusClass>())
            *log << QStringLiteral("completed ") + status->Status;
    });
    bus.addEventListener(TovraEvent::ON_ERROR, owner, [log](const TovraAbstractEvent &e) {
        if (const auto *error = e.dataAs<ErrorDataClass>())
            *log << QStringLiteral("error ") + error->strErrorMsg;
    });
    AppModel &model = AppModel::getInstance();
    model.addEventListener(QString(AppModelEvent::SYNC_ERROR), owner, [log](const AppModelEvent &) {
        // The Sync pop-up marks the status here, before the text is made.
        AppModel &m = AppModel::getInstance();
        m.SyncStatus = QStringLiteral("Error while - ") + m.SyncStatus.value();
        *log << QStringLiteral("SYNC_ERROR");
    });
    model.addEventListener(QString(AppModelEvent::SYNC_STARTED), owner,
        [log](const AppModelEvent &) { *log << QStringLiteral("SYNC_STARTED"); });
}
