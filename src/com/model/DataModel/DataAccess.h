#pragma once

#include "com/events/TovraEvent.h"
#include "sqlite/AsyncSqliteConnection.h"

#include <QDate>
#include <QDateTime>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

// The frame every data-access class of the note store is written in. A DAO is
// a plain class; it names its failure path once and then states each method
// as its SQL and its answer:
//
//     constexpr DataAccess::Dao kDao { NotebookDAO::TOAST_PREFIX };
//
//     void NotebookDAO::getAllNotebook()
//     {
//         kDao.answer(R"(SELECT nb.*, ... FROM Notebook nb WHERE nb.isDeleted = 0)", {},
//             Answer(TovraEvent::DATE_SELECTED, GET_ALL_NOTEBOOK));
//     }
//
//     void NoteAttachmentDAO::deleteAttachment(const QString &id)
//     {
//         kDao.deletePair("NoteAttachment", { { "UNoteAttachmentID", id } }, answerChanged);
//     }
//
// Statements (Dao methods; each runs on the shared asynchronous main
// connection, in the order issued, and answers on the UI thread)
//   answer(sql, params, Answer)  run, turn the stamps into date-times, broadcast
//                                an OptionDataClass: Action "", Mode, resultArr,
//                                selContextID, on "Tovra_Event" or "DATE_SELECTED"
//   writeThenRefresh(sql, params)  write, then "REFRESH_DATA" /
//                                "ITEM_DELETED_UPDATED" on "Tovra_Event"
//   write(sql, params, then)     write, then the caller's next step (none: no answer)
//   read(sql, params, onRows)    rows as stored, to the next step of a chain
//   run(sql, params, onResult)   the bare statement the others are made of
//   callerFlagDelete(...)        the row's own isSynced decides: mark or remove
//   deletePair(table, {{column, value}, ...}, then)
//                                remove unsynced rows, then mark synced ones
//
// Failures. Every method takes an optional error handler as its last argument;
// left out, the failure shows the class's toast (its prefix directly followed
// by the database's error text), so none goes unreported for want of a
// handler. Pass another handler where the owning class reports otherwise
// (broadcastOnError() for "ON_ERROR", unreported() where a failure is meant to
// pass silently), and kDao.report() to give the statements of one operation a
// single report: its first failure is shown, the same failure seen again by
// the statements after it is not. A delete pair always reports once.
//
// Names. Values are always bound. Table and column names given to the frame
// must be plain identifiers ([A-Za-z_][A-Za-z0-9_]*), checked in every build:
// a statement with any other name runs nothing and reports the refusal
// through its error handler before the call returns. withIdentifiers() builds
// SQL text from such names under the same rule.
//
// Stamps. Rows leave a DAO with their stamp columns as QDateTimes under the
// columns' own names. Readers select the stored UTC text (never SQLite's
// 'localtime', which follows the process zone and folds the repeated hour of
// a DST change into one local text); Stamps::local() turns it into the same
// instant in Clock::zone() (to the second), Stamps::utc() into a UTC
// date-time (milliseconds kept). Month keys and month windows always use the
// stored UTC text.
//
// Writing values: newRecordId() for record ids, stampNow() for
// CreatedDateTime / LastModifiedDateTime (UTC wall-clock fields).
//
// Month paging: MonthPaging below.
namespace DataAccess {

using ResultHandler = AsyncSqliteConnection::ResultHandler;
using ErrorHandler = AsyncSqliteConnection::ErrorHandler;
// The step after a write; empty: none.
using Then = std::function<void()>;
using Rows = std::function<void(QList<QVariantMap> &rows)>;
// "column = value" terms of a delete pair, joined by AND.
using Match = QList<std::pair<QString, QVariant>>;

inline constexpr QLatin1StringView REFRESH_DATA { "REFRESH_DATA" };
inline constexpr QLatin1StringView ITEM_DELETED_UPDATED { "ITEM_DELETED_UPDATED" };
inline constexpr QLatin1StringView NOTE_EDITOR_SCREEN { "CreateNoteView" };

// Error text of a statement refused for a name that is not a plain identifier.
inline constexpr QLatin1StringView REFUSED_IDENTIFIER {
    "refused a table or column name that is not a plain identifier"
};
// Error text when the main database cannot be reached at all.
inline constexpr QLatin1StringView NO_CONNECTION { "the main database is not open" };

// How a result's stamp columns leave the class.
struct Stamps
{
    // Local: a stored UTC stamp as the same instant in Clock::zone(); Utc: as
    // a UTC date-time; WallClock: a stored local wall-clock text (alarm
    // instants, event dates) as those fields in Clock::zone().
    enum class Reading { AsStored, Local, Utc, WallClock };
    Reading reading = Reading::AsStored;
    QStringList columns;

