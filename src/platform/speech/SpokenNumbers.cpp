/*
 * Rewrites the English number words of a phrase as digits, and leaves the other words as they are.
 * written() walks the words once: at each position readRun() takes the longest number that the
 * order rules of continues() allow. The words around that run then decide whether it becomes a
 * time, a year, a plain number or stays a word. The lookup is case-sensitive and knows lowercase
 * words only.
 */
#include "speech/SpokenNumbers.h"

#include <QHash>
#include <QStringList>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// None stands both for a word that is no number and for the state before a number's first word.
enum class Kind { None, Zero, Unit, Teen, Tens, Hundred, Thousand };

struct NumberWord
{
    Kind kind = Kind::None;
    int value = 0;
};

// The table is built on the first call. A word it lacks gives a default NumberWord, whose kind is
// None.
NumberWord numberWord(const QString &word)
{
    static const QHash<QString, NumberWord> words = [] {
        QHash<QString, NumberWord> out;
        out.insert(u"zero"_s, { Kind::Zero, 0 });
        const std::array units { "one", "two", "three", "four", "five", "six", "seven", "eight",
            "nine" };
        for (std::size_t i = 0; i < units.size(); ++i)
            out.insert(QString::fromLatin1(units[i]), { Kind::Unit, int(i) + 1 });
        const std::array teens { "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen",
            "sixteen", "seventeen", "eighteen", "nineteen" };
        for (std::size_t i = 0; i < teens.size(); ++i)
            out.insert(QString::fromLatin1(teens[i]), { Kind::Teen, int(i) + 10 });
        const std::array tens { "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty",
            "ninety" };
        for (std::size_t i = 0; i < tens.size(); ++i)
            out.insert(QString::fromLatin1(tens[i]), { Kind::Tens, int(i + 2) * 10 });
        out.insert(u"hundred"_s, { Kind::Hundred, 100 });
        out.insert(u"thousand"_s, { Kind::Thousand, 1000 });
        return out;
    }();
    return words.value(word);
}

// Whether a number word of that kind may follow one of the kind before it
// inside one number.
bool continues(Kind before, Kind next)
{
    // "twenty five" is one number, but "five twenty" and "nineteen eighty" are two each; written()
    // relies on that split to find times and years. A bare "hundred" or "thousand" begins no
    // number.
    switch (next) {
    case Kind::Zero:
        return before == Kind::None;
    case Kind::Unit:
        return before == Kind::None || before == Kind::Tens || before == Kind::Hundred
            || before == Kind::Thousand;
    case Kind::Teen:
    case Kind::Tens:
        return before == Kind::None || before == Kind::Hundred || before == Kind::Thousand;
    case Kind::Hundred:
        return before == Kind::Unit || before == Kind::Teen || before == Kind::Tens;
    case Kind::Thousand:
        return before == Kind::Unit || before == Kind::Teen || before == Kind::Tens
            || before == Kind::Hundred;
    case Kind::None:
        break;
    }
    return false;
}

// The number said from word `at` on; no words when none begins there.
struct Run
{
    qint64 value = 0;
    qsizetype words = 0;
    bool scaled = false; // holds "hundred" or "thousand"
};

// Sums the part below a thousand in `current` and moves it to `thousands` when that word comes.
// "two thousand three hundred five" gives 2000, then 3, 300 and 305: value 2305, five words.
Run readRun(const QStringList &words, qsizetype at)
{
    Run run;
    qint64 thousands = 0;
    qint64 current = 0;
    Kind last = Kind::None;
    bool thousandSaid = false;
    for (qsizetype i = at; i < words.size(); ++i) {
        const NumberWord w = numberWord(words.at(i));
        // continues() sees only the previous kind, so a second "thousand" needs the flag: "two
        // thousand three thousand" stops at 2003.
        if (w.kind == Kind::None || !continues(last, w.kind)
            || (w.kind == Kind::Thousand && thousandSaid))
            break;
        switch (w.kind) {
        case Kind::Hundred:
            current *= 100;
            run.scaled = true;
            break;
        case Kind::Thousand:
            thousands = current * 1000;
            current = 0;
            thousandSaid = true;
            run.scaled = true;
            break;
        default:
            current += w.value;
            break;
        }
        last = w.kind;
        run.words = i - at + 1;
        if (w.kind == Kind::Zero)
            break;
    }
    run.value = thousands + current;
    return run;
}

