#pragma once

#include "sqlite/AsyncSqliteConnection.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// What every data-access class of the note store shares. A DAO is a plain
// class; it issues its statements on the shared asynchronous main connection
// and uses these helpers for the parts that must look the same everywhere.
//
// Writing
//   DataAccess::newRecordId()      device id + 36-character unique id
//   DataAccess::stampNow()         "now" as UTC wall-clock fields; bind it for
//                                  CreatedDateTime / LastModifiedDateTime
//   DataAccess::callerFlagDelete() the row's own isSynced decides: soft or hard
//   DataAccess::deletePair()       hard delete of unsynced rows, then soft
//                                  delete of synced ones, queued back to back
//
// Reading
//   DataAccess::localStampSql(col) "DateTime(col,'localtime') AS col"
//   DataAccess::toLocalStamps()    turns those texts into local QDateTimes
//   DataAccess::toUtcStamps()      stored UTC texts into UTC QDateTimes
//   DataAccess::toVariantList()    result rows as the payload's resultArr
//
// Answering
//   DataAccess::answer()           broadcast an OptionDataClass (Mode = the
//                                  listing's name, resultArr = the rows)
//   DataAccess::answerChanged()    "REFRESH_DATA" / "ITEM_DELETED_UPDATED"
//   DataAccess::toastError()       prefix + the database's error text
//   DataAccess::isNoteEditorActive() the active screen is "CreateNoteView"
//
// Month paging (MonthWindow, pageSize(), MonthPaging below)
//   A month list is the months statement, then the first page of each month
//   one after another (or one statement doing both), then one answer on
//   "Tovra_Event". A further page goes
//   to AppModel.Moredata with the AppModel event "LoadMore"; AppModel.loadingData
//   is cleared whatever the page brought, and also when it failed, so the
//   browse screen can ask again.
//
// Every statement binds its values; table and column names given to the
// helpers are the caller's own constants, checked to be plain identifiers.
namespace DataAccess {

using ResultHandler = AsyncSqliteConnection::ResultHandler;
using ErrorHandler = AsyncSqliteConnection::ErrorHandler;

inline constexpr QLatin1StringView REFRESH_DATA { "REFRESH_DATA" };
inline constexpr QLatin1StringView ITEM_DELETED_UPDATED { "ITEM_DELETED_UPDATED" };
inline constexpr QLatin1StringView NOTE_EDITOR_SCREEN { "CreateNoteView" };

// The shared asynchronous main connection (opened when missing).
std::shared_ptr<AsyncSqliteConnection> mainConnection();

// AppModel.deviceMACAddress followed by an upper-case 8-4-4-4-12 hex id.
QString newRecordId();
// The present moment as a UTC QDateTime; bound, it stores UTC wall-clock fields.
QDateTime stampNow();

// "DateTime(<column>,'localtime') AS <column>", optionally from "<table>.".
QString localStampSql(const QString &column, const QString &table = QString());
// "YYYY-MM-DD HH:MM:SS" local texts (what localStampSql selects) into
// QDateTimes of the clock's zone; an empty or unreadable text becomes an
// invalid QDateTime.
QDateTime fromLocalText(const QVariant &text);
// Stored "YYYY-MM-DD HH:MM:SS[.zzz]" UTC texts into UTC QDateTimes.
QDateTime fromUtcText(const QVariant &text);
inline const QStringList kRecordStamps { QStringLiteral("CreatedDateTime"),
    QStringLiteral("LastModifiedDateTime") };
void toLocalStamps(QList<QVariantMap> &rows, const QStringList &columns = kRecordStamps);
void toUtcStamps(QList<QVariantMap> &rows, const QStringList &columns = kRecordStamps);
QVariantList toVariantList(const QList<QVariantMap> &rows);

// Broadcasts eventType ("Tovra_Event", "DATE_SELECTED") with an OptionDataClass
// whose Action is empty, Mode = mode, resultArr = rows, selContextID as given.
void answer(const QString &eventType, const QString &mode, const QVariantList &rows,
    const QString &selContextID = QString());
void answerChanged();

// Shows prefix directly followed by the error's text.
void toastError(const QString &prefix, const SqliteError &error);
// An error handler doing just that.
ErrorHandler toaster(const QString &prefix);

bool isNoteEditorActive();

// Caller-flag delete: isSynced > 0 marks the row deleted (isSynced 0,
// isDeleted 1), anything else removes it. One statement.
void callerFlagDelete(const QString &table, const QString &idColumn, const QVariant &id,
    int isSynced, ResultHandler onResult, ErrorHandler onError);
// Delete pair over "<where>" (with its bound values): first
//   DELETE FROM <table> WHERE <where> AND isSynced = 0
// then
//   UPDATE <table> SET isSynced = 0, isDeleted = 1 WHERE <where> AND isSynced > 0
// issued back to back. The order matters: the update clears isSynced, so the
// other way round would remove synced rows outright. onResult follows the
// update; each statement's failure goes to onError.
void deletePair(const QString &table, const QString &where, const QVariantList &params,
    ResultHandler onResult, ErrorHandler onError);

// A statement with its bound values.
struct Statement
{
    QString sql;
    QVariantList params;
};

// One month of a month-grouped listing, from its text "YYYY-MM". Stored
// stamps are compared as text, which sorts in time order: the window holds
// every stamp from the first day 00:00 up to, not including, the first day of
// the next month, i.e. both the first and the last day of the month.
struct MonthWindow
{
    QDate first; // first day of the month
    QDate next; // first day of the following month
    bool isValid() const { return first.isValid(); }
    QString firstText() const { return first.toString(Qt::ISODate); }
    QString nextText() const { return next.toString(Qt::ISODate); }
    static MonthWindow fromText(const QString &monthText);
    static MonthWindow of(int year, int month);
};

// Page sizes by listing and density class (AppModel.deviceRes).
enum class PageKind {
    Notes,
    NotebookNotes,
    Attachments,
    Clues,
    EventsReminders,
    Todos,
    LocationItems
};
int pageSize(PageKind kind);
int pageSize(PageKind kind, const QString &deviceRes);

} // namespace DataAccess