    static Stamps asStored() { return {}; }
    static Stamps local(QStringList columns = recordStamps())
    {
        return { Reading::Local, std::move(columns) };
    }
    static Stamps utc(QStringList columns = recordStamps())
    {
        return { Reading::Utc, std::move(columns) };
    }
    static Stamps wallClock(QStringList columns)
    {
        return { Reading::WallClock, std::move(columns) };
    }
    static QStringList recordStamps()
    {
        return { QStringLiteral("CreatedDateTime"), QStringLiteral("LastModifiedDateTime") };
    }

    // Replaces each named column's stored text by its date-time (an
    // unreadable or empty text by an invalid QDateTime).
    void apply(QList<QVariantMap> &rows) const;
    // The same with the zone given: off the UI thread, the zone the UI
    // thread read from Clock.
    void apply(QList<QVariantMap> &rows, const QTimeZone &zone) const;
    // The same conversion made as each row is read (makers of the columns),
    // in the zone given: rows come out of the read as apply() leaves them.
    std::shared_ptr<const SqliteReading> makers(const QTimeZone &zone) const;
};

// A list answer on the bus:
//     Answer(TovraEvent::DATE_SELECTED, GET_ALL_NOTES).finishing(markUnselected)
struct Answer
{
    Answer(QString eventType, QString mode, QString selContextID = QString())
        : eventType(std::move(eventType))
        , mode(std::move(mode))
        , selContextID(std::move(selContextID))
    {
    }
    Answer withStamps(Stamps s) &&
    {
        stamps = std::move(s);
        return std::move(*this);
    }
    // Extra columns, added to the rows once their stamps are converted.
    Answer finishing(Rows f) &&
    {
        finishRows = std::move(f);
        return std::move(*this);
    }

    QString eventType; // TovraEvent::TOVRA_EVENT or TovraEvent::DATE_SELECTED
    QString mode; // the listing's name
    QString selContextID; // the notebook or location of the listing, if any
    Stamps stamps = Stamps::local();
    Rows finishRows;
};

// One operation's failure report, shared by its statements: the first failure
// goes to the handler, later ones are dropped. Copies share the report; it
// converts to an ErrorHandler.
class Report
{
public:
    explicit Report(ErrorHandler onError);
    void operator()(const SqliteError &error) const;
    bool failed() const { return m_state->failed; }

private:
    struct State
    {
        ErrorHandler onError;
        bool failed = false;
    };
    std::shared_ptr<State> m_state;
};

// What a data-access class hands the frame: its failure path, named once.
class Dao
{
public:
    // Whether a failure's toast carries the database's error text after the
    // prefix ("Event Reminder DAO Error..." shows the prefix alone).
    enum class ErrorText { Appended, Left };

    // Failures show toastPrefix directly followed by the error text.
    constexpr explicit Dao(QLatin1StringView toastPrefix, ErrorText errorText = ErrorText::Appended)
        : m_toastPrefix(toastPrefix)
        , m_errorText(errorText)
    {
    }
    // Failures broadcast "ON_ERROR" (a class without a toast of its own).
    static constexpr Dao reportingOnError() { return Dao(QLatin1StringView()); }