bool isOneOf(const QString &word, std::initializer_list<QLatin1StringView> list)
{
    for (QLatin1StringView w : list) {
        if (word == w)
            return true;
    }
    return false;
}

// Words after which a number is a time.
bool leadsToTime(const QString &word)
{
    return isOneOf(
        word, { "at"_L1, "by"_L1, "from"_L1, "to"_L1, "till"_L1, "until"_L1, "around"_L1 });
}

bool marksTime(const QString &word)
{
    return isOneOf(word, { "am"_L1, "pm"_L1, "a.m."_L1, "p.m."_L1, "o'clock"_L1 });
}

// Outside the list this gives an empty string, which is no number and no cue word, so callers may
// look before the first word or past the last.
QString wordAt(const QStringList &words, qsizetype at)
{
    return at >= 0 && at < words.size() ? words.at(at) : QString();
}

// The minutes said from word `at` on ("thirty", "forty five", "oh five"):
// their value and word count; no words when none.
Run readMinutes(const QStringList &words, qsizetype at)
{
    if (wordAt(words, at) == "oh"_L1) {
        const NumberWord unit = numberWord(wordAt(words, at + 1));
        if (unit.kind == Kind::Unit)
            return { unit.value, 2, false };
        return {};
    }
    // Minutes below ten need the "oh": "seven five" is not 7:05.
    const Run run = readRun(words, at);
    if (run.words == 0 || run.scaled || run.value < 10 || run.value > 59)
        return {};
    return run;
}

} // namespace

QString SpokenNumbers::written(const QString &words)
{
    const QStringList in = words.split(u' ', Qt::SkipEmptyParts);
    QStringList out;
    // Each branch moves `i` past the words it has used.
    for (qsizetype i = 0; i < in.size();) {
        const Run run = readRun(in, i);
        if (run.words == 0) {
            out << in.at(i);
            ++i;
            continue;
        }
        const QString before = wordAt(in, i - 1);
        const qsizetype next = i + run.words;

        // An hour and its minutes.
        if (!run.scaled && run.value <= 23) {
            const Run minutes = readMinutes(in, next);
            // Two numbers in a row are a time only with a cue on either side: "at seven thirty"
            // and "seven thirty pm" give 7:30, while a bare "seven thirty" becomes "7 30".
            if (minutes.words > 0
                && (leadsToTime(before) || marksTime(wordAt(in, next + minutes.words)))) {
                out << QString::number(run.value) + u':'
                        + QString::number(minutes.value).rightJustified(2, u'0');
                i = next + minutes.words;
                continue;
            }
        }
        // A year in two halves.
        if (run.words == 1 && (run.value == 19 || run.value == 20)) {
            // "nineteen eighty four" reads as 19 and 84, so 19 * 100 + 84 = 1984. Times are tried
            // first, so "at twenty twenty" is 20:20, not 2020.
            const Run rest = readRun(in, next);
            if (rest.words > 0 && !rest.scaled && rest.value >= 10 && rest.value <= 99) {
                out << QString::number(run.value * 100 + rest.value);
                i = next + rest.words;
                continue;
            }
        }
        // A single "one" is often a pronoun, as in "this one", and stays a word unless a neighbour
        // makes it a number: "at one" gives "at 1". "twenty one" is two words and becomes 21.
        const bool loneOne = run.words == 1 && run.value == 1;
        if (loneOne && !leadsToTime(before) && !isOneOf(before, { "every"_L1, "next"_L1 })
            && !marksTime(wordAt(in, next))) {
            out << in.at(i);
        } else {
            out << QString::number(run.value);
        }
        i = next;
    }
    return out.join(u' ');
}