// The month-list chain and load-more pages of one listing.
class MonthPaging
{
public:
    struct Listing
    {
        QString mode; // "GET_ALL_NOTES", ...
        QString toastPrefix; // "Notes DAO Error..."
        QString selContextID; // the notebook or location of the listing, if any
        // Stamps the page selects with localStampSql() and that leave as local
        // QDateTimes; utcColumns leave as UTC QDateTimes without conversion.
        QStringList localColumns = DataAccess::kRecordStamps;
        QStringList utcColumns;
        // Distinct Month ("MM") and Year ("YYYY") columns, newest first.
        DataAccess::Statement months;
        // The page of one month: window, offset and the listing's page size.
        std::function<DataAccess::Statement(const DataAccess::MonthWindow &, int offset)> page;
        // Optional: the months and every month's first page in one statement,
        // each row carrying its month's Month and Year, months newest first
        // and rows in page order. Same answer as the chain, one statement
        // instead of one per month.
        std::optional<DataAccess::Statement> whole;
        // Rows of each page after the stamps are converted (extra columns).
        std::function<void(QList<QVariantMap> &)> finishRows;
    };

    // Empties AppModel.Moredata, reads the months, then each month's first
    // page in order, then answers once on "Tovra_Event" with the month rows
    // (Month, Year, Data). A failure toasts and ends the chain unanswered.
    static void requestMonths(const Listing &listing);
    // A further page: rows into AppModel.Moredata with "LoadMore" (none: no
    // event); AppModel.loadingData false afterwards, on failure too.
    static void requestPage(const Listing &listing, const QString &monthText, int offset);

    // The month row of one month.
    static QVariantMap monthRow(
        const QString &month, const QString &year, const QList<QVariantMap> &data);
};