    // The class's own failure path as a handler.
    ErrorHandler onError() const;
    // A single report for the statements of one operation (see Report).
    Report report() const { return Report(onError()); }

    void run(const QString &sql, const QVariantList &params, ResultHandler onResult,
        ErrorHandler onError = {}) const;
    void read(const QString &sql, const QVariantList &params, Rows onRows,
        ErrorHandler onError = {}) const;
    // read() whose rows go through onWorker first, on the connection's worker
    // thread, so a large answer's conversion holds no screen up. onWorker
    // must touch nothing but the rows (take the clock's zone beforehand).
    void readOnWorker(const QString &sql, const QVariantList &params, Rows onWorker,
        Rows onRows, ErrorHandler onError = {}) const;
    // read() whose rows are made on the worker as `reading` says (a
    // Stamps::makers(): the stamps become date-times as each row is made).
    void readMade(const QString &sql, const QVariantList &params,
        std::shared_ptr<const SqliteReading> reading, Rows onRows, ErrorHandler onError = {}) const;
    // A read the connection's worker carries out itself, in its turn (see
    // AsyncSqliteConnection::WorkerTask), running `statements` statements;
    // the rows it leaves in its result go to onRows.
    void readByTask(AsyncSqliteConnection::WorkerTask task, int statements, Rows onRows,
        ErrorHandler onError = {}) const;
    void answer(const QString &sql, const QVariantList &params, Answer answer,
        ErrorHandler onError = {}) const;
    void write(const QString &sql, const QVariantList &params, Then then = {},
        ErrorHandler onError = {}) const;
    // Work of the caller's own on the connection, on its worker in turn (see
    // AsyncSqliteConnection::WorkerTask), issued and reported like a
    // statement: for rows read into the caller's own form instead of maps.
    void task(AsyncSqliteConnection::WorkerTask work, Then then, ErrorHandler onError = {}) const;
    void writeThenRefresh(
        const QString &sql, const QVariantList &params, ErrorHandler onError = {}) const;

    // Caller-flag delete: isSynced > 0 marks the row deleted (isSynced 0,
    // isDeleted 1), anything else removes it. One statement. While linked
    // (softDeletesOnly) it always marks.
    void callerFlagDelete(const QString &table, const QString &idColumn, const QVariant &id,
        int isSynced, Then then = {}, ErrorHandler onError = {}) const;
    // Delete pair over the rows matching every "column = value" term: first
    //   DELETE FROM <table> WHERE <terms> AND isSynced = 0
    // then
    //   UPDATE <table> SET isSynced = 0, isDeleted = 1 WHERE <terms> AND isSynced > 0
    // issued back to back. The order matters: the update clears isSynced, so
    // the other way round would remove synced rows outright. then follows
    // only when both succeeded; the pair reports one failure once. An empty
    // match is refused: it would touch every row. While linked
    // (softDeletesOnly) only the update runs, for every matching row.
    void deletePair(
        const QString &table, const Match &match, Then then = {}, ErrorHandler onError = {}) const;

private:
    ErrorHandler orOwn(ErrorHandler onError) const;
    void issue(const QString &sql, const QVariantList &params,
        AsyncSqliteConnection::WorkerStep onWorker, ResultHandler onResult, ErrorHandler onError,
        std::shared_ptr<const SqliteReading> reading = {}) const;

