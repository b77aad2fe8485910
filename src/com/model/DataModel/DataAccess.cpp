#include "com/model/DataModel/DataAccess.h"

#include "clock/Clock.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QRegularExpression>
#include <QUuid>

namespace DataAccess {

namespace {

bool isPlainIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// The two ASCII digits at i, or -1.
int twoDigits(QStringView text, qsizetype i)
{
    const char16_t high = text[i].unicode();
    const char16_t low = text[i + 1].unicode();
    if (high < u'0' || high > u'9' || low < u'0' || low > u'9')
        return -1;
    return (high - u'0') * 10 + (low - u'0');
}

// "HH:MM:SS" at 11, read by hand: a page converts two stamps per row, and the
// format-string parser took most of that conversion's time.
QTime timeOfStamp(QStringView text)
{
    if (text[13] != u':' || text[16] != u':')
        return {};
    const int hour = twoDigits(text, 11);
    const int minute = twoDigits(text, 14);
    const int second = twoDigits(text, 17);
    if (hour < 0 || minute < 0 || second < 0)
        return {};
    return QTime(hour, minute, second); // invalid when out of range
}

QDateTime parseStamp(const QVariant &value, const QTimeZone &zone, bool isUtc)
{
    const QString text = value.toString().trimmed();
    if (text.size() < 19)
        return {};
    // Both "YYYY-MM-DD HH:MM:SS" and the 'T' form; milliseconds when present.
    const QDate date = QDate::fromString(QStringView(text).left(10), Qt::ISODate);
    QTime time = timeOfStamp(text);
    if (!date.isValid() || !time.isValid())
        return {};
    if (text.size() >= 23 && text.at(19) == QLatin1Char('.'))
        time = time.addMSecs(QStringView(text).mid(20, 3).toInt());
    return isUtc ? QDateTime(date, time, Qt::UTC) : QDateTime(date, time, zone);
}

QDateTime parseStamp(const QVariant &value, const QTimeZone &zone)
{
    return parseStamp(value, zone, zone == QTimeZone::utc());
}

void convert(QList<QVariantMap> &rows, const QStringList &columns, const QTimeZone &zone)
{
    if (columns.isEmpty())
        return;
    const bool isUtc = zone == QTimeZone::utc();
    for (QVariantMap &row : rows) {
        for (const QString &column : columns) {
            auto it = row.find(column);
            if (it != row.end())
                *it = parseStamp(*it, zone, isUtc);
        }
    }
}

} // namespace

std::shared_ptr<AsyncSqliteConnection> mainConnection()
{
    return DatabaseConnectionManager::getInstance()->openAsyncMainDatabaseConnection();
}

QString newRecordId()
{
    return AppModel::getInstance().deviceMACAddress
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QDateTime stampNow()
{
    return Clock::nowUtc().toUTC();
}

QString localStampSql(const QString &column, const QString &table)
{
    Q_ASSERT(isPlainIdentifier(column) && (table.isEmpty() || isPlainIdentifier(table)));
    const QString source = table.isEmpty() ? column : table + QLatin1Char('.') + column;
    return QStringLiteral("DateTime(%1,'localtime') AS %2").arg(source, column);
}

QDateTime fromLocalText(const QVariant &text)
{
    return parseStamp(text, Clock::zone());
}

QDateTime fromUtcText(const QVariant &text)
{
    return parseStamp(text, QTimeZone::utc());
}

void toLocalStamps(QList<QVariantMap> &rows, const QStringList &columns)
{
    convert(rows, columns, Clock::zone());
}

void toUtcStamps(QList<QVariantMap> &rows, const QStringList &columns)
{
    convert(rows, columns, QTimeZone::utc());
}

QVariantList toVariantList(const QList<QVariantMap> &rows)
{
    QVariantList list;
    list.reserve(rows.size());
    for (const QVariantMap &row : rows)
        list.append(row);
    return list;
}

void answer(const QString &eventType, const QString &mode, const QVariantList &rows,
    const QString &selContextID)
{
    OptionDataClass data;
    data.Action = QStringLiteral("");
    data.Mode = mode;
    data.resultArr = rows;
    data.selContextID = selContextID;
    TovraEvent::getInstance().broadcast(eventType, data);
}

void answerChanged()
{
    OptionDataClass data;
    data.Action = REFRESH_DATA;
    data.Mode = ITEM_DELETED_UPDATED;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

void toastError(const QString &prefix, const SqliteError &error)
{
    ToastNotification::ShowToastMessage(prefix + error.message);
}

ErrorHandler toaster(const QString &prefix)
{
    return [prefix](const SqliteError &error) { toastError(prefix, error); };
}

bool isNoteEditorActive()
{
    const Stage *stage = Stage::current();
    return stage && stage->screens() && stage->screens()->activeScreenName() == NOTE_EDITOR_SCREEN;
}

void callerFlagDelete(const QString &table, const QString &idColumn, const QVariant &id,
    int isSynced, ResultHandler onResult, ErrorHandler onError)
{
    Q_ASSERT(isPlainIdentifier(table) && isPlainIdentifier(idColumn));
    const QString sql = isSynced > 0
        ? QStringLiteral("UPDATE %1 SET isSynced = 0, isDeleted = 1 WHERE %2 = ?")
              .arg(table, idColumn)
        : QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, idColumn);
    mainConnection()->execute(sql, { id }, nullptr, std::move(onResult), std::move(onError));
}

void deletePair(const QString &table, const QString &where, const QVariantList &params,
    ResultHandler onResult, ErrorHandler onError)
{
    Q_ASSERT(isPlainIdentifier(table));
    auto conn = mainConnection();
    conn->execute(QStringLiteral("DELETE FROM %1 WHERE %2 AND isSynced = 0").arg(table, where),
        params, nullptr, {}, onError);
    conn->execute(
        QStringLiteral("UPDATE %1 SET isSynced = 0, isDeleted = 1 WHERE %2 AND isSynced > 0")
            .arg(table, where),
        params, nullptr, std::move(onResult), std::move(onError));
}

MonthWindow MonthWindow::of(int year, int month)
{
    MonthWindow w;
    w.first = QDate(year, month, 1);
    if (w.first.isValid())
        w.next = w.first.addMonths(1);
    return w;
}

MonthWindow MonthWindow::fromText(const QString &monthText)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    const auto m = re.match(monthText.trimmed());
    if (!m.hasMatch())
        return {};
    return of(m.captured(1).toInt(), m.captured(2).toInt());
}

int pageSize(PageKind kind, const QString &deviceRes)
{
    const bool largest = deviceRes == QLatin1String("VERY_VERY_HIGH");
    switch (kind) {
    case PageKind::NotebookNotes:
        return 6;
    case PageKind::Attachments:
    case PageKind::Clues:
    case PageKind::Todos:
        return largest ? 15 : 10;
    case PageKind::Notes:
    case PageKind::EventsReminders:
    case PageKind::LocationItems:
        return largest ? 15 : 8;
    }
    return 8;
}

int pageSize(PageKind kind)
{
    return pageSize(kind, AppModel::getInstance().deviceRes);
}

} // namespace DataAccess

