#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The English date, time, repeat and until-date reading of spoken event and
// reminder phrases. Pure logic over the fields below, which keep the names
// the voice controller uses; "now" and the zone come from Clock, read afresh
// for every phrase.
//
// Use: beginPhrase(text, kind), then CheckForRecurring(), which ends in
// ExtractAppointmentTime(). The option name the phrase chose is left in
// strSelectedRecurrenceOption for the caller to copy to AppModel.
class VoicePhraseParser
{
public:
    // Resets every field (clearEverything) and normalises the phrase.
    void beginPhrase(const QString &text, const QString &kind);
    void clearEverything();

    // Lower case framed by blanks, "." read as ":" next to digits, "5pm" split.
    // Sets strInput, strTempInput (filler words dropped) and Dcln.
    QStringList SplitData(const QString &text);

    void CheckForRecurring();
    void ExtractAppointmentTime();

    // Days of month 0-11 of year; December's next month is in the next year.
    static int getNumberOfDays(int year, int month);

    // Readers of single words and of the phrase.
    int checkMonth(const QString &text);
    int checkMonthWithMonthName(const QString &word);
    int checkYear() const;
    int targetDate() const;
    int targetDateInput(const QString &word) const;
    static QString getDate(const QString &word);
    static QDate &gotoEndOfTheWeek(QDate &date);

    // Phrase texts.
    QString strInput;
    QString strTempInput;
    QStringList Dcln;
    QString eventType;

    // Repeat flags.
    bool isEveryDay = false;
    bool isEveryWeek = false;
    bool isEveryMonth = false;
    bool isEveryYear = false;
    bool isEveryXDays = false;
    bool isEveryXWeeks = false;
    bool isEveryXMonths = false;
    bool isEveryXYears = false;
    bool isEveryXDayOfWeek = false;
    bool isEveryAltDay = false;
    bool isEveryAltWeek = false;
    bool isEveryAltMonth = false;
    bool isEveryAltYear = false;
    bool isEveryAltDayOfWeek = false;

    int num = 1;
    int numbr = 1;
    int nmbr = 1;
    int iNext = 0;
    int asa = 0;
    QString strWeekDay;
    QString strSelectedWeekDays;
    QString strUntilDate;
    QDateTime rsrvDt;
    QDateTime todayDate;
    QString strSelectedRecurrenceOption;

    // Date and time results.
    QString apptDateTime;
    QString apptEndDateTime;
    QString apptStartTime;
    QString apptEndTime;
    QString ttStart;
    QString ttEnd;
    QString strMonthName;
    int iMonth = 0;
    int targetDay = 0;
    int amPmFlag = 0;
    int nxtDay = 0;
    int currentWeekDay = 0;
    int impDt = 0;
    QString recc;
    QString strResult;

    // M/D/YYYY.
    static QString dateText(const QDate &date);

private:
    QString word(qsizetype index) const;
    void takeOut(const QString &word);
    void removeFromTitle(const QString &text);
    void setOption(int index);
    void everyForm(qsizetype at);
    void nextForm(qsizetype at);
    void untilPhrase(qsizetype at);
    void tillNext(qsizetype at, QDate &until, bool &has);
    QString recurrenceSentence(bool longForm) const;
    QString itemWord() const;
    QString untilPiece(const QString &lead) const;
    void startAt(const QDate &date, bool withMeridiem);

    // The end as stored: a spoken end rebuilt as h:mm:00.
    QString endText() const;

    bool m_startSpoken = false;
    bool m_monthFromWeekend = false;

    // "now" is read once a phrase: clearEverything takes it and the run that
    // follows uses it; readers called on their own read Clock.
    class PhraseClock;
    QDateTime phraseNow() const;
    QDate phraseToday() const;
    QDateTime m_now;
    QDate m_today;
    bool m_nowFresh = false;
    bool m_inRun = false;
};