    QLatin1StringView m_toastPrefix;
    ErrorText m_errorText = ErrorText::Appended;
};

// While a Dropbox account is linked every delete of a synced table's rows is
// the soft form (isSynced 0, isDeleted 1, the stamp untouched): a removed row
// would come back with the next merge of the cloud copy, and its deletion
// would never reach the other devices.
bool softDeletesOnly(const QString &table);

// The frame's error handlers for classes that do not toast.
ErrorHandler broadcastOnError(); // "ON_ERROR" with the error text
ErrorHandler unreported(); // the owning class leaves this failure unreported
// The failure goes to onError, then the chain's next step runs all the same
// (a step others wait for, which must end whether or not it succeeded).
ErrorHandler reportThen(ErrorHandler onError, std::function<void()> next);

// The shared asynchronous main connection (opened when missing); null only
// when the connection manager refuses (a second instance).
std::shared_ptr<AsyncSqliteConnection> mainConnection();
// Hands the last references to a large answer (its row lists) to the main
// connection's worker, which frees them there in its turn: tens of thousands
// of rows take this thread longer to free than to hand over. Call it once
// every copy made here is gone.
template <typename... Held>
void releaseOnWorker(Held &&...held)
{
    if (const auto conn = mainConnection())
        conn->release(std::make_shared<const std::tuple<std::decay_t<Held>...>>(
            std::forward<Held>(held)...));
}
// Statements issued through the frame so far in this run. Chains issue their
// next statement from an answer: when a round trip of the connection issues
// none, every chain has run out (the tests' settle()).
quint64 statementsIssued();

bool isPlainIdentifier(QStringView name);
// sql with %1, %2, ... replaced by the names; a null QString, which the frame
// refuses to run, when one is not a plain identifier.
QString withIdentifiers(const QString &sql, const QStringList &names);

// AppModel.deviceMACAddress followed by an upper-case 8-4-4-4-12 hex id.
QString newRecordId();
// The present moment as a UTC QDateTime; bound, it stores UTC wall-clock fields.
QDateTime stampNow();

// Stored "YYYY-MM-DD HH:MM:SS[.zzz]" UTC texts (the 'T' form too) into UTC
// QDateTimes, and into the same instant in Clock::zone() to the second; an
// empty or unreadable text becomes an invalid QDateTime.
QDateTime fromUtcText(const QVariant &text);
QDateTime localFromUtcText(const QVariant &text);
// The same in a zone taken once for many values (the clock's zone).
QDateTime localFromUtcText(const QVariant &text, const QTimeZone &zone);
// The same from a stored text's UTF-8 bytes, as that text in a QString.
QDateTime localFromUtcText(QByteArrayView utf8, const QTimeZone &zone);
// The same for the many stamps of a list in one zone: each is a date-time of
// the zone, made once, copied and set to the stamp's instant, which looks the
// zone up less than making each one from the zone does.
class LocalStamps
{
public:
    explicit LocalStamps(const QTimeZone &zone);
    QDateTime operator()(QByteArrayView utf8) const;
    const QTimeZone &zone() const { return m_zone; }
    // The instant (milliseconds since the epoch) in the zone.
    QDateTime at(qint64 msecs) const;

private:
    QTimeZone m_zone;
    QDateTime m_zoned; // invalid when the zone is
};
// The same instants with the same local fields, each a date-time at the
// zone's offset from UTC for that instant (UTC where it is 0): for stamps
// that are only shown, through Clock::toLocal(). A zone's date-time looks
// its zone up twice and holds a copy of its own; here the offset is looked
// up once for all the instants between the same two transitions of the
// zone, and one of UTC holds nothing of its own. Used on one thread.
class OffsetStamps
{
public:
    explicit OffsetStamps(const QTimeZone &zone);
    QDateTime operator()(QByteArrayView utf8);
    const QTimeZone &zone() const { return m_inZone.zone(); }
    QDateTime at(qint64 msecs);

private:
    // The offset at msecs and the instants [from, until) it holds for.
    void learn(qint64 msecs);

