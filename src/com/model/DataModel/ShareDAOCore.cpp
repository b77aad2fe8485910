#include "clock/Clock.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/model/DataModel/Search/SearchRows.h"
#include "com/model/DataModel/ShareDAO.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "sqlite/SqliteConnection.h"

#include <any>

namespace {

constexpr QLatin1StringView kNotOpen { "the alert database is not open" };

} // namespace

void ShareDAO::shareDAOQuery_Error(const QString &errorText)
{
    ToastNotification::ShowToastMessage(QString(TOAST_PREFIX) + errorText);
}

QString ShareDAO::listChannel()
{
    return AppModel::getInstance().topPopupName() == GCM_SHARE_POPUP
        ? QString(TovraEvent::PHONEBOOK_EVENT)
        : QString(TovraEvent::TOVRA_EVENT);
}

void ShareDAO::answer(const QString &channel, const QString &action, const QString &mode,
    QList<QVariantMap> rows, const QString &option)
{
    // Made in place in the event's payload: the answer is not copied into it.
    std::any payload(std::in_place_type<OptionDataClass>);
    auto &data = std::any_cast<OptionDataClass &>(payload);
    data.Action = action;
    data.Mode = mode;
    data.Option = option;
    data.resultArr = DataAccess::toVariantList(rows);
    data.resultArrUnset = rows.isEmpty();
    QVariantList list = data.resultArr;
    TovraEvent::getInstance().broadcast(channel, std::move(payload));
    // A list's rows are freed off the calling (UI) thread; listeners that
    // kept rows hold their own references. A page of a conversation is freed
    // here: its frees racing the next page's build over the same shared key
    // and value strings cost more than they spare.
    if (rows.size() >= ROWS_FREED_ON_A_HELPER)
        SearchRows::releaseAll(std::move(list), std::move(rows));
}

QDateTime ShareDAO::localDate(const QVariant &storedUtc)
{
    return DataAccess::localFromUtcText(storedUtc);
}

QDateTime ShareDAO::localDate(const QVariant &storedUtc, const QTimeZone &zone)
{
    return DataAccess::localFromUtcText(storedUtc, zone);
}

ShareDAO::ShownColumns::ShownColumns(const QStringList &times, const QStringList &flags)
    : ShownColumns(times, flags, Clock::zone())
{
}

ShareDAO::ShownColumns::ShownColumns(const QStringList &times, const QStringList &flags,
    const QTimeZone &zone, Sharing sharing, Times made)
    : m_zone(zone)
{
    const auto stamps = std::make_shared<const DataAccess::LocalStamps>(zone);
    // Made once for every read: it keeps the offset it looked up last.
    const auto atOffset
        = made == Times::AtTheirOffset ? std::make_shared<DataAccess::OffsetStamps>(zone) : nullptr;
    for (const QString &time : times) {
        m_reading.makers.emplace_back(
            time, [zone](const QVariant &stored) { return QVariant(localDate(stored, zone)); });
        if (atOffset) {
            m_reading.textMakers.emplace_back(
                time, [atOffset](QByteArrayView utf8) { return QVariant((*atOffset)(utf8)); });
        } else {
            m_reading.textMakers.emplace_back(
                time, [stamps](QByteArrayView utf8) { return QVariant((*stamps)(utf8)); });
        }
    }
    for (const QString &flag : flags)
        m_reading.makers.emplace_back(flag, [](const QVariant &) { return QVariant(false); });
    // The times follow the zone: rows made in another are not shared.
    m_reading.shareRepeatedRows = true;
    m_reading.shareWhenBoundAlike = sharing == Sharing::WhenBoundAlike;
    m_reading.sharedUnder = zone.id();
}

ShareDAO::ShownColumns::~ShownColumns() = default;

QString ShareDAO::likePattern(const QString &text)
{
    // An empty text gives no pattern at all, because "%%" would match every non-null value.
    if (text.isEmpty())
        return {};
    // The columns are upper-cased by SQLite's UPPER(), which knows only
    // A to Z: upper-casing more here would make "jür" miss "Jürgen".
    QString upper = text;
    // "jür" becomes "%JüR%", which matches since UPPER() turns "Jürgen" into "JüRGEN".
    for (QChar &c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return QLatin1Char('%') + upper + QLatin1Char('%');
}

std::shared_ptr<SqliteConnection> ShareDAO::heldConnection()
{
    auto *manager = DatabaseConnectionManager::getInstance();
    if (!manager)
        return nullptr;
    if (manager->sqlSyncAlertConnecton)
        return manager->sqlSyncAlertConnecton;
    // Nothing opened it yet this run: the first use opens it.
    return manager->openSyncAlertDatabaseConnection();
}

std::shared_ptr<SqliteConnection> ShareDAO::reopenedConnection()
{
    auto *manager = DatabaseConnectionManager::getInstance();
    // Asks the manager to open even when it already holds a connection, unlike heldConnection.
    return manager ? manager->openSyncAlertDatabaseConnection() : nullptr;
}

std::optional<QList<QVariantMap>> ShareDAO::run(const std::shared_ptr<SqliteConnection> &db,
    const QString &sql, const QVariantList &params, bool report, const SqliteReading *reading)
{
    if (!db || !db->isOpen()) {
        if (report)
            shareDAOQuery_Error(kNotOpen);
        return std::nullopt;
    }
    SqliteResult result;
    // The lists and pages run the same statements again and again.
    if (!db->runCached(sql, params, &result, reading)) {
        if (report)
            shareDAOQuery_Error(db->errorText());
        return std::nullopt;
    }
    return std::move(result.rows);
}
