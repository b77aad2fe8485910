#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <memory>

// The device alarms of a desktop: rings the active rows of the alert
// database's ADBAlerts table at each of their occurrences.
//
// The wall clock decides, not a timer's count: the timer only wakes the
// service (never later than kMaxWait), and each check rings what the wall
// clock has passed since the previous one, so sleep and clock changes are
// caught up. What was rung and when the last check ran survive a restart in
// a small state file, so an occurrence rings once: on time, or late after the
// app was closed or the machine slept (then only a series' newest one).
class DesktopAlarmService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxWait = 30 * 1000; // ms between checks at most
    static constexpr qint64 kLateAfter = 60 * 1000; // ms past due: a late ring

    // An alert database up to this size is read on the calling thread: a
    // few milliseconds, and the schedule is in force at once.
    static constexpr qint64 kReadHereUpTo = 256 * 1024;

    explicit DesktopAlarmService(QObject *parent = nullptr);
    ~DesktopAlarmService() override;

    // Re-reads ADBAlerts and checks at once. When the table cannot be read
    // the previous schedule stays. Nothing runs before the first call.
    void reload();
    // reload() for a large table: the read and the local times are made on a
    // worker and put in force in one step on this thread; until then the
    // previous schedule rings. Of reads asked for one after another only the
    // newest is put in force. A change of the device's zone is followed the
    // same way, whatever the table's size: the schedule of the zone before
    // rings until the new zone's is in force (and, should the table not be
    // read, the schedule in force is converted here).
    void requestReload();
    // At the app's start: requestReload() when the alert database is there,
    // so what came due while the app was closed rings now; nothing before
    // the first start has made it.
    void start();
    // Blocks until no read runs on the worker; what it read still comes
    // through the event loop.
    void waitForReads();
    void setReadHereUpTo(qint64 bytes) { m_readHereUpTo = bytes; }
    // Rings what is due by the wall clock, then waits for the next moment.
    void checkNow();

    // The next occurrence of any alarm after the last check (local wall
    // time); invalid when none is ahead.
    QDateTime nextOccurrence() const { return m_nextDue; }
    // The zone the schedule in force was converted in.
    QTimeZone scheduleZone() const { return m_zone; }

    // The stored first date ("yyyy/M/d") and time of day ("H:m:s") of a row,
    // as Qt's parser of those forms reads them; invalid when it refuses one.
    static QDate storedDate(const QString &text);
    static QTime storedTime(const QString &text);

    static QString alertDatabasePath();
    static QString stateFilePath();

    // What a phone's alarm notice shows for a ring.
    static QString noticeText(
        const QString &title, const QString &type, const QDateTime &due, bool late);

Q_SIGNALS:
    // `due` is the occurrence's local wall time.
    void alarmRang(const QString &title, const QString &type, const QDateTime &due, bool late);
    // A schedule read from the table was put in force (and checked).
    void scheduleInForce();

private:
    struct Alarm
    {
        QString id;
        QString title;
        QString type;
        qint64 firstMs = 0;
        // The first alarm's local date and time as the app stored them; the
        // series keeps that time of day, also after a first day whose clock
        // skipped it.
        QDate storedDate;
        QTime storedTime;
        int position = 0;
        qint64 frequencyValue = 0;
        QString weekDays;
        QDate lastDay;
        // In the schedule's zone: the first alarm and the series' time of day.
        QDateTime first;
        QTime time;
        // The newest occurrence stepped past (at or before the time stepped
        // to) and the next one after it; the day is invalid when the series
        // has none.
        QDateTime passed;
        QDate aheadDay;
        QDateTime ahead;
        qint64 passedMs = 0;
        qint64 aheadMs = 0;
    };
    // The alarm ids of a schedule, made with it: the state file records the
    // rings of these.
    using Ids = std::shared_ptr<const QSet<QString>>;
    static Ids idsOf(const QList<Alarm> &alarms);
    struct Schedule
    {
        QList<Alarm> alarms;
        Ids ids;
        QTimeZone zone;
        QDateTime steppedTo; // UTC; the cursors are at or before it
        quint64 generation = 0;
    };

    static bool readAlarms(QList<Alarm> *alarms);
    // The local times of every alarm in the zone, stepped to `upTo` when
    // that is valid, else from the first occurrence.
    static void prepare(QList<Alarm> &alarms, const QTimeZone &zone, const QDateTime &upTo);
    static void restart(Alarm &alarm);
    template <typename Seen>
    static void stepTo(Alarm &alarm, const QTimeZone &zone, qint64 nowMs, Seen seen);
    static QTime timeOfDay(const Alarm &alarm, const QDateTime &first, const QTimeZone &zone);
    static QDateTime occurrence(
        const QDate &day, const QDateTime &first, const QTime &timeOfDay, const QTimeZone &zone);
    static QDate nextDay(const Alarm &alarm, const QDate &day);

    void apply(Schedule &&schedule);
    // The read of requestReload on the worker; forZone: asked for a change
    // of zone (see requestReload).
    void readOnWorker(bool forZone);
    void loadState();
    void saveState();

    QList<Alarm> m_alarms;
    Ids m_ids = std::make_shared<const QSet<QString>>();
    QTimer m_timer;
    QTimeZone m_zone; // the zone the cursors were stepped in
    bool m_started = false;
    QDateTime m_lastChecked; // UTC
    QDateTime m_nextDue;
    QHash<QString, qint64> m_lastRung; // occurrence instant, ms since the epoch
    QDateTime m_lastSaved; // UTC; invalid: never saved in this run
    qint64 m_readHereUpTo = kReadHereUpTo;
    // Raised by every read asked for; a schedule read for an older one is
    // dropped, and a queued read that is no longer the newest is skipped.
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic<quint64>> m_newest = std::make_shared<std::atomic<quint64>>(0);
    // The newest read asked for a change of zone, and that zone: while it is
    // the newest read of all, the change is being followed.
    quint64 m_zoneRead = 0;
    QTimeZone m_zoneReadFor;
    QThreadPool m_reads; // last: waited for before the rest goes
};