    LocalStamps m_inZone;
    qint64 m_from = 0;
    qint64 m_until = 0; // none known while from == until
    int m_offset = 0;
};
// A stored local wall-clock text (alarm instants, event dates) as those
// fields in Clock::zone().
QDateTime fromWallClockText(const QVariant &text);
void toLocalStamps(QList<QVariantMap> &rows, const QStringList &columns = Stamps::recordStamps());
// The same in the given zone, for a thread that must not read the clock.
void toLocalStampsIn(QList<QVariantMap> &rows, const QTimeZone &zone,
    const QStringList &columns = Stamps::recordStamps());
void toUtcStamps(QList<QVariantMap> &rows, const QStringList &columns = Stamps::recordStamps());
QVariantList toVariantList(const QList<QVariantMap> &rows);

// Broadcasts eventType ("Tovra_Event", "DATE_SELECTED") with an OptionDataClass
// whose Action is empty, Mode = mode, resultArr = rows, selContextID as given.
void answer(const QString &eventType, const QString &mode, const QVariantList &rows,
    const QString &selContextID = QString());
// "REFRESH_DATA" / "ITEM_DELETED_UPDATED" on "Tovra_Event".
void answerChanged();

// Shows prefix directly followed by the error's text.
void toastError(const QString &prefix, const SqliteError &error);
// An error handler doing just that.
ErrorHandler toaster(const QString &prefix);

bool isNoteEditorActive();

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
    QString firstText() const { return isoText(first); }
    QString nextText() const { return isoText(next); }
    static MonthWindow fromText(const QString &monthText);
    static MonthWindow of(int year, int month);
    // As QDate::toString(Qt::ISODate), written by hand for years 1 to 9999:
    // every page binds two of them.
    static QString isoText(const QDate &date);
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

// The month-list chain and load-more pages of one listing. A month list is
// the months statement, then the first page of each month one after another
// (or one statement doing both), then one answer on "Tovra_Event". A further
// page goes to AppModel.Moredata with the AppModel event "LoadMore";
// AppModel.loadingData is cleared whatever the page brought, and also when it
// failed, so the browse screen can ask again.
class MonthPaging
{
public:
    struct Listing
    {
        QString mode; // "GET_ALL_NOTES", ...
        DataAccess::Dao dao { QLatin1StringView() }; // the listing class's failure path
        QString selContextID; // the notebook or location of the listing, if any
        // The page's stamp columns, selected as stored.
        DataAccess::Stamps stamps = DataAccess::Stamps::local();
        // Distinct Month ("MM") and Year ("YYYY") columns, newest first.
        DataAccess::Statement months;
        // The page of one month: window, offset and the listing's page size.
        std::function<DataAccess::Statement(const DataAccess::MonthWindow &, int offset)> page;
        // Optional: the page after a row held, keyed on that row, so a page
        // deep in a month costs what a first one does. Same rows in the same
        // order as `page` from that row's offset while the month is
        // unchanged; none for a row without its key. A keyed page that finds
        // nothing (the row is gone, or in another month now) is read again
        // by offset.
        std::function<std::optional<DataAccess::Statement>(
            const DataAccess::MonthWindow &, const QVariantMap &lastHeld)>
            pageAfter;
        // Optional: the months and every month's first page in one statement,
        // each row carrying its month's Month and Year, months newest first
        // and rows in page order. Same answer as the chain, one statement
        // instead of one per month.
        std::optional<DataAccess::Statement> whole;
        // Rows of each page after the stamps are converted (extra columns).
        DataAccess::Rows finishRows;
        // Optional: runs after the failure is reported, when the month list
        // ends unanswered (a screen takes down what waits for it).
        std::function<void()> failed;
    };

    // Empties AppModel.Moredata, reads the months, then each month's first
    // page in order, then answers once on "Tovra_Event" with the month rows
    // (Month, Year, Data). A failure reports and ends the chain unanswered.
    static void requestMonths(const Listing &listing);
    // A further page: rows into AppModel.Moredata with "LoadMore" (none: no
    // event); AppModel.loadingData false afterwards, on failure too. With
    // the last row held, a listing that keys its pages reads the rows after
    // it.
    // The page before leaves AppModel.Moredata as the page is asked for.
    static void requestPage(
        Listing listing, const QString &monthText, int offset, const QVariantMap &lastHeld = {});

    // The month row of one month.
    static QVariantMap monthRow(
        const QString &month, const QString &year, const QList<QVariantMap> &data);
};
