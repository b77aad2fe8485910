// Spoken event and reminder phrases, as the voice mode reads the words it
// heard. A first line holding an ISO date and time ("2026-03-29T01:30") is
// the clock's now, else noon of 28 February 2026; the rest is the phrase.
#include "FuzzCheck.h"

#include "clock/Clock.h"
#include "com/utils/VoicePhraseParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool zoned = [] {
        // A zone with clock changes, so phrases meet skipped and repeated hours.
        Clock::setZone("Europe/London");
        return true;
    }();
    (void)zoned;
    QString phrase = fuzzText(data, size);
    const qsizetype lineEnd = phrase.indexOf(QLatin1Char('\n'));
    QDateTime now = QDateTime::fromString(phrase.left(lineEnd), Qt::ISODate);
    if (now.isValid())
        phrase.remove(0, lineEnd + 1);
    else
        now = QDateTime(QDate(2026, 2, 28), QTime(12, 0), Clock::zone());
    Clock::setFixedNow(now);

    for (const char *kind : { "Appointments", "Reminders" }) {
        VoicePhraseParser parser;
        parser.beginPhrase(phrase, QString::fromLatin1(kind));
        parser.CheckForRecurring();
        for (const QString &word : std::as_const(parser.Dcln)) {
            VoicePhraseParser::getDate(word);
            parser.targetDateInput(word);
            parser.checkMonthWithMonthName(word);
            parser.checkMonth(word);
        }
    }
    return 0;
}
