#include "com/model/DataModel/GroupDAO.h"

#include "com/events/TovraEvent.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"

QString GroupDAO::messageTable(const QString &groupId)
{
    // Only the number itself goes into the name: digits, nothing else.
    if (groupId.isEmpty() || groupId.size() > 18)
        return {};
    for (const QChar c : groupId)
        if (c < u'0' || c > u'9')
            return {};
    bool ok = false;
    const qlonglong id = groupId.toLongLong(&ok);
    return ok ? QStringLiteral("GRP_") + QString::number(id) : QString();
}

void GroupDAO::getMsgCount(const QString &groupId)
{
    const QString table = messageTable(groupId);
    if (table.isEmpty())
        return;
    const auto fail = [](const QString &text) {
        ToastNotification::ShowToastMessage(QString(TOAST_PREFIX) + text);
        TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, ErrorDataClass { text });
    };
    auto *manager = DatabaseConnectionManager::getInstance();
    const auto db = manager ? manager->openSyncAlertDatabaseConnection() : nullptr;
    if (!db) {
        fail(QStringLiteral("the alert database is not open"));
        return;
    }
    SqliteResult result;
    if (!db->run(
            QStringLiteral("SELECT COUNT(*) AS ChatMsgCount FROM %1 WHERE isViewed = 0").arg(table),
            {}, &result)) {
        fail(db->errorText());
        return;
    }
    OptionDataClass answer;
    answer.Action = QString();
    answer.Mode = GRP_CHAT_MSG_COUNT;
    const int count = result.rows.isEmpty()
        ? 0
        : result.rows.first().value(QStringLiteral("ChatMsgCount")).toInt();
    answer.resultArr = { QVariantMap { { QStringLiteral("ChatMsgCount"), count } } };
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, answer);
}