namespace {

using namespace DataAccess;

// State of one month-list chain, kept alive by the handler of the statement
// in flight.
struct Chain : std::enable_shared_from_this<Chain>
{
    MonthPaging::Listing listing;
    QList<QVariantMap> months; // Month, Year from the months statement
    QVariantList monthList; // month rows built so far
    int cursor = 0;

    void finishPage(QList<QVariantMap> &rows) const
    {
        toLocalStamps(rows, listing.localColumns);
        toUtcStamps(rows, listing.utcColumns);
        if (listing.finishRows)
            listing.finishRows(rows);
    }

    void readMonths()
    {
        auto self = shared_from_this();
        mainConnection()->execute(
            listing.months.sql, listing.months.params, nullptr,
            [self](SqliteResult r) {
                self->months = std::move(r.rows);
                self->nextPage();
            },
            toaster(listing.toastPrefix));
    }

    void readWhole()
    {
        auto self = shared_from_this();
        mainConnection()->execute(
            listing.whole->sql, listing.whole->params, nullptr,
            [self](SqliteResult r) {
                QList<QVariantMap> rows = std::move(r.rows);
                self->finishPage(rows);
                QString month, year;
                QList<QVariantMap> data;
                for (QVariantMap &row : rows) {
                    const QString m = row.take(QStringLiteral("Month")).toString();
                    const QString y = row.take(QStringLiteral("Year")).toString();
                    if ((m != month || y != year) && !data.isEmpty()) {
                        self->monthList.append(MonthPaging::monthRow(month, year, data));
                        data.clear();
                    }
                    month = m;
                    year = y;
                    data.append(row);
                }
                if (!data.isEmpty())
                    self->monthList.append(MonthPaging::monthRow(month, year, data));
                answer(TovraEvent::TOVRA_EVENT, self->listing.mode, self->monthList,
                    self->listing.selContextID);
            },
            toaster(listing.toastPrefix));
    }

