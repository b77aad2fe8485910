#include "com/model/DataModel/DataAccess.h"

#include "clock/Clock.h"
#include "clock/WallClock.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ErrorDataClass.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/DataModel/Manager/DatabaseConnectionManager.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QTimeZone>
#include <QUuid>
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace DataAccess {

namespace {

// SQLITE_MISUSE: the statement was never handed to SQLite.
constexpr int kRefusedCode = 21;

// Grows only where run() hands a statement to the connection, so refused statements are not
// counted.
quint64 g_issued = 0;

// The two ASCII digits at i, or -1.
int twoDigits(QStringView text, qsizetype i)
{
    // Reads two characters without a length check, so the caller must have made sure that both
    // exist. "07" gives 7, and "7:" gives -1.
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
    // Relies on a text of at least 19 characters, which parseStamp checks first: the colons stand
    // at 13 and 16, the last digit at 18.
    if (text[13] != u':' || text[16] != u':')
        return {};
    const int hour = twoDigits(text, 11);
    const int minute = twoDigits(text, 14);
    const int second = twoDigits(text, 17);
    if (hour < 0 || minute < 0 || second < 0)
        return {};
    return QTime(hour, minute, second); // invalid when out of range
}

// QTimeZone::utc() builds a new zone on every call; a list asks for it once
// or twice a stamp.
const QTimeZone &utcZone()
{
    static const QTimeZone utc = QTimeZone::utc();
    return utc;
}

// "YYYY-MM-DD" at 0 when it is all digits, else Qt's own ISO reading.
QDate dateOfStamp(QStringView text)
{
    if (text[4] == u'-' && text[7] == u'-') {
        const int century = twoDigits(text, 0);
        const int year = twoDigits(text, 2);
        const int month = twoDigits(text, 5);
        const int day = twoDigits(text, 8);
        if (century >= 0 && year >= 0 && month >= 0 && day >= 0)
            return QDate(century * 100 + year, month, day); // invalid when out of range
    }
    return QDate::fromString(text.left(10), Qt::ISODate);
}

// The wall-clock fields of a stored "YYYY-MM-DD HH:MM:SS[.zzz]" text (or its
// 'T' form) in the given zone, held as WallClock holds a stored reading (a
// time the clock repeats is its first occurrence, one it skips keeps its
// fields); an invalid QDateTime when unreadable.
QDateTime parseStampText(QStringView stored, const QTimeZone &zone)
{
    const QStringView text = stored.trimmed();
    if (text.size() < 19)
        return {};
    const QDate date = dateOfStamp(text);
    QTime time = timeOfStamp(text);
    if (!date.isValid() || !time.isValid())
        return {};
    if (text.size() >= 23 && text.at(19) == QLatin1Char('.'))
        time = time.addMSecs(text.mid(20, 3).toInt());
    return zone == utcZone() ? QDateTime(date, time, Qt::UTC)
                                    : WallClock::stored(date, time, zone);
}

QDateTime parseStamp(const QVariant &value, const QTimeZone &zone)
{
    return parseStampText(value.toString(), zone);
}

QDateTime parseUtcStamp(const QVariant &value)
{
    return parseStamp(value, utcZone());
}

// The stored instant in the clock's zone: a UTC instant has exactly one
// local reading, also in the hour that a change back from summer time
// repeats. Local readings are to the second, as the screens have always
// shown them; UTC readings keep the stored milliseconds.
QDateTime localReading(const QDateTime &utc, const QTimeZone &zone)
{
    if (!utc.isValid())
        return utc;
    const int msec = utc.time().msec();
    const QDateTime whole = msec ? utc.addMSecs(-msec) : utc;
    return zone == utcZone() ? whole : whole.toTimeZone(zone);
}

// A stored stamp as a reading makes it.
QDateTime madeStamp(Stamps::Reading reading, const QVariant &stored, const QTimeZone &zone)
{
    return reading == Stamps::Reading::Local ? localReading(parseUtcStamp(stored), zone)
                                             : parseStamp(stored, zone);
}

void convert(QList<QVariantMap> &rows, const QStringList &columns, Stamps::Reading reading,
    const QTimeZone &localZone)
{
    if (columns.isEmpty() || reading == Stamps::Reading::AsStored)
        return;
    const QTimeZone zone = reading == Stamps::Reading::Utc ? utcZone() : localZone;
    for (QVariantMap &row : rows) {
        for (const QString &column : columns) {
            auto it = row.find(column);
            if (it != row.end())
                *it = madeStamp(reading, *it, zone);
        }
    }
}

// The two ASCII digits at i of a stored text, or -1.
int twoDigits(QByteArrayView text, qsizetype i)
{
    const unsigned high = uchar(text[i]) - unsigned('0');
    const unsigned low = uchar(text[i + 1]) - unsigned('0');
    return high <= 9 && low <= 9 ? int(high * 10 + low) : -1;
}

// The UTC instant, to the millisecond, of a stamp as SQLite and the app store
// it: "YYYY-MM-DD HH:MM:SS" or its 'T' form, with or without ".zzz"; nothing
// for every other text (parseStampText() reads those as it always has).
std::optional<qint64> utcMSecsOfStamp(QByteArrayView text)
{
    const qsizetype n = text.size();
    if (n != 19 && !(n == 23 && text[19] == '.'))
        return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T')
        || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const int century = twoDigits(text, 0);
    const int year = twoDigits(text, 2);
    const int month = twoDigits(text, 5);
    const int day = twoDigits(text, 8);
    const int hour = twoDigits(text, 11);
    const int minute = twoDigits(text, 14);
    const int second = twoDigits(text, 17);
    int msec = 0;
    if (n == 23) {
        const int hundredsAndTens = twoDigits(text, 20);
        const unsigned units = uchar(text[22]) - unsigned('0');
        if (hundredsAndTens < 0 || units > 9)
            return std::nullopt;
        msec = hundredsAndTens * 10 + int(units);
    }
    if (century < 0 || year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QDate date(century * 100 + year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    constexpr qint64 kEpochDay = 2440588; // 1970-01-01
    constexpr qint64 kMSecsPerDay = 86400000;
    return (date.toJulianDay() - kEpochDay) * kMSecsPerDay
        + ((hour * 60 + minute) * 60 + second) * 1000 + msec;
}

} // namespace

LocalStamps::LocalStamps(const QTimeZone &zone)
    : m_zone(zone)
{
    // An invalid zone makes every stamp as fromMSecsSinceEpoch() does.
    if (zone.isValid())
        m_zoned = zone == utcZone() ? QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)
                                    : QDateTime::fromMSecsSinceEpoch(0, zone);
}

QDateTime LocalStamps::at(qint64 msecs) const
{
    if (!m_zoned.isValid())
        return QDateTime::fromMSecsSinceEpoch(msecs, m_zone);
    QDateTime made(m_zoned);
    made.setMSecsSinceEpoch(msecs);
    return made;
}

namespace {

// The same from a stored text's UTF-8 bytes, as that text in a QString would
// be: a stamp is a short ASCII text, widened on the stack without making one.
// A stored stamp's instant is read straight from its bytes, and a local one
// made from it at once (what toTimeZone() does with the UTC date-time the
// fields would make, without making it).
QDateTime madeStamp(Stamps::Reading reading, QByteArrayView utf8, const LocalStamps &in)
{
    const QTimeZone &zone = in.zone();
    if (reading != Stamps::Reading::WallClock) {
        if (const auto msecs = utcMSecsOfStamp(utf8)) {
            if (reading == Stamps::Reading::Utc)
                return QDateTime::fromMSecsSinceEpoch(*msecs, Qt::UTC);
            // Local readings are to the second.
            return in.at(*msecs - (*msecs % 1000 + 1000) % 1000);
        }
    }
    constexpr qsizetype kLongest = 64;
    char16_t wide[kLongest];
    const qsizetype n = utf8.size();
    bool ascii = n <= kLongest;
    for (qsizetype i = 0; ascii && i < n; ++i) {
        ascii = uchar(utf8[i]) < 0x80;
        wide[i] = char16_t(uchar(utf8[i]));
    }
    if (!ascii)
        return madeStamp(reading, QVariant(QString::fromUtf8(utf8)), zone);
    const QStringView text(wide, n);
    return reading == Stamps::Reading::Local ? localReading(parseStampText(text, utcZone()), zone)
                                             : parseStampText(text, zone);
}

// The stamp last made by a reading's makers, shared by its columns: a note
// never changed since it was made has the same text in both its stamps.
struct LastStamp
{
    std::string bytes;
    QVariant made;
    bool held = false;
};

// Gives a refusal the same shape as a database error, so handlers need no second path for it.
SqliteError refusal(const QString &text)
{
    return SqliteError { kRefusedCode, text };
}

} // namespace

void Stamps::apply(QList<QVariantMap> &rows) const
{
    apply(rows, Clock::zone());
}

void Stamps::apply(QList<QVariantMap> &rows, const QTimeZone &zone) const
{
    convert(rows, columns, reading, zone);
}

std::shared_ptr<const SqliteReading> Stamps::makers(const QTimeZone &zone) const
{
    auto made = std::make_shared<SqliteReading>();
    if (reading == Reading::AsStored)
        return made;
    const Reading how = reading;
    const QTimeZone in = how == Reading::Utc ? utcZone() : zone;
    // Made once for the whole read: each stamp is then a copy of it set.
    const auto stamps = std::make_shared<const LocalStamps>(in);
    auto last = std::make_shared<LastStamp>();
    for (const QString &column : columns) {
        made->makers.emplace_back(column,
            [how, in](const QVariant &stored) { return QVariant(madeStamp(how, stored, in)); });
        made->textMakers.emplace_back(column, [how, stamps, last](QByteArrayView utf8) {
            if (last->held && QByteArrayView(last->bytes) == utf8)
                return last->made;
            last->made = QVariant(madeStamp(how, utf8, *stamps));
            last->bytes.assign(utf8.data(), size_t(utf8.size()));
            last->held = true;
            return last->made;
        });
    }
    return made;
}

// The state sits behind a shared pointer because a Report is copied into each handler; with a flag
// of its own, every copy would report once.
Report::Report(ErrorHandler onError)
    : m_state(std::make_shared<State>())
{
    m_state->onError = std::move(onError);
}

void Report::operator()(const SqliteError &error) const
{
    // Sets the flag and reads its old value in one step: the first error passes, later ones return
    // here. The flag is set even when there is no handler, so failed() can still be asked.
    if (std::exchange(m_state->failed, true))
        return;
    if (m_state->onError)
        m_state->onError(error);
}

ErrorHandler Dao::onError() const
{
    // A null prefix, not merely an empty one, selects the broadcast.
    if (m_toastPrefix.isNull())
        return broadcastOnError();
    if (m_errorText == ErrorText::Left) {
        // The handler holds its own copy of the prefix as a QString, so it does not depend on the
        // Dao when the error arrives later.
        return [prefix = QString(m_toastPrefix)](
                   const SqliteError &) { ToastNotification::ShowToastMessage(prefix); };
    }
    return toaster(m_toastPrefix);
}

// Only an empty handler is replaced by the Dao's own. The handler from unreported() is not empty,
// so passing it keeps a failure silent, while passing nothing shows it.
ErrorHandler Dao::orOwn(ErrorHandler onError) const
{
    return onError ? std::move(onError) : this->onError();
}

void Dao::run(const QString &sql, const QVariantList &params, ResultHandler onResult,
    ErrorHandler onError) const
{
    issue(sql, params, {}, std::move(onResult), std::move(onError));
}

void Dao::issue(const QString &sql, const QVariantList &params,
    AsyncSqliteConnection::WorkerStep onWorker, ResultHandler onResult, ErrorHandler onError,
    std::shared_ptr<const SqliteReading> reading) const
{
    onError = orOwn(std::move(onError));
    if (sql.isNull()) {
        onError(refusal(REFUSED_IDENTIFIER));
        return;
    }
    const auto conn = mainConnection();
    if (!conn) {
        onError(refusal(NO_CONNECTION));
        return;
    }
    ++g_issued;
    if (reading)
        conn->executeReading(
            sql, params, std::move(reading), nullptr, std::move(onResult), std::move(onError));
    else if (onWorker)
        conn->executeThen(
            sql, params, std::move(onWorker), nullptr, std::move(onResult), std::move(onError));
    else
        conn->execute(sql, params, nullptr, std::move(onResult), std::move(onError));
}

void Dao::task(AsyncSqliteConnection::WorkerTask work, Then then, ErrorHandler onError) const
{
    readByTask(
        std::move(work), 1,
        [then = std::move(then)](QList<QVariantMap> &) {
            if (then)
                then();
        },
        std::move(onError));
}

void Dao::read(
    const QString &sql, const QVariantList &params, Rows onRows, ErrorHandler onError) const
{
    run(
        sql, params,
        [onRows = std::move(onRows)](SqliteResult r) {
            // The rows belong to this handler's own result, so the callback may change them or
            // move them away.
            if (onRows)
                onRows(r.rows);
        },
        std::move(onError));
}

void Dao::readOnWorker(const QString &sql, const QVariantList &params, Rows onWorker,
    Rows onRows, ErrorHandler onError) const
{
    issue(
        sql, params,
        [onWorker = std::move(onWorker)](SqliteResult &r) {
            if (onWorker)
                onWorker(r.rows);
        },
        [onRows = std::move(onRows)](SqliteResult r) {
            if (onRows)
                onRows(r.rows);
        },
        std::move(onError));
}

void Dao::readMade(const QString &sql, const QVariantList &params,
    std::shared_ptr<const SqliteReading> reading, Rows onRows, ErrorHandler onError) const
{
    issue(
        sql, params, {},
        [onRows = std::move(onRows)](SqliteResult r) {
            if (onRows)
                onRows(r.rows);
        },
        std::move(onError), std::move(reading));
}

void Dao::readByTask(AsyncSqliteConnection::WorkerTask task, int statements, Rows onRows,
    ErrorHandler onError) const
{
    onError = orOwn(std::move(onError));
    const auto conn = mainConnection();
    if (!conn) {
        onError(refusal(NO_CONNECTION));
        return;
    }
    g_issued += quint64(statements);
    conn->executeTask(
        std::move(task), nullptr,
        [onRows = std::move(onRows)](SqliteResult r) {
            if (onRows)
                onRows(r.rows);
        },
        std::move(onError));
}

void Dao::answer(
    const QString &sql, const QVariantList &params, Answer answer, ErrorHandler onError) const
{
    run(
        sql, params,
        [answer = std::move(answer)](SqliteResult r) {
            QList<QVariantMap> rows = std::move(r.rows);
            // Stamps come before finishRows, so a finishing step finds QDateTimes in the converted
            // columns and what it adds is broadcast as it left it.
            answer.stamps.apply(rows);
            if (answer.finishRows)
                answer.finishRows(rows);
            // The namespace must be named here: inside this member, plain answer would mean the
            // captured parameter.
            DataAccess::answer(
                answer.eventType, answer.mode, toVariantList(rows), answer.selContextID);
        },
        std::move(onError));
}

void Dao::write(
    const QString &sql, const QVariantList &params, Then then, ErrorHandler onError) const
{
    run(
        sql, params,
        [then = std::move(then)](const SqliteResult &) {
            if (then)
                then();
        },
        std::move(onError));
}

// The refresh is the success step of the write, so a failed statement leaves the screens unasked.
void Dao::writeThenRefresh(
    const QString &sql, const QVariantList &params, ErrorHandler onError) const
{
    write(sql, params, answerChanged, std::move(onError));
}

bool softDeletesOnly(const QString &table)
{
    // The tables the sync carries to the other devices.
    static const QStringList synced { QStringLiteral("EventReminder"), QStringLiteral("Alerts"),
        QStringLiteral("EventReminderTags"), QStringLiteral("NoteAttachment"),
        QStringLiteral("NoteAttachmentTags"), QStringLiteral("NoteRecommendation"),
        QStringLiteral("NoteTags"), QStringLiteral("Notebook"),
        QStringLiteral("NotebookXReference"), QStringLiteral("Notes"), QStringLiteral("Tag"),
        QStringLiteral("Todo"), QStringLiteral("TodoItemTags"), QStringLiteral("ToDoItems"),
        QStringLiteral("TodoTags"), QStringLiteral("Location") };
    return AppModel::getInstance().isLinkedToDropbox && synced.contains(table, Qt::CaseInsensitive);
}

// The caller says whether the row was synced; the row itself is not asked. Above 0, or for a
// synced table while linked, the row stays and is marked deleted; otherwise it is removed. The ID
// is bound, but table and column become part of the text and must be plain identifiers.
void Dao::callerFlagDelete(const QString &table, const QString &idColumn, const QVariant &id,
    int isSynced, Then then, ErrorHandler onError) const
{
    const QString sql = isSynced > 0 || softDeletesOnly(table)
        ? withIdentifiers(
            R"(UPDATE %1 SET isSynced = 0, isDeleted = 1 WHERE %2 = ?)", { table, idColumn })
        : withIdentifiers(R"(DELETE FROM %1 WHERE %2 = ?)", { table, idColumn });
    write(sql, { id }, std::move(then), std::move(onError));
}

// Lets each matching row's own isSynced decide. While unlinked, a row with 0 is removed and a row
// with 1 stays, marked deleted with isSynced 0. For a synced table while linked, one statement
// marks all matching rows.
void Dao::deletePair(
    const QString &table, const Match &match, Then then, ErrorHandler onError) const
{
    // Both statements fail alike (a missing table, a locked file): one toast.
    const Report report(orOwn(std::move(onError)));
    QStringList terms;
    QVariantList values;
    // An empty match is refused along with odd names, since it would leave the statements without
    // a condition on the rows. The SQL is put together only after this check has passed.
    bool plain = isPlainIdentifier(table) && !match.isEmpty();
    for (const auto &[column, value] : match) {
        plain = plain && isPlainIdentifier(column);
        terms.append(column + QStringLiteral(" = ?"));
        values.append(value);
    }
    if (!plain) {
        report(refusal(REFUSED_IDENTIFIER));
        return;
    }
    const QString where = terms.join(QStringLiteral(" AND "));
    const bool soft = softDeletesOnly(table);
    // The delete must go out before the mark. The mark sets isSynced to 0, so in the other order
    // the delete would also remove the rows just marked.
    if (!soft)
        run(QStringLiteral(R"(DELETE FROM %1 WHERE %2 AND isSynced = 0)").arg(table, where), values,
            {}, report);
    const QString mark = soft
        ? QStringLiteral(R"(UPDATE %1 SET isSynced = 0, isDeleted = 1 WHERE %2)")
        : QStringLiteral(R"(UPDATE %1 SET isSynced = 0, isDeleted = 1 WHERE %2 AND isSynced > 0)");
    write(
        mark.arg(table, where), values,
        [report, then = std::move(then)] {
            // A failed delete leaves unsynced rows behind: the caller's next
            // step must not run as if the pair had done its work.
            if (!report.failed() && then)
                then();
        },
        report);
}

ErrorHandler broadcastOnError()
{
    return [](const SqliteError &error) {
        TovraEvent::getInstance().broadcast(TovraEvent::ON_ERROR, ErrorDataClass { error.message });
    };
}

// Returns a real handler that does nothing, because an empty one would be replaced by the Dao's
// own.
ErrorHandler unreported()
{
    return [](const SqliteError &) {};
}

// For steps that must go on after a failure: the error is reported first, then next runs. Either
// part may be empty.
ErrorHandler reportThen(ErrorHandler onError, std::function<void()> next)
{
    return [onError = std::move(onError), next = std::move(next)](const SqliteError &error) {
        if (onError)
            onError(error);
        if (next)
            next();
    };
}

std::shared_ptr<AsyncSqliteConnection> mainConnection()
{
    return DatabaseConnectionManager::getInstance()->openAsyncMainDatabaseConnection();
}

quint64 statementsIssued()
{
    return g_issued;
}

bool isPlainIdentifier(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        if (!letter && !(i > 0 && c >= u'0' && c <= u'9'))
            return false;
    }
    return true;
}

// Fills %1, %2 and so on in the order of the names. One rejected name makes the whole result null.
// An accepted name holds no percent sign, so an inserted name cannot be taken for the next marker.
QString withIdentifiers(const QString &sql, const QStringList &names)
{
    QString out = sql;
    for (const QString &name : names) {
        if (!isPlainIdentifier(name))
            return QString();
        out = out.arg(name);
    }
    return out;
}

// The device address is followed directly by a random UUID in upper case, with its dashes but
// without braces.
QString newRecordId()
{
    return AppModel::getInstance().deviceMACAddress
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QDateTime stampNow()
{
    return Clock::nowUtc().toUTC();
}

QDateTime fromUtcText(const QVariant &text)
{
    return parseUtcStamp(text);
}

// Keeps the stored digits and places them in the clock's zone, where localFromUtcText takes them
// as UTC and shifts them.
QDateTime fromWallClockText(const QVariant &text)
{
    return parseStamp(text, Clock::zone());
}

QDateTime localFromUtcText(const QVariant &text)
{
    return localReading(parseUtcStamp(text), Clock::zone());
}

QDateTime localFromUtcText(const QVariant &text, const QTimeZone &zone)
{
    return localReading(parseUtcStamp(text), zone);
}

QDateTime localFromUtcText(QByteArrayView utf8, const QTimeZone &zone)
{
    return LocalStamps(zone)(utf8);
}

QDateTime LocalStamps::operator()(QByteArrayView utf8) const
{
    return madeStamp(Stamps::Reading::Local, utf8, *this);
}

OffsetStamps::OffsetStamps(const QTimeZone &zone)
    : m_inZone(zone)
{
}

QDateTime OffsetStamps::operator()(QByteArrayView utf8)
{
    // Local readings are to the second, as LocalStamps makes them.
    if (const auto msecs = utcMSecsOfStamp(utf8))
        return at(*msecs - (*msecs % 1000 + 1000) % 1000);
    const QDateTime inZone = m_inZone(utf8);
    return inZone.isValid() ? at(inZone.toMSecsSinceEpoch()) : inZone;
}

QDateTime OffsetStamps::at(qint64 msecs)
{
    // Qt gives a zone's date-time before 1970 the zone's standard offset,
    // whatever was in force: those are made as the zone makes them.
    if (!zone().isValid() || msecs < 0)
        return m_inZone.at(msecs);
    if (msecs < m_from || msecs >= m_until)
        learn(msecs);
    return m_offset == 0 ? QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC)
                         : QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, m_offset);
}

