#include "native/DesktopAlarmService.h"

#include "clock/Clock.h"
#include "clock/RepeatStep.h"
#include "clock/WallClock.h"
#include "sqlite/SqliteConnection.h"
#include "storage/StorageLocations.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <limits>

namespace {

constexpr int kBusyTimeoutMs = 1000;
// Between rings the state is written at most this often: a last-check
// instant older than the truth only widens the next window, and the rung
// occurrences recorded with every ring keep that from ringing twice.
constexpr qint64 kSaveEveryMs = 5 * 60 * 1000;

const QString kDateForm = QStringLiteral("yyyy/M/d");
const QString kTimeForm = QStringLiteral("H:m:s");

} // namespace

DesktopAlarmService::DesktopAlarmService(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DesktopAlarmService::checkNow);
    // A clock that was set is looked at again at once, as a phone's alarms
    // follow a change of its time.
    connect(&ClockNotice::instance(), &ClockNotice::changed, this, &DesktopAlarmService::checkNow,
        Qt::QueuedConnection);
    // The bridge may outlive the application object; its timer must not.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, &m_timer, &QTimer::stop);
    // One read at a time, in the order asked for.
    m_reads.setMaxThreadCount(1);
}

DesktopAlarmService::~DesktopAlarmService()
{
    m_newest->store(std::numeric_limits<quint64>::max()); // reads not begun are skipped
    m_reads.waitForDone();
}

QString DesktopAlarmService::alertDatabasePath()
{
    return StorageLocations::applicationStorageDirectory() + QStringLiteral("/tovraAlertDB.sqlite");
}

QString DesktopAlarmService::stateFilePath()
{
    return StorageLocations::applicationStorageDirectory()
        + QStringLiteral("/desktopAlarmState.json");
}

QString DesktopAlarmService::noticeText(
    const QString &title, const QString &type, const QDateTime &due, bool late)
{
    QString text = type.isEmpty() ? title
        : title.isEmpty()         ? type
                                  : type + QStringLiteral(": ") + title;
    if (late)
        text += QStringLiteral(" (due ") + due.toString(QStringLiteral("yyyy/M/d H:mm")) + u')';
    return text;
}

void DesktopAlarmService::reload()
{
    Schedule schedule;
    if (!readAlarms(&schedule.alarms))
        return; // the device keeps the alarms it had
    schedule.ids = idsOf(schedule.alarms);
    schedule.zone = Clock::zone();
    prepare(schedule.alarms, schedule.zone, QDateTime());
    schedule.generation = ++m_generation; // what a worker still reads is older
    m_newest->store(m_generation);
    apply(std::move(schedule));
}

void DesktopAlarmService::requestReload()
{
    const QFileInfo file(alertDatabasePath());
    if (!file.isFile() || file.size() <= m_readHereUpTo) {
        reload();
        return;
    }
    readOnWorker(false);
}

void DesktopAlarmService::readOnWorker(bool forZone)
{
    const quint64 generation = ++m_generation;
    m_newest->store(generation);
    // The zone and the time stepped to are this thread's: tests and the
    // clock's own changes set them here.
    const QTimeZone zone = Clock::zone();
    if (forZone) {
        m_zoneRead = generation;
        m_zoneReadFor = zone;
    }
    m_reads.start([this, generation, newest = m_newest, zone, now = Clock::nowUtc(), forZone] {
        if (newest->load() != generation)
            return; // a newer read is queued behind this one
        Schedule schedule {
            .alarms = {}, .ids = {}, .zone = zone, .steppedTo = now, .generation = generation
        };
        if (!readAlarms(&schedule.alarms)) {
            if (!forZone)
                return;
            // The schedule in force stays, in the new zone: converted where
            // it is, as rarely as a zone changes with the table unreadable.
            QMetaObject::invokeMethod(
                this,
                [this, generation, zone] {
                    if (generation != m_generation)
                        return;
                    m_zone = zone;
                    prepare(m_alarms, zone, QDateTime());
                    checkNow();
                },
                Qt::QueuedConnection);
            return;
        }
        schedule.ids = idsOf(schedule.alarms);
        prepare(schedule.alarms, zone, now);
        QMetaObject::invokeMethod(
            this,
            [this, schedule = std::move(schedule)]() mutable {
                if (schedule.generation == m_generation)
                    apply(std::move(schedule));
            },
            Qt::QueuedConnection);
    });
}

void DesktopAlarmService::waitForReads()
{
    m_reads.waitForDone();
}

void DesktopAlarmService::start()
{
    if (QFileInfo(alertDatabasePath()).isFile())
        requestReload();
}