    void nextPage()
    {
        if (cursor >= months.size()) {
            answer(TovraEvent::TOVRA_EVENT, listing.mode, monthList, listing.selContextID);
            return;
        }
        const QVariantMap &m = months.at(cursor);
        const QString month = m.value(QStringLiteral("Month")).toString();
        const QString year = m.value(QStringLiteral("Year")).toString();
        const MonthWindow window = MonthWindow::of(year.toInt(), month.toInt());
        if (!window.isValid()) {
            // A stamp SQLite could not read as a date: no window to page in.
            monthList.append(MonthPaging::monthRow(month, year, {}));
            ++cursor;
            nextPage();
            return;
        }
        const Statement st = listing.page(window, 0);
        auto self = shared_from_this();
        mainConnection()->execute(
            st.sql, st.params, nullptr,
            [self, month, year](SqliteResult r) {
                QList<QVariantMap> rows = std::move(r.rows);
                self->finishPage(rows);
                self->monthList.append(MonthPaging::monthRow(month, year, rows));
                ++self->cursor;
                self->nextPage();
            },
            toaster(listing.toastPrefix));
    }
};

} // namespace

QVariantMap MonthPaging::monthRow(
    const QString &month, const QString &year, const QList<QVariantMap> &data)
{
    QVariantMap row;
    row.insert(QStringLiteral("Month"), month);
    row.insert(QStringLiteral("Year"), year);
    if (!data.isEmpty())
        row.insert(QStringLiteral("Data"), DataAccess::toVariantList(data));
    return row;
}

void MonthPaging::requestMonths(const Listing &listing)
{
    AppModel::getInstance().Moredata.clear();
    auto chain = std::make_shared<Chain>();
    chain->listing = listing;
    if (listing.whole)
        chain->readWhole();
    else
        chain->readMonths();
}

void MonthPaging::requestPage(const Listing &listing, const QString &monthText, int offset)
{
    const MonthWindow window = MonthWindow::fromText(monthText);
    if (!window.isValid()) {
        AppModel::getInstance().loadingData = false;
        return;
    }
    const Statement st = listing.page(window, qMax(0, offset));
    auto chain = std::make_shared<Chain>();
    chain->listing = listing;
    mainConnection()->execute(
        st.sql, st.params, nullptr,
        [chain](SqliteResult r) {
            AppModel &model = AppModel::getInstance();
            if (!r.rows.isEmpty()) {
                QList<QVariantMap> rows = std::move(r.rows);
                chain->finishPage(rows);
                model.Moredata = toVariantList(rows);
                model.dispatchEvent(AppModelEvent::LOAD_MORE);
            }
            model.loadingData = false;
        },
        [prefix = listing.toastPrefix](const SqliteError &error) {
            toastError(prefix, error);
            // Left set, the flag would keep every month row from asking again
            // until the screen is reopened.
            AppModel::getInstance().loadingData = false;
        });
}