void OffsetStamps::learn(qint64 msecs)
{
    const QTimeZone &in = zone();
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    m_offset = in.offsetFromUtc(instant);
    m_from = msecs;
    m_until = msecs + 1;
    if (!in.hasTransitions()) {
        m_from = 0;
        m_until = std::numeric_limits<qint64>::max();
        return;
    }
    const QTimeZone::OffsetData before = in.previousTransition(instant.addMSecs(1));
    const QTimeZone::OffsetData after = in.nextTransition(instant);
    const qint64 from = before.atUtc.isValid() ? before.atUtc.toMSecsSinceEpoch() : 0;
    const qint64 until = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch()
                                               : std::numeric_limits<qint64>::max();
    // The span's ends must say what its middle does; where they do not, the
    // zone's transitions are not to be trusted and each instant is looked up.
    if (from > msecs || until <= msecs
        || in.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(std::max<qint64>(from, 0), Qt::UTC))
            != m_offset)
        return;
    if (until != std::numeric_limits<qint64>::max()
        && in.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(until - 1, Qt::UTC)) != m_offset)
        return;
    m_from = from;
    m_until = until;
}

void toLocalStamps(QList<QVariantMap> &rows, const QStringList &columns)
{
    convert(rows, columns, Stamps::Reading::Local, Clock::zone());
}

