// Spoken phrases per second through each of the voice phrase parsers, over a
// fixed list that touches every form, and one 10,000-word phrase through the
// whole chain. The clock is fixed so every run parses the same dates.
//
// Repeat: beginPhrase and CheckForRecurring on the repeat and "next" forms
// (the chain ends in the date and time parser, as in the app). Until: the
// same chain on phrases with an until clause. DateTime: the date and time
// parser alone on a prepared title. Readers: the word readers on every word
// of the list.

#include "clock/Clock.h"
#include "com/utils/VoicePhraseParser.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <benchmark/benchmark.h>

namespace {

// Built on the first call and handed out by reference, so the timed loops neither build nor copy
// strings. The list also holds near misses: "remind me every" has nothing after the keyword, and
// "schedule next meeting on friday" has "next" before a word that is no date.
const QStringList &repeatPhrases()
{
    static const QStringList list = {
        QStringLiteral("remind me to pay rent every month"),
        QStringLiteral("gym every monday at 9 am"),
        QStringLiteral("clean up every weekend"),
        QStringLiteral("holiday trip every june"),
        QStringLiteral("send cards every christmas"),
        QStringLiteral("every alternate friday team lunch"),
        QStringLiteral("every alternate days water plants"),
        QStringLiteral("every alternate week review"),
        QStringLiteral("every alternate month bills"),
        QStringLiteral("every alternate year checkup"),
        QStringLiteral("every 3 days call mom"),
        QStringLiteral("every third week report"),
        QStringLiteral("every 2nd monday club"),
        QStringLiteral("every 2 months haircut"),
        QStringLiteral("every 5 years passport"),
        QStringLiteral("every other day run"),
        QStringLiteral("every morning stretch"),
        QStringLiteral("every 2 hours drink water"),
        QStringLiteral("every thurs football"),
        QStringLiteral("every day standup at 10 am"),
        QStringLiteral("every year taxes"),
        QStringLiteral("every week groceries"),
        QStringLiteral("remind me every"),
        QStringLiteral("next week dentist"),
        QStringLiteral("next friday movie at 7 pm"),
        QStringLiteral("next month rent"),
        QStringLiteral("next june vacation"),
        QStringLiteral("next fortnight review"),
        QStringLiteral("next decade plan"),
        QStringLiteral("next century capsule"),
        QStringLiteral("15th next month invoice"),
        QStringLiteral("last weekend of next month hike"),
        QStringLiteral("for the next 3 days medicine"),
        QStringLiteral("for the next 2 weeks physio"),
        QStringLiteral("next 2 weeks of june course"),
        QStringLiteral("next 2 weekends market"),
        QStringLiteral("every monday for the next 3 weeks yoga"),
        QStringLiteral("next week and next month"),
        QStringLiteral("schedule next meeting on friday"),
        QStringLiteral("daily vitamins"),
        QStringLiteral("everyday journal"),
        QStringLiteral("weekly sync at 4 pm"),
        QStringLiteral("monthly budget"),
        QStringLiteral("yearly service"),
    };
    return list;
}

// Besides plain dates, the list has clauses that are hard to read as an end date: "wait till i
// return", "swim till 100 june" and "remind me till", which stops at the keyword. "meeting from 3
// pm till 5 pm" uses the same word for a span of hours.
const QStringList &untilPhrases()
{
    static const QStringList list = {
        QStringLiteral("take pills till friday"),
        QStringLiteral("take pills until tomorrow"),
        QStringLiteral("gym every monday till june"),
        QStringLiteral("diet till june 2021"),
        QStringLiteral("lights till christmas"),
        QStringLiteral("fast till thanksgiving"),
        QStringLiteral("pool till labor day"),
        QStringLiteral("flags up to independence"),
        QStringLiteral("water plants upto 15th august"),
        QStringLiteral("meds till 3rd"),
        QStringLiteral("meds till 3rd next month"),
        QStringLiteral("savings till 2020"),
        QStringLiteral("run till the end of the month"),
        QStringLiteral("run till end of next week"),
        QStringLiteral("run till end of june 2021"),
        QStringLiteral("run till end of year"),
        QStringLiteral("read till weekend"),
        QStringLiteral("read till week end"),
        QStringLiteral("read till month end"),
        QStringLiteral("study till mid june"),
        QStringLiteral("study till mid february 2020"),
        QStringLiteral("study till mid next year"),
        QStringLiteral("study till mid next week"),
        QStringLiteral("piano till the beginning of next month"),
        QStringLiteral("piano till beginning of month"),
        QStringLiteral("piano till beginning of april"),
        QStringLiteral("piano till starting of next year 2030"),
        QStringLiteral("walk till next week"),
        QStringLiteral("walk till next 2 weeks"),
        QStringLiteral("walk till next month"),
        QStringLiteral("walk till next 3 months"),
        QStringLiteral("walk till next fortnight"),
        QStringLiteral("walk till next june"),
        QStringLiteral("walk till next 15 days of june"),
        QStringLiteral("walk till next year"),
        QStringLiteral("walk till next monday"),
        QStringLiteral("walk till next 2 fridays of may"),
        QStringLiteral("nap till the day after tomorrow"),
        QStringLiteral("count till the day of christmas"),
        QStringLiteral("wait till i return"),
        QStringLiteral("meeting from 3 pm till 5 pm"),
        QStringLiteral("gym from monday till friday"),
        QStringLiteral("swim till 6/15"),
        QStringLiteral("swim till 100 june"),
        QStringLiteral("remind me till"),
    };
    return list;
}

// No phrase here contains "every" or an until word, as this list goes straight to the date and
// time parser without the recurrence step before it.
const QStringList &dateTimePhrases()
{
    static const QStringList list = {
        QStringLiteral("remind me to buy milk"),
        QStringLiteral("meeting at 5"),
        QStringLiteral("meeting at 9:30"),
        QStringLiteral("meeting at 17:30"),
        QStringLiteral("meeting at 5:30 pm"),
        QStringLiteral("meeting monday at 5 pm"),
        QStringLiteral("meeting friday at 9 am"),
        QStringLiteral("meeting from 5 pm to 7 pm"),
        QStringLiteral("lunch at 12 noon"),
        QStringLiteral("remind me at midnight"),
        QStringLiteral("pay rent tonight"),
        QStringLiteral("call in the afternoon"),
        QStringLiteral("dinner in the evening"),
        QStringLiteral("meeting today at 9 am"),
        QStringLiteral("christmas party"),
        QStringLiteral("gift before christmas"),
        QStringLiteral("thanksgiving dinner"),
        QStringLiteral("meeting before labor day"),
        QStringLiteral("parade on independence day"),
        QStringLiteral("meeting first weekend of june"),
        QStringLiteral("meeting last weekend of june"),
        QStringLiteral("meeting march 3rd 2030"),
        QStringLiteral("meeting june 5"),
        QStringLiteral("meeting june 2025 at 5 pm"),
        QStringLiteral("meeting in summer"),
        QStringLiteral("meeting today and tomorrow at 9 am"),
        QStringLiteral("meeting today and day after tomorrow"),
        QStringLiteral("meeting tomorrow and day after tomorrow"),
        QStringLiteral("meeting day after tomorrow at 10 am"),
        QStringLiteral("meeting monday wednesday and friday at 6 pm"),
        QStringLiteral("call john tomorrow"),
        QStringLiteral("bake for the next weekend"),
    };
    return list;
}

// Duplicates are kept, so a word such as "next" or "meeting" weighs as much here as it does in the
// phrases. The order is repeat, until, then date and time phrases, which makes the result the same
// on every run.
QStringList allWords()
{
    QStringList words;
    for (const QStringList *list : { &repeatPhrases(), &untilPhrases(), &dateTimePhrases() }) {
        // The phrases have single spaces between words, so the split yields no empty entries. A
        // double space in a new phrase would add an empty word to the Readers benchmark and to the
        // long phrase.
        for (const QString &p : *list)
            words += p.split(QLatin1Char(' '));
    }
    return words;
}

// Words of every form, over and over; the one "till" comes last.
QString longPhrase()
{
    const QStringList words = allWords();
    QStringList out;
    // The limit is on the words kept, not on i, because skipped words must not count. The index
    // wraps round the list as often as needed, and the two words added after the loop bring 9,998
    // to 10,000.
    for (int i = 0; out.size() < 9'998; ++i) {
        const QString &w = words[i % words.size()];
        // Whole words are compared, so "upto" is dropped while "up" and "to" stay as two ordinary
        // words.
        if (w != QLatin1String("till") && w != QLatin1String("until") && w != QLatin1String("upto"))
            out << w;
    }
    out << QStringLiteral("till") << QStringLiteral("friday");
    return out.join(QLatin1Char(' '));
}

// Holds the clock at Wednesday 11 June 2025, 14:20 in Berlin, so words such as "tomorrow" or
// "friday" are read against the same moment on every run. Each benchmark declares it before its
// parser, so it is in place when the parser is constructed and outlives it.
struct FixedClock
{
    FixedClock()
        : clock(QDateTime(QDate(2025, 6, 11), QTime(14, 20), QTimeZone("Europe/Berlin")),
            "Europe/Berlin")
    {
    }
    ScopedClock clock;
};

// One parser serves all the phrases, so its construction is not timed. beginPhrase has to come
// before CheckForRecurring for each phrase, since it hands over the text the second call works on.
void runChain(benchmark::State &state, const QStringList &phrases)
{
    FixedClock fixed;
    VoicePhraseParser parser;
    for (auto _ : state) {
        for (const QString &phrase : phrases) {
            parser.beginPhrase(phrase, QStringLiteral("Appointments"));
            parser.CheckForRecurring();
            // Makes the result count as used, so the compiler cannot treat the parsing as work
            // without effect.
            benchmark::DoNotOptimize(parser.strResult);
        }
    }
    // One iteration is a pass over the whole list, so the rate has to be scaled to phrases: 1,000
    // iterations over the 44 repeat phrases count as 44,000 items.
    state.SetItemsProcessed(state.iterations() * phrases.size());
    state.SetLabel("phrases");
}

void Repeat(benchmark::State &state)
{
    runChain(state, repeatPhrases());
}
BENCHMARK(Repeat);

void Until(benchmark::State &state)
{
    runChain(state, untilPhrases());
}
BENCHMARK(Until);

// Calls ExtractAppointmentTime right after beginPhrase and leaves out CheckForRecurring, so the
// figure holds no recurrence work. That is why it has its own loop instead of using runChain.
void DateTime(benchmark::State &state)
{
    FixedClock fixed;
    VoicePhraseParser parser;
    const QStringList &phrases = dateTimePhrases();
    for (auto _ : state) {
        for (const QString &phrase : phrases) {
            parser.beginPhrase(phrase, QStringLiteral("Reminders"));
            parser.ExtractAppointmentTime();
            benchmark::DoNotOptimize(parser.strResult);
        }
    }
    state.SetItemsProcessed(state.iterations() * phrases.size());
    state.SetLabel("phrases");
}
BENCHMARK(DateTime);

// The readers take the word as an argument, so beginPhrase is not called here. getDate is static;
// the other two need a parser object.
void Readers(benchmark::State &state)
{
    FixedClock fixed;
    VoicePhraseParser parser;
    const QStringList words = allWords();
    for (auto _ : state) {
        // Adding up the three results gives the compiler one value to keep. The sum itself means
        // nothing.
        int sum = 0;
        for (const QString &w : words) {
            sum += VoicePhraseParser::getDate(w).size();
            sum += parser.checkMonthWithMonthName(w);
            sum += parser.targetDateInput(w);
        }
        benchmark::DoNotOptimize(sum);
    }
    // An item is one word passed through all three readers, so the rate is words per second, not
    // calls per second.
    state.SetItemsProcessed(state.iterations() * words.size());
    state.SetLabel("words");
}
BENCHMARK(Readers);

void LongPhrase(benchmark::State &state)
{
    FixedClock fixed;
    VoicePhraseParser parser;
    // Built once before the loop, so joining the 10,000 words is not part of the measured time.
    const QString phrase = longPhrase();
    for (auto _ : state) {
        parser.beginPhrase(phrase, QStringLiteral("Appointments"));
        parser.CheckForRecurring();
        benchmark::DoNotOptimize(parser.strResult);
    }
    // Here an iteration is a single phrase, so no list size is multiplied in. The rate is
    // therefore not comparable with that of the short phrases.
    state.SetItemsProcessed(state.iterations());
    // Words are the spaces plus one: 9,999 spaces make 10,000 words. Counting the finished phrase
    // shows its real length in the report if the builder is changed.
    state.counters["words"] = double(phrase.count(QLatin1Char(' ')) + 1);
    state.SetLabel("phrases");
}
BENCHMARK(LongPhrase)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The BENCHMARK lines have already registered everything during static initialisation, before
    // main starts. Initialize then takes the library's own flags, such as a filter, out of the
    // arguments, so it must come before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