DesktopAlarmService::Ids DesktopAlarmService::idsOf(const QList<Alarm> &alarms)
{
    QSet<QString> ids;
    ids.reserve(alarms.size());
    for (const Alarm &a : alarms)
        ids.insert(a.id);
    return std::make_shared<const QSet<QString>>(std::move(ids));
}

void DesktopAlarmService::apply(Schedule &&schedule)
{
    // Freeing 100,000 alarms takes milliseconds; the worker does it.
    m_reads.start([old = std::exchange(m_alarms, std::move(schedule.alarms)),
                      oldIds = std::exchange(m_ids, std::move(schedule.ids))] {});
    m_zone = schedule.zone;
    // The clock was set back since the worker stepped: an occurrence it
    // stepped past may lie ahead again.
    if (schedule.steppedTo.isValid() && Clock::nowUtc() < schedule.steppedTo)
        for (Alarm &a : m_alarms)
            restart(a);
    if (!m_started) {
        loadState();
        m_started = true;
    }
    checkNow();
    Q_EMIT scheduleInForce();
}

namespace {

// The number of one to `maxDigits` digits at `text[*at]`, no leading zero
// unless it is 0 itself, followed by `separator` (by the text's end when
// that is null); -1 when the text is not that. These are the forms the
// hand-off writes, read without Qt's general parser; anything else is left
// to it.
int plainNumber(QStringView text, qsizetype *at, int maxDigits, QChar separator)
{
    const qsizetype from = *at;
    int value = 0;
    qsizetype i = from;
    while (i < text.size() && i - from < maxDigits && text[i] >= u'0' && text[i] <= u'9')
        value = value * 10 + (text[i++].unicode() - u'0');
    const qsizetype digits = i - from;
    if (digits == 0 || (digits > 1 && text[from] == u'0'))
        return -1;
    if (i < text.size()) {
        if (separator.isNull() || text[i] != separator)
            return -1;
        ++i;
    } else if (!separator.isNull()) {
        return -1;
    }
    *at = i;
    return value;
}

} // namespace

QDate DesktopAlarmService::storedDate(const QString &text)
{
    if (text.isEmpty()) // a series without an end
        return {};
    qsizetype at = 0;
    const int year = plainNumber(text, &at, 4, u'/');
    const int month = year >= 1000 ? plainNumber(text, &at, 2, u'/') : -1;
    const int day = month > 0 ? plainNumber(text, &at, 2, QChar()) : -1;
    if (day > 0 && QDate::isValid(year, month, day))
        return QDate(year, month, day);
    return QDate::fromString(text, kDateForm);
}

QTime DesktopAlarmService::storedTime(const QString &text)
{
    qsizetype at = 0;
    const int hour = plainNumber(text, &at, 2, u':');
    const int minute = hour >= 0 ? plainNumber(text, &at, 2, u':') : -1;
    const int second = minute >= 0 ? plainNumber(text, &at, 2, QChar()) : -1;
    if (second >= 0 && QTime::isValid(hour, minute, second))
        return QTime(hour, minute, second);
    return QTime::fromString(text, kTimeForm);
}

