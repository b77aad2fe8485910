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

QString GroupDAO::messageTable(qint64 serverGroupID)
{
    return serverGroupID < 0 ? QString() : messageTable(QString::number(serverGroupID));
}

QString GroupDAO::addedLine(const QString &name, const QString &email)
{
    return name + QStringLiteral(" ( ") + email + QStringLiteral(" )  added");
}

struct GroupDAO::Creation
{
    int userCount = -1;
};

GroupDAO::GroupDAO() = default;
GroupDAO::~GroupDAO() = default;

int GroupDAO::userCount() const
{
    return m_creation ? m_creation->userCount : -1;
}

// Stand-ins until the group tables land.
void GroupDAO::createNewGroup(qint64, const QString &, const QString &, const QString &,
    const QString &, const QString &, const QString &, const QString &, const QString &,
    const QString &, const QString &, const QString &)
{
}
QString GroupDAO::insertGroupMessage(qint64, const QString &, const QString &, const QString &,
    const QString &, const QString &, const QString &, const QString &, const QString &, qint64)
{
    return {};
}
void GroupDAO::updateGroupLastMessage(
    const QString &, const QString &, const QString &, const QString &)
{
}
void GroupDAO::clearGroupConversation(const QString &) { }
void GroupDAO::deleteSelectedChatData(const QStringList &, const QString &) { }
void GroupDAO::addGroupNewUsers(qint64, const QString &, const QString &, const QString &, bool) { }
void GroupDAO::updateGroupOnUserExit(const QString &, const QString &) { }
void GroupDAO::updateGroupName(const QString &, const QString &) { }
void GroupDAO::updateGroupPicName(const QString &, const QString &) { }
void GroupDAO::deleteFromGroupUser(const QString &) { }
void GroupDAO::deleteFromBroadcastGroup(const QString &) { }
void GroupDAO::dropGroupTable(const QString &) { }
void GroupDAO::updateMsgStatus(qint64, const QString &, int) { }
void GroupDAO::getLastMsgID(qint64) { }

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