void toLocalStampsIn(QList<QVariantMap> &rows, const QTimeZone &zone, const QStringList &columns)
{
    convert(rows, columns, Stamps::Reading::Local, zone);
}

void toUtcStamps(QList<QVariantMap> &rows, const QStringList &columns)
{
    convert(rows, columns, Stamps::Reading::Utc, QTimeZone::utc());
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

// False as well when there is no stage yet or the stage has no screen stack.
bool isNoteEditorActive()
{
    const Stage *stage = Stage::current();
    return stage && stage->screens() && stage->screens()->activeScreenName() == NOTE_EDITOR_SCREEN;
}

// next is the first day after the month, so December 2024 runs from 2024-12-01 to 2025-01-01. A
// month such as 0 or 13 leaves next unset and the window invalid.
MonthWindow MonthWindow::of(int year, int month)
{
    MonthWindow w;
    w.first = QDate(year, month, 1);
    if (w.first.isValid())
        w.next = w.first.addMonths(1);
    return w;
}

QString MonthWindow::isoText(const QDate &date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid() || year < 1 || year > 9999)
        return date.toString(Qt::ISODate);
    const char16_t text[] = { char16_t(u'0' + year / 1000), char16_t(u'0' + year / 100 % 10),
        char16_t(u'0' + year / 10 % 10), char16_t(u'0' + year % 10), u'-',
        char16_t(u'0' + month / 10), char16_t(u'0' + month % 10), u'-', char16_t(u'0' + day / 10),
        char16_t(u'0' + day % 10) };
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

MonthWindow MonthWindow::fromText(const QString &monthText)
{
    // "YYYY-MM" (ASCII digits) read by hand: every page is asked for with
    // one, and a regular expression took longer than the rest of the asking.
    const QStringView text = QStringView(monthText).trimmed();
    if (text.size() != 7 || text[4] != u'-')
        return {};
    const int century = twoDigits(text, 0);
    const int year = twoDigits(text, 2);
    const int month = twoDigits(text, 5);
    if (century < 0 || year < 0 || month < 0)
        return {};
    return of(century * 100 + year, month);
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
    // Reached only by a value that is none of the listed kinds; the switch has no default.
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
    // The pages' stamps, made on the worker in the zone the clock had when
    // the list was asked for.
    std::shared_ptr<const SqliteReading> reading;
    QList<QVariantMap> months; // Month, Year from the months statement
    QVariantList monthList; // month rows built so far
    int cursor = 0;

    void finishPage(QList<QVariantMap> &rows) const
    {
        if (listing.finishRows)
            listing.finishRows(rows);
    }

    // The handler copies what it needs and does not hold the chain. It reports before it calls
    // failed, and as no next step runs, a failed chain broadcasts no months.
    ErrorHandler failure() const
    {
        return
            [onError = listing.dao.onError(), failed = listing.failed](const SqliteError &error) {
                onError(error);
                if (failed)
                    failed();
            };
    }

    void answerMonths() const
    {
        answer(TovraEvent::TOVRA_EVENT, listing.mode, monthList, listing.selContextID);
    }

    void readMonths()
    {
        listing.dao.read(
            listing.months.sql, listing.months.params,
            [self = shared_from_this()](QList<QVariantMap> &rows) {
                self->months = std::move(rows);
                self->nextPage();
            },
            failure());
    }

    void readWhole()
    {
        listing.dao.readMade(
            listing.whole->sql, listing.whole->params, reading,
            [self = shared_from_this()](QList<QVariantMap> &rows) {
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
                self->answerMonths();
            },
            failure());
    }

    void nextPage()
    {
        if (cursor >= months.size()) {
            answerMonths();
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
        listing.dao.readMade(
            st.sql, st.params, reading,
            [self = shared_from_this(), month, year](QList<QVariantMap> &rows) {
                self->finishPage(rows);
                self->monthList.append(MonthPaging::monthRow(month, year, rows));
                ++self->cursor;
                self->nextPage();
            },
            failure());
    }
};

// Reads a further page into AppModel.Moredata; an empty answer is read again
// by the statement `retry` makes, when there is one. The stamps are made on
// the worker as the rows are, in the zone the clock had when the page was
// asked for (`reading`), so the UI thread only hands the page on.
void readFurtherPage(const std::shared_ptr<Chain> &chain, const Statement &st,
    const std::function<Statement()> &retry, const std::shared_ptr<const SqliteReading> &reading)
{
    chain->listing.dao.readMade(
        st.sql, st.params, reading,
        [chain, retry, reading](QList<QVariantMap> &rows) {
            if (rows.isEmpty() && retry) {
                readFurtherPage(chain, retry(), {}, reading);
                return;
            }
            AppModel &model = AppModel::getInstance();
            if (!rows.isEmpty()) {
                if (chain->listing.finishRows)
                    chain->listing.finishRows(rows);
                model.Moredata = toVariantList(rows);
                model.dispatchEvent(AppModelEvent::LOAD_MORE);
            }
            model.loadingData = false;
        },
        [onError = chain->listing.dao.onError()](const SqliteError &error) {
            onError(error);
            // Left set, the flag would keep every month row from asking again
            // until the screen is reopened.
            AppModel::getInstance().loadingData = false;
        });
}

} // namespace

QVariantMap MonthPaging::monthRow(
    const QString &month, const QString &year, const QList<QVariantMap> &data)
{
    QVariantMap row;
    row.insert(QStringLiteral("Month"), month);
    row.insert(QStringLiteral("Year"), year);
    // A month without rows has no "Data" key at all, so readers must test for the key and not for
    // an empty list.
    if (!data.isEmpty())
        row.insert(QStringLiteral("Data"), DataAccess::toVariantList(data));
    return row;
}

void MonthPaging::requestMonths(const Listing &listing)
{
    AppModel::getInstance().Moredata.clear();
    auto chain = std::make_shared<Chain>();
    chain->listing = listing;
    chain->reading = listing.stamps.makers(Clock::zone());
    if (listing.whole)
        chain->readWhole();
    else
        chain->readMonths();
}

void MonthPaging::requestPage(
    Listing listing, const QString &monthText, int offset, const QVariantMap &lastHeld)
{
    const MonthWindow window = MonthWindow::fromText(monthText);
    if (!window.isValid()) {
        AppModel::getInstance().loadingData = false;
        return;
    }
    auto chain = std::make_shared<Chain>();
    chain->listing = std::move(listing);
    const Listing &l = chain->listing;
    const std::shared_ptr<const SqliteReading> reading = l.stamps.makers(Clock::zone());
    std::optional<Statement> keyed;
    if (l.pageAfter && offset > 0 && !lastHeld.isEmpty())
        keyed = l.pageAfter(window, lastHeld);
    // The page by offset is only made when it is read: most keyed pages find
    // their rows.
    const auto byOffset
        = [chain, window, offset] { return chain->listing.page(window, qMax(0, offset)); };
    if (keyed)
        readFurtherPage(chain, *keyed, byOffset, reading);
    else
        readFurtherPage(chain, byOffset(), {}, reading);
    // The page before was taken as it came ("LoadMore" is heard at once):
    // its rows, made on the worker, are freed there too, with this request,
    // rather than here when the answer replaces them.
    AppModel &model = AppModel::getInstance();
    if (!model.Moredata.isEmpty())
        releaseOnWorker(std::exchange(model.Moredata, QVariantList()));
}