bool DesktopAlarmService::readAlarms(QList<Alarm> *alarms)
{
    const QString path = alertDatabasePath();
    if (!QFileInfo(path).isFile()) {
        qWarning("Alarms: no alert database at %s", qPrintable(path));
        return false;
    }
    SqliteConnection db;
    SqliteStatement select;
    if (db.open(path, SqliteConnection::ReadOnly,
            [](SqliteConnection &c) { return c.setBusyTimeout(kBusyTimeoutMs); })) {
        select = db.prepare(QStringLiteral(R"(
            SELECT AlertID, tovraAlertID, EventReminderType, EventReminderTitle, RemindAt,
                RemindDate, RemindTime, UntillDate, FrequencyID, FrequencyValue, SelectedWeekDays
            FROM ADBAlerts WHERE Status = ? ORDER BY AlertID
        )"));
    }
    if (!select.isValid() || !select.bindAll({ QStringLiteral("Active") })) {
        qWarning("Alarms: cannot read ADBAlerts: %s",
            qPrintable(select.isValid() ? select.error().message : db.error().message));
        return false;
    }
    // Stepped column by column: a map per row cost more than the rows.
    enum Column {
        AlertID, TovraAlertID, Type, Title, RemindAt, RemindDate, RemindTime, UntillDate,
        FrequencyID, FrequencyValue, SelectedWeekDays
    };
    const auto text = [&select](int column) { return select.columnValue(column).toString(); };
    QList<Alarm> read;
    for (;;) {
        const SqliteStatement::Step step = select.step();
        if (step == SqliteStatement::Step::Done)
            break;
        if (step == SqliteStatement::Step::Error) {
            qWarning("Alarms: cannot read ADBAlerts: %s", qPrintable(select.error().message));
            return false;
        }
        Alarm a;
        bool ok = false;
        a.firstMs = text(RemindAt).trimmed().toLongLong(&ok);
        if (!ok)
            continue;
        a.storedDate = storedDate(text(RemindDate).trimmed());
        a.storedTime = storedTime(text(RemindTime).trimmed());
        a.id = text(TovraAlertID);
        if (a.id.isEmpty()) // keyed by the row then, for this table's life only
            a.id = u'#' + text(AlertID);
        a.title = text(Title);
        a.type = text(Type);
        const QVariant position = select.columnValue(FrequencyID);
        const int p = position.isNull() ? -1 : position.toInt(&ok);
        a.position = ok && RepeatStep::isKnown(p) ? p : RepeatStep::OneTime;
        a.frequencyValue = select.columnValue(FrequencyValue).toLongLong();
        a.weekDays = text(SelectedWeekDays);
        a.lastDay = storedDate(text(UntillDate).trimmed());
        read.append(std::move(a));
    }
    *alarms = std::move(read);
    return true;
}

QTime DesktopAlarmService::timeOfDay(
    const Alarm &alarm, const QDateTime &first, const QTimeZone &zone)
{
    // The stored reading where it names the first alarm in this zone (it
    // does not once the zone has changed since the hand-off). When the first
    // alarm reads as stored, either answer is that reading.
    if (alarm.storedTime.isValid() && first.date() == alarm.storedDate
        && first.time() == alarm.storedTime)
        return alarm.storedTime;
    if (alarm.storedTime.isValid()
        && WallClock::instant(alarm.storedDate, alarm.storedTime, zone) == first)
        return alarm.storedTime;
    return first.time();
}

QDateTime DesktopAlarmService::occurrence(
    const QDate &day, const QDateTime &first, const QTime &timeOfDay, const QTimeZone &zone)
{
    // The first one is the stored instant itself; the others keep the
    // series' time of day, by the one rule for readings a clock change
    // skips or repeats.
    if (day == first.date())
        return first;
    return WallClock::instant(day, timeOfDay, zone);
}

QDate DesktopAlarmService::nextDay(const Alarm &alarm, const QDate &day)
{
    const auto step = [&](const QDate &from) {
        return RepeatStep::next(from, alarm.position, alarm.frequencyValue, alarm.weekDays);
    };
    if (alarm.position == RepeatStep::OneTime)
        return {};
    QDate next = step(day);
    // A weekly step finds the day itself when it is the only selected day
    // left; the series goes on from the next day then.
    if (next <= day)
        next = step(day.addDays(1));
    if (next <= day || (alarm.lastDay.isValid() && next > alarm.lastDay))
        return {};
    return next;
}

void DesktopAlarmService::restart(Alarm &alarm)
{
    alarm.passed = {};
    alarm.aheadDay = alarm.first.date();
    alarm.ahead = alarm.first;
    alarm.aheadMs = alarm.firstMs;
}

void DesktopAlarmService::prepare(
    QList<Alarm> &alarms, const QTimeZone &zone, const QDateTime &upTo)
{
    const qint64 upToMs = upTo.isValid() ? upTo.toMSecsSinceEpoch() : 0;
    for (Alarm &a : alarms) {
        a.first = QDateTime::fromMSecsSinceEpoch(a.firstMs, QTimeZone::utc()).toTimeZone(zone);
        a.time = timeOfDay(a, a.first, zone);
        restart(a);
        if (upTo.isValid())
            stepTo(a, zone, upToMs, [](qint64, const QDateTime &) {});
    }
}

template <typename Seen>
void DesktopAlarmService::stepTo(Alarm &a, const QTimeZone &zone, qint64 nowMs, Seen seen)
{
    while (a.aheadDay.isValid() && a.aheadMs <= nowMs) {
        seen(a.aheadMs, a.ahead);
        a.passed = a.ahead;
        a.passedMs = a.aheadMs;
        a.aheadDay = nextDay(a, a.aheadDay);
        if (a.aheadDay.isValid()) {
            a.ahead = occurrence(a.aheadDay, a.first, a.time, zone);
            a.aheadMs = a.ahead.toMSecsSinceEpoch();
        }
    }
}

void DesktopAlarmService::checkNow()
{
    if (!m_started)
        return;
    const QDateTime now = Clock::nowUtc();
    bool changed = false;
    bool fromFirst = false;
    if (!m_lastChecked.isValid() || now < m_lastChecked) {
        // No state yet: nothing before now rings. Or the clock went back:
        // what lies ahead again rings again unless it already rang (the
        // per-alarm record says so).
        m_lastChecked = now;
        changed = true;
        fromFirst = true;
    }
    const QTimeZone zone = Clock::zone();
    // A new zone's local times are made on the worker (100,000 alarms take
    // this thread longer than a frame); the schedule in force rings on in
    // the zone it was made in until they are in force.
    if (zone != m_zone && (m_zoneRead != m_generation || m_zoneReadFor != zone))
        readOnWorker(true);
    if (fromFirst) {
        for (Alarm &a : m_alarms)
            restart(a);
    }

    struct Ring
    {
        QString title;
        QString type;
        QDateTime due;
    };
    QList<Ring> rings;
    QDateTime nextDue;
    qint64 nextDueMs = 0;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 lastMs = m_lastChecked.toMSecsSinceEpoch();
    for (Alarm &a : m_alarms) {
        // Only the newest occurrence since the last check rings, and only
        // when it is newer than the alarm's last ring. The one stepped past
        // last is looked at again: a worker may have stepped past it after
        // the last check.
        QDateTime newest;
        qint64 newestMs = 0;
        const auto consider = [&](qint64 atMs, const QDateTime &at) {
            if (atMs > lastMs) {
                newest = at;
                newestMs = atMs;
            }
        };
        if (a.passed.isValid())
            consider(a.passedMs, a.passed);
        stepTo(a, m_zone, nowMs, consider);
        if (a.aheadDay.isValid() && (!nextDue.isValid() || a.aheadMs < nextDueMs)) {
            nextDue = a.ahead;
            nextDueMs = a.aheadMs;
        }
        if (newest.isValid()
            && newestMs > m_lastRung.value(a.id, std::numeric_limits<qint64>::min())) {
            m_lastRung.insert(a.id, newestMs);
            changed = true;
            // Told in the device's zone, also while the schedule of the zone
            // before is still in force.
            rings.append({ a.title, a.type, zone == m_zone ? newest : newest.toTimeZone(zone) });
        }
    }
    m_lastChecked = now;
    m_nextDue = nextDue;
    if (changed || !m_lastSaved.isValid() || m_lastSaved.msecsTo(now) >= kSaveEveryMs
        || now < m_lastSaved)
        saveState();

    qint64 wait = kMaxWait;
    if (nextDue.isValid())
        wait = std::clamp<qint64>(now.msecsTo(nextDue), 0, kMaxWait);
    m_timer.start(int(wait));

    // Rung and recorded before anyone hears of it: a listener may reload.
    for (const Ring &r : std::as_const(rings))
        Q_EMIT alarmRang(r.title, r.type, r.due, r.due.msecsTo(now) > kLateAfter);
}

void DesktopAlarmService::loadState()
{
    QFile file(stateFilePath());
    if (!file.exists())
        return; // first run: nothing in the past rings
    const QJsonDocument doc = file.open(QIODevice::ReadOnly)
        ? QJsonDocument::fromJson(file.readAll())
        : QJsonDocument();
    const QJsonObject state = doc.object();
    const QJsonValue checked = state.value(QLatin1String("lastChecked"));
    if (!checked.isDouble()) {
        qWarning("Alarms: unreadable state %s, starting afresh", qPrintable(file.fileName()));
        return;
    }
    m_lastChecked = QDateTime::fromMSecsSinceEpoch(qint64(checked.toDouble()), QTimeZone::utc());
    const QJsonObject rung = state.value(QLatin1String("rung")).toObject();
    for (auto it = rung.begin(); it != rung.end(); ++it)
        if (it.value().isDouble())
            m_lastRung.insert(it.key(), qint64(it.value().toDouble()));
}

void DesktopAlarmService::saveState()
{
    // Alarms that left the table are forgotten: each of their rings lies at or
    // before the last check written with them gone. Looked up in the ids the
    // schedule was made with, not by a walk of every alarm.
    QJsonObject rung;
    for (auto it = m_lastRung.cbegin(); it != m_lastRung.cend(); ++it)
        if (m_ids->contains(it.key()))
            rung.insert(it.key(), double(*it));
    QJsonObject state;
    state.insert(QLatin1String("lastChecked"), double(m_lastChecked.toMSecsSinceEpoch()));
    state.insert(QLatin1String("rung"), rung);

    QSaveFile file(stateFilePath());
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(state).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        qWarning("Alarms: cannot write %s", qPrintable(file.fileName()));
        return;
    }
    m_lastSaved = m_lastChecked;
}
