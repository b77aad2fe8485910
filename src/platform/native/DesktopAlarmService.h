#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <QTimer>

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

    explicit DesktopAlarmService(QObject *parent = nullptr);

    // Re-reads ADBAlerts and checks at once. When the table cannot be read
    // the previous schedule stays. Nothing runs before the first call.
    void reload();
    // At the app's start: reload() when the alert database is there, so
    // what came due while the app was closed rings now; nothing before the
    // first start has made it.
    void start();
    // Rings what is due by the wall clock, then waits for the next moment.
    void checkNow();

    // The next occurrence of any alarm after the last check (local wall
    // time); invalid when none is ahead.
    QDateTime nextOccurrence() const { return m_nextDue; }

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
        // An occurrence at or before the last check, where the next check
        // resumes stepping; invalid: from the first one.
        QDate cursor;
    };

    bool readAlarms(QList<Alarm> *alarms) const;
    void loadState();
    void saveState();
    QTime timeOfDay(const Alarm &alarm, const QDateTime &first) const;
    QDateTime occurrence(const QDate &day, const QDateTime &first, const QTime &timeOfDay) const;
    QDate nextDay(const Alarm &alarm, const QDate &day) const;

    QList<Alarm> m_alarms;
    QTimer m_timer;
    QTimeZone m_zone; // the zone the cursors were stepped in
    bool m_started = false;
    QDateTime m_lastChecked; // UTC
    QDateTime m_nextDue;
    QHash<QString, qint64> m_lastRung; // occurrence instant, ms since the epoch
    QDateTime m_lastSaved; // UTC; invalid: never saved in this run
};
