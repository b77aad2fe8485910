// Date and time texts from outside: stored stamps of synced and received
// rows, the month and week texts of the listings, profile birthdays, and the
// voice assistant's M/D/YYYY dates and spoken times. Every line of the input
// goes to every reader; the first three lines also move a date (stamp, unit,
// amount) as the voice assistant does.
#include "FuzzCheck.h"

#include "clock/Clock.h"
#include "com/components/popups/profile/ProfileFieldRules.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/utils/DateUtils.h"
#include "com/utils/WeekExpansion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool fixed = [] {
        Clock::setZone("America/New_York");
        Clock::setFixedNow(QDateTime(QDate(2026, 3, 8), QTime(6, 30), QTimeZone::utc()));
        return true;
    }();
    (void)fixed;
    const QStringList lines = fuzzText(data, size).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QDateTime utc = DataAccess::fromUtcText(line);
        if (utc.isValid()) {
            fuzzCheck(utc.date() == QDate::fromString(line.trimmed().left(10), Qt::ISODate),
                "a stamp keeps the day it names");
            // What the database wrapper writes for a bound UTC stamp reads back.
            const QString stored = utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            fuzzCheck(DataAccess::fromUtcText(stored) == utc, "a stored stamp reads back");
        }
        DataAccess::localFromUtcText(line);
        DataAccess::fromWallClockText(line);
        const DataAccess::MonthWindow month = DataAccess::MonthWindow::fromText(line);
        if (month.isValid()) {
            fuzzCheck(month.first < month.next, "a month window is not empty");
            fuzzCheck(month.firstText() == month.first.toString(Qt::ISODate)
                    && month.nextText() == month.next.toString(Qt::ISODate),
                "a month window's texts are ISO dates");
        }
        WeekExpansion::weekStartFromText(line);
        ProfileFieldRules::splitDate(line);
        DateUtils::GetFullDate(line);
        DateUtils::GetDisplayTime(line);
        DateUtils::GetDateOf(line);
    }
    QDateTime date = DataAccess::fromWallClockText(lines.value(0));
    if (!date.isValid())
        date = Clock::now();
    DateUtils::dateAdd(lines.value(1), lines.value(2).toInt(), date);
    DateUtils::GetDateTimeDetails(date);
    DateUtils::GetTimenDateWithGMT(date);
    return 0;
}
