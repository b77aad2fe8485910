// Concatenations of the answer texts build each text in one allocation.
#define QT_USE_QSTRINGBUILDER

#include "com/utils/VoicePhraseParser.h"

#include "com/model/Class/RecurrenceClass.h"
#include "com/utils/DateClass.h"
#include "com/utils/DateUtils.h"
#include "platform/clock/Clock.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>

namespace {

// Upper end of the dates made here. It doubles as the mark of a result that ran past the calendar:
// lastDayOf and the month forms compare with it before they use the year and month.
const QDate kLastDate(9999, 12, 31);
const QDate kFirstDate(1, 1, 1);

// Day counts past this leave the year 9999 from any date we make.
constexpr qint64 kDayCap = 4'000'000;

// An invalid date is read as one that ran too far and becomes kLastDate, so callers get something
// they can print and compare. The lower end is makeDate's own business.
QDate capped(const QDate &date)
{
    if (!date.isValid())
        return kLastDate;
    return date > kLastDate ? kLastDate : date;
}

// Year, month (1-based, may run past 12) and day, carried as the calendar
// does: day 31 of June is 1 July.
QDate makeDate(qint64 year, qint64 month, qint64 day)
{
    // Months are counted from 0 for the carry, rounding down for negative ones. Month 14 gives 13,
    // so one year more and February; month 0 gives -1, so December of the year before.
    const qint64 m0 = month - 1;
    year += m0 >= 0 ? m0 / 12 : (m0 - 11) / 12;
    const int m = int(((m0 % 12) + 12) % 12) + 1;
    if (year > 9999)
        return kLastDate;
    if (year < 1)
        return kFirstDate;
    // Tested before the date arithmetic, so a huge spoken count ends at the edge of the calendar
    // and never reaches addDays.
    if (day > kDayCap)
        return kLastDate;
    if (day < -kDayCap)
        return kFirstDate;
    // The day is an offset from the 1st, which gives the carry in both directions: day 31 of June
    // lands on 1 July, and day 0 is the last day of the month before.
    const QDate d = QDate(int(year), m, 1).addDays(day - 1);
    if (!d.isValid())
        return day > 0 ? kLastDate : kFirstDate;
    return capped(d);
}

QDate addDays(const QDate &date, qint64 days)
{
    if (days > kDayCap)
        return kLastDate;
    return capped(date.addDays(days));
}

// Keeps the day number and lets makeDate carry it, where QDate::addMonths would cut it to the
// month's length: 31 January plus one month is 3 March in a common year.
QDate addMonths(const QDate &date, qint64 months)
{
    if (months > 12 * 10'000)
        return kLastDate;
    return makeDate(date.year(), date.month() + months, date.day());
}

// 29 February plus one year becomes 1 March by the same carry.
QDate addYears(const QDate &date, qint64 years)
{
    if (years > 10'000)
        return kLastDate;
    return makeDate(date.year() + years, date.month(), date.day());
}

// The month may run past 12, as makeDate allows. A first day that was capped has no month end to
// look up, so the cap is handed on.
QDate lastDayOf(qint64 year, qint64 month)
{
    const QDate first = makeDate(year, month, 1);
    if (first == kLastDate)
        return kLastDate;
    return QDate(first.year(), first.month(), first.daysInMonth());
}

int weekDayOf(const QDate &date)
{
    return DateClass::weekDayIndex(date);
}

// On a Saturday this is today itself; on a Wednesday (3) it is three days on.
QDate comingSaturday(const QDate &today)
{
    return addDays(today, 6 - weekDayOf(today));
}

// ASCII digits only, unlike QChar::isDigit. digitsValue subtracts '0' from whatever passed here,
// so digits of other scripts must not get through.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// `from` must not be negative; one at or past the end gives -1.
qsizetype scan(QStringView hay, char16_t c, qsizetype from)
{
    const char16_t *p = hay.utf16();
    for (qsizetype i = from; i < hay.size(); ++i) {
        if (p[i] == c)
            return i;
    }
    return -1;
}

// Plain substring search for the short needles of the phrase rules. Most
// needles are framed by blanks, so the scan looks for the first character
// that is not one and checks the whole needle around it.
template <typename Needle> qsizetype find(QStringView hay, Needle needle, qsizetype from = 0)
{
    const qsizetype n = needle.size();
    if (n == 0)
        return from <= hay.size() ? from : -1;
    qsizetype k = 0;
    while (k + 1 < n && needle[k] == QLatin1Char(' '))
        ++k;
    const char16_t anchor = QChar(needle[k]).unicode();
    // Last place where the whole needle still fits; negative for a needle longer than the text,
    // which the test in the loop then catches.
    const qsizetype last = hay.size() - n;
    for (qsizetype p = scan(hay, anchor, from + k); p >= 0; p = scan(hay, anchor, p + 1)) {
        const qsizetype at = p - k;
        // Candidates move to the right, so the first one without room for the needle ends the
        // search.
        if (at > last)
            return -1;
        qsizetype i = 0;
        while (i < n && hay[at + i] == QChar(needle[i]))
            ++i;
        if (i == n)
            return at;
    }
    return -1;
}

// w at a word start `at` of text, followed by a blank or the end.
bool wordsAt(QStringView text, qsizetype at, QLatin1StringView w)
{
    // w must not be empty, as its first letter is read. The length test comes first and keeps the
    // reads of text inside its bounds.
    const qsizetype n = w.size();
    if (at + n > text.size() || text[at] != QLatin1Char(w[0]))
        return false;
    for (qsizetype i = 1; i < n; ++i) {
        if (text[at + i] != QLatin1Char(w[i]))
            return false;
    }
    return at + n == text.size() || text[at + n] == QLatin1Char(' ');
}

// The first of the table's entries before `best` that the text holds at the
// word [at, end): the word itself, or words from it on for an entry of more
// than one; `best` when none.
template <typename Table>
qsizetype firstEntryAt(
    QStringView text, qsizetype at, qsizetype end, const Table &table, qsizetype best)
{
    // `best` is both the limit and the answer for no match. Callers start with the table's size
    // and pass the result back in for the next word, so the order of the table wins over the order
    // of the text: "mar" said before "january" still gives "january".
    const qsizetype len = end - at;
    if (len == 0)
        return best;
    const char16_t first = text[at].unicode();
    for (qsizetype i = 0; i < best; ++i) {
        const QLatin1StringView w = table[i].word;
        // An entry shorter than the spoken word cannot equal it, and the first letter rules out
        // nearly everything else before any comparison.
        if (char16_t(uchar(w.data()[0])) != first || w.size() < len)
            continue;
        // A longer entry may span words: at "labor" the entry "labor day" matches when "day"
        // follows and ends there.
        if (w.size() == len ? QStringView(text).sliced(at, len) == w : wordsAt(text, at, w))
            return i;
    }
    return best;
}

bool holds(QStringView hay, QLatin1StringView needle)
{
    return find(hay, needle) >= 0;
}

bool allDigits(const QString &w)
{
    if (w.isEmpty())
        return false;
    for (QChar c : w) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

// Digits read without overflow; a count past int is int's largest.
int digitsValue(QStringView digits)
{
    // Wider than the result on purpose: v is checked after every digit, so it leaves the loop long
    // before it could overflow, whatever the length of the run.
    qint64 v = 0;
    for (QChar c : digits) {
        v = v * 10 + (c.unicode() - '0');
        if (v > INT_MAX)
            return INT_MAX;
    }
    return int(v);
}

// Starts with a digit or holds two digits in a row.
bool digitTest(const QString &w)
{
    if (w.isEmpty())
        return false;
    if (isDigit(w.front()))
        return true;
    // "x12" passes by this test and "x1" does not; "5th" has passed already by its first
    // character.
    for (qsizetype i = 1; i < w.size(); ++i) {
        if (isDigit(w[i]) && isDigit(w[i - 1]))
            return true;
    }
    return false;
}

// The word as a pattern anchored with "$" sees it: one final line feed is
// no part of it.
QStringView anchored(QStringView w)
{
    return w.endsWith(QLatin1Char('\n')) ? w.chopped(1) : w;
}

qsizetype digitRun(QStringView w, qsizetype from)
{
    qsizetype i = from;
    while (i < w.size() && isDigit(w[i]))
        ++i;
    return i - from;
}

// One or two digits and nothing else.
bool shortDigits(QStringView part)
{
    return (part.size() == 1 || part.size() == 2) && digitRun(part, 0) == part.size();
}

// A plain number (digits, then "." and digits) cut to a whole one; any other
// word is 0.
int valueOf(QStringView word)
{
    // "12.7" gives 12, while "5:30" and "7th" give 0 because something other than a fraction
    // follows. A 0 can therefore mean the number 0 or no number; isPlainNumber tells them apart.
    const QStringView w = anchored(word);
    const qsizetype n = digitRun(w, 0);
    if (n == 0)
        return 0;
    if (n < w.size() && (w[n] != QLatin1Char('.') || n + 1 + digitRun(w, n + 1) != w.size()))
        return 0;
    return digitsValue(w.first(n));
}

// The first run of four or more digits, or -1.
int fourDigits(QStringView w)
{
    for (qsizetype i = 0; i < w.size();) {
        const qsizetype n = digitRun(w, i);
        if (n >= 4)
            return digitsValue(w.sliced(i, n));
        // The character behind a run is known to be no digit, so it is skipped along with it.
        i += n + 1;
    }
    return -1;
}

// A leading run of four or more digits, or -1.
int leadingFourDigits(QStringView w)
{
    const qsizetype n = digitRun(w, 0);
    return n >= 4 ? digitsValue(w.first(n)) : -1;
}

// The position is the value: entry 0 is day 1 and so on up to "twentieth". "thirtieth" sits at
// index 20 and has its own case in namedOrdinal, so an entry added in between would shift the
// numbers.
constexpr const char *kOrdinals[] = {
    "first",
    "second",
    "third",
    "fourth",
    "fifth",
    "sixth",
    "seventh",
    "eighth",
    "ninth",
    "tenth",
    "eleventh",
    "twelfth",
    "thirteenth",
    "fourteenth",
    "fifteenth",
    "sixteenth",
    "seventeenth",
    "eighteenth",
    "nineteenth",
    "twentieth",
    "thirtieth",
};

// The day an ordinal word names, or 0.
int namedOrdinal(const QString &w)
{
    // Every ordinal word starts with a letter from 'e' to 't'.
    if (w.size() < 5 || w.front() < QLatin1Char('e') || w.front() > QLatin1Char('t'))
        return 0;
    for (int i = 0; i < int(std::size(kOrdinals)); ++i) {
        if (w == QLatin1String(kOrdinals[i]))
            return i < 20 ? i + 1 : 30;
    }
    return 0;
}

// "1st" to "31st" with the suffix its number takes (a final line feed
// allowed): the length of the number, else 0.
qsizetype ordinalDigits(QStringView word)
{
    const QStringView w = anchored(word);
    const qsizetype k = digitRun(w, 0);
    // One or two digits, exactly two letters behind them and no leading zero: "5th" and "21st"
    // pass, "05th" does not.
    if ((k != 1 && k != 2) || w.size() != k + 2 || w[0] == QLatin1Char('0'))
        return 0;
    const int n = digitsValue(w.first(k));
    if (n > 31)
        return 0;
    // The last digit picks the suffix except for 11 to 13, which take "th": "21st" and "22nd", but
    // "11th" and "12th".
    const int last = n % 10;
    const bool teen = n >= 11 && n <= 13;
    const char *want = "th";
    if (!teen && last == 1)
        want = "st";
    else if (!teen && last == 2)
        want = "nd";
    else if (!teen && last == 3)
        want = "rd";
    return w.sliced(k) == QLatin1StringView(want) ? k : 0;
}

// VoicePhraseParser::getDate(w).toInt(), without the text.
// Digits, then "." and digits (a final line feed allowed).
bool isPlainNumber(QStringView word)
{
    // Needed beside valueOf, which answers 0 both for "0" and for a word that is no number.
    const QStringView w = anchored(word);
    const qsizetype n = digitRun(w, 0);
    return n > 0
        && (n == w.size() || (w[n] == QLatin1Char('.') && n + 1 + digitRun(w, n + 1) == w.size()));
}

bool hasLetter(const QString &w)
{
    for (QChar c : w) {
        // What came before this character held no ASCII letter, so the pattern's answer for the
        // whole word is the final one.
        if (c.unicode() >= 0x80) {
            // Beyond ASCII the pattern's own letter classes decide.
            static const QRegularExpression letter(QStringLiteral("\\p{L}"));
            return w.contains(letter);
        }
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return true;
    }
    return false;
}

// An hour of 0-23 (one digit or two), then ":" and minutes 00-59 or
// nothing (a final line feed allowed).
bool isHourForm(QStringView word)
{
    const QStringView w = anchored(word);
    const qsizetype colon = w.indexOf(QLatin1Char(':'));
    const QStringView hour = colon < 0 ? w : w.first(colon);
    if (!shortDigits(hour))
        return false;
    // A leading 0 or 1 takes any second digit, a leading 2 only 0 to 3: "19" and "23" pass, "24"
    // does not.
    if (hour.size() == 2 && hour[0] > QLatin1Char('1')
        && (hour[0] != QLatin1Char('2') || hour[1] > QLatin1Char('3')))
        return false;
    if (colon < 0)
        return true;
    const QStringView minutes = w.sliced(colon + 1);
    return minutes.size() == 2 && minutes[0] >= QLatin1Char('0') && minutes[0] <= QLatin1Char('5')
        && isDigit(minutes[1]);
}

// The day of month a word names, or 0. Words come first, then "21st", then bare digits. Two bare
// digits may say up to 99; makeDate carries what the month cannot hold, so "31" in June becomes 1
// July.
int dayOf(const QString &w)
{
    const int named = namedOrdinal(w);
    if (named > 0)
        return named;
    const qsizetype k = ordinalDigits(w);
    if (k > 0)
        return digitsValue(QStringView(w).first(k));
    if (w.size() <= 2 && allDigits(w))
        return digitsValue(w);
    return 0;
}

// Whether any of the filler rewrites of SplitData finds its text: a word
// framed by blanks that one of them drops or turns into "till", or two
// blanks in a row. Without one, none of the rewrites changes anything.
bool mayRewrite(QStringView t)
{
    // Looks at words with a blank on both sides, because the rewrites need both. A last word
    // without a blank behind it cannot be rewritten and ends the scan.
    qsizetype at = scan(t, u' ', 0);
    while (at >= 0) {
        const qsizetype end = scan(t, u' ', at + 1);
        if (end < 0)
            return false;
        const QStringView w = t.sliced(at + 1, end - at - 1);
        if (w.isEmpty() || w == QLatin1String("a") || w == QLatin1String("of")
            || w == QLatin1String("on") || w == QLatin1String("the") || w == QLatin1String("upto")
            || w == QLatin1String("until"))
            return true;
        // wordsAt accepts "to" at the very end of the text as well; the second test asks for the
        // blank that " up to " needs there.
        if (w == QLatin1String("up") && wordsAt(t, end + 1, QLatin1String("to"))
            && end + 3 < t.size())
            return true;
        // The closing blank of one word is the opening blank of the next.
        at = end;
    }
    return false;
}

// text.toLower(), shared rather than copied when it is lower case already.
QString lowered(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80 || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return text.toLower();
    }
    return text;
}

bool isMeridiemAt(const QString &s, qsizetype i)
{
    // The blank behind is part of the test, so "5pm" at the bare end of a text is missed.
    // SplitData frames its text first and so supplies that blank.
    return i + 2 < s.size() && (s[i] == QLatin1Char('a') || s[i] == QLatin1Char('p'))
        && s[i + 1] == QLatin1Char('m') && s[i + 2] == QLatin1Char(' ');
}

// "5pm " -> "5 pm ": a digit, "am" or "pm", then a blank, every one.
void splitGluedMeridiem(QString &s)
{
    // Finds the first glued pair without building anything; a phrase that has none returns
    // unchanged and unallocated.
    qsizetype i = 0;
    while (i + 3 < s.size() && !(isDigit(s[i]) && isMeridiemAt(s, i + 1)))
        ++i;
    if (i + 3 >= s.size())
        return;
    QString out;
    out.reserve(s.size() + 4);
    qsizetype copied = 0;
    // Text is copied in runs up to each glued digit. For " 5pm " the run " 5" goes out, then a
    // blank, and "pm " follows as the rest; the skip of two with the loop's own step moves past
    // "pm".
    for (; i + 3 < s.size(); ++i) {
        if (isDigit(s[i]) && isMeridiemAt(s, i + 1)) {
            out.append(QStringView(s).sliced(copied, i + 1 - copied));
            out.append(QLatin1Char(' '));
            copied = i + 1;
            i += 2;
        }
    }
    out.append(QStringView(s).sliced(copied));
    s = out;
}

// Adds the blanks without trimming, unlike SpokenText::framed, so a text that already starts with
// a blank then starts with two.
QString framed(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char(' '));
    out.append(text);
    out.append(QLatin1Char(' '));
    return out;
}

// Where framed(w) starts in framed(text), which is where w starts in text,
// found without building either; -1 when it is not there. w is not empty.
template <typename Word> qsizetype indexFramedIn(QStringView text, Word w)
{
    const qsizetype n = w.size();
    // A hit inside a longer word is passed over one character at a time until one has a blank or
    // an end of the text on each side.
    for (qsizetype at = find(text, w); at >= 0; at = find(text, w, at + 1)) {
        if ((at == 0 || text[at - 1] == QLatin1Char(' '))
            && (at + n == text.size() || text[at + n] == QLatin1Char(' ')))
            return at;
    }
    return -1;
}

// A table word with its length worked out when compiling.
struct Word
{
    // Keeps a view of the text, not a copy, so it is meant for literals, which live as long as the
    // program.
    constexpr Word(const char *text)
        : view(text)
    {
    }
    constexpr operator QLatin1StringView() const { return view; }
    QLatin1StringView view;
};

struct EveryDay
{
    Word word;
    int day;
};

// The weekday words of the repeat forms.
constexpr EveryDay kEveryDays[] = {
    { "sunday", 0 },
    { "sun", 0 },
    { "monday", 1 },
    { "mon", 1 },
    { "tuesday", 2 },
    { "tues", 2 },
    { "tue", 2 },
    { "wednesday", 3 },
    { "wed", 3 },
    { "thursday", 4 },
    { "thur", 4 },
    { "thurs", 4 },
    { "friday", 5 },
    { "fri", 5 },
    { "saturday", 6 },
    { "sat", 6 },
    { "weekend", 6 },
};

// Day number of a repeat word, Sunday being 0, or -1. "weekend" counts as Saturday, so "every
// weekend" repeats on day 6.
int everyWeekDay(const QString &w)
{
    for (const EveryDay &d : kEveryDays) {
        if (w == QLatin1String(d.word))
            return d.day;
    }
    return -1;
}

// A month as found in the whole phrase, counted from 1. WordMonth below counts from 0, so results
// of the two tables must not be mixed.
struct MonthWord
{
    Word word;
    int month; // 1-12, 0 for the coming Saturday's
    // The name checkMonth stores and cuts from the title. For "christmas" that is "december", so
    // the word "christmas" itself stays in the title, and ExtractAppointmentTime finds no month
    // word beside which to look for a day.
    const char *kept; // nullptr: the word found
};

// The order decides which month wins when a phrase holds more than one, see firstEntryAt; plain
// month names stand before the holidays and seasons.
constexpr MonthWord kPhraseMonths[] = {
    { "january", 1, nullptr },
    { "jan", 1, nullptr },
    { "february", 2, nullptr },
    { "feb", 2, nullptr },
    { "march", 3, nullptr },
    { "mar", 3, nullptr },
    { "april", 4, nullptr },
    { "apr", 4, nullptr },
    { "may", 5, nullptr },
    { "june", 6, nullptr },
    { "jun", 6, nullptr },
    { "july", 7, nullptr },
    { "jul", 7, nullptr },
    { "august", 8, nullptr },
    { "aug", 8, nullptr },
    { "september", 9, nullptr },
    { "sep", 9, nullptr },
    { "sept", 9, nullptr },
    { "october", 10, nullptr },
    { "oct", 10, nullptr },
    { "november", 11, nullptr },
    { "nov", 11, nullptr },
    { "december", 12, nullptr },
    { "dec", 12, nullptr },
    { "christmas", 12, "december" },
    { "independence", 7, "july" },
    { "thanks giving", 11, "november" },
    { "thanksgiving", 11, "november" },
    { "labor day", 9, "september" },
    { "summer", 6, "june" },
    { "winter", 12, "december" },
    { "rainy", 9, "september" },
    { "weekend", 0, nullptr },
};

struct WordMonth
{
    Word word;
    int month; // 0-11
    // What checkMonthWithMonthName writes into impDt for this word; kKeep leaves impDt as it was.
    int holiday;
};

// Must stay different from every real value in the holiday column below.
constexpr int kKeep = 1000;

constexpr WordMonth kWordMonths[] = {
    { "january", 0, kKeep },
    { "jan", 0, kKeep },
    { "february", 1, kKeep },
    { "feb", 1, kKeep },
    { "march", 2, kKeep },
    { "mar", 2, kKeep },
    { "april", 3, kKeep },
    { "apr", 3, kKeep },
    { "may", 4, kKeep },
    { "june", 5, kKeep },
    { "jun", 5, kKeep },
    { "july", 6, kKeep },
    { "jul", 6, kKeep },
    { "august", 7, kKeep },
    { "aug", 7, kKeep },
    { "september", 8, kKeep },
    { "sep", 8, kKeep },
    { "sept", 8, kKeep },
    { "october", 9, kKeep },
    { "oct", 9, kKeep },
    { "november", 10, kKeep },
    { "nov", 10, kKeep },
    { "december", 11, kKeep },
    { "dec", 11, kKeep },
    { "christmas", 11, 25 },
    { "independence", 6, 4 },
    { "thanksgiving", 10, -1 },
    { "labor", 8, -2 },
    { "summer", 5, kKeep },
    { "winter", 11, kKeep },
    { "rainy", 8, kKeep },
};

struct PhraseDay
{
    Word word;
    int day;
};

// Read against the whole phrase by targetDate, which is why plurals are listed here.
constexpr PhraseDay kPhraseDays[] = {
    { "sunday", 0 },
    { "sun", 0 },
    { "sundays", 0 },
    { "monday", 1 },
    { "mon", 1 },
    { "mondays", 1 },
    { "tuesday", 2 },
    { "tue", 2 },
    { "tuesdays", 2 },
    { "wednesday", 3 },
    { "wed", 3 },
    { "wednesdays", 3 },
    { "thursday", 4 },
    { "thu", 4 },
    { "thur", 4 },
    { "thursdays", 4 },
    { "friday", 5 },
    { "fri", 5 },
    { "fridays", 5 },
    { "saturday", 6 },
    { "sat", 6 },
    { "saturdays", 6 },
};

// Read against a single word by targetDateInput. "fridays" is not in it, so untilPhrase treats
// that word in its last branch.
constexpr PhraseDay kWordDays[] = {
    { "sunday", 0 },
    { "sun", 0 },
    { "monday", 1 },
    { "mon", 1 },
    { "tuesday", 2 },
    { "tue", 2 },
    { "tues", 2 },
    { "wednesday", 3 },
    { "wed", 3 },
    { "thursday", 4 },
    { "thu", 4 },
    { "thur", 4 },
    { "friday", 5 },
    { "fri", 5 },
    { "saturday", 6 },
    { "sat", 6 },
};

// The named-day words of the date parser, "thu" not among them.
constexpr const char *kNamedDays[] = {
    "monday",
    "tuesday",
    "wednesday",
    "thursday",
    "friday",
    "saturday",
    "sunday",
    "mon",
    "tue",
    "tues",
    "wed",
    "thur",
    "thurs",
    "fri",
    "sat",
    "sun",
    "today",
    "tomorrow",
};

// Year of month m (1-12) named without a year.
int strictYear(int m, const QDate &today)
{
    // The current month counts as passed: in June, "june" means next year's. Used where the phrase
    // says "next" or names the beginning of a month.
    return m > today.month() ? today.year() : today.year() + 1;
}

int lenientYear(int m, const QDate &today)
{
    // The current month still counts as this year's: in June, "june" is this June. Used for the
    // middle and the end of a month.
    return m >= today.month() ? today.year() : today.year() + 1;
}

int middleDay(int year, int month)
{
    // The month comes in counted from 1 while getNumberOfDays counts from 0. Whole division gives
    // 15 for 30 and 31 days and 14 for February.
    return VoicePhraseParser::getNumberOfDays(year, month - 1) / 2;
}

QDate lastSaturdayOf(int year, int month)
{
    QDate d = lastDayOf(year, month);
    // Days since the last Saturday: 0 on a Saturday (6), 1 on a Sunday (0), 6 on a Friday (5).
    return addDays(d, -((weekDayOf(d) + 1) % 7));
}

// Day of month of the nth weekday w (0-6) of a month, from its 1st.
qint64 nthWeekDay(int year, int month, int w, qint64 n)
{
    const QDate first = makeDate(year, month, 1);
    // With the 1st on a Saturday (6), the fourth Thursday (4) is 1 + 5 + 21 = 27. A large n runs
    // past the month's end, and makeDate carries the result.
    return 1 + (w - weekDayOf(first) + 7) % 7 + 7 * (n - 1);
}

struct Clock24
{
    bool valid = false;
    int hour = 0;
    int minute = 0;
};

// A start text read as hour and minutes (h, h:mm or h:mm:ss, one or two
// digits each); an hour past 23, minutes or seconds past 59 are no time of
// day.
Clock24 readClock(QStringView text)
{
    const QStringView t = anchored(text);
    QStringView parts[3];
    qsizetype count = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype colon = t.indexOf(QLatin1Char(':'), from);
        const QStringView part = t.sliced(from, (colon < 0 ? t.size() : colon) - from);
        // A fourth part is refused before it could be stored past the array. An empty part, as in
        // "5:" or ":30", fails shortDigits.
        if (count == 3 || !shortDigits(part))
            return {};
        parts[count++] = part;
        if (colon < 0)
            break;
        from = colon + 1;
    }
    Clock24 c;
    c.hour = digitsValue(parts[0]);
    c.minute = count > 1 ? digitsValue(parts[1]) : 0;
    // Hour and minute are filled in even when the text is refused, so callers must look at `valid`
    // first.
    c.valid = c.hour <= 23 && c.minute <= 59 && (count < 3 || digitsValue(parts[2]) <= 59);
    return c;
}

// Writes v in decimal at p (at most 11 characters) and returns the end.
char *putNumber(char *p, int v)
{
    // The sign is taken off in unsigned arithmetic, as negating the smallest int would overflow.
    unsigned u = unsigned(v);
    if (v < 0) {
        *p++ = '-';
        u = 0u - u;
    }
    // Ten places hold any 32-bit number. The digits come out last one first and are written back
    // in reverse.
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

void appendNumber(QString &out, qint64 v)
{
    char buf[24];
    // to_chars writes no terminating null, so the length comes from the returned end. 24 places
    // are enough for any 64-bit number with its sign.
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(QLatin1StringView(buf, res.ptr - buf));
}

QString twelveHourText(int hour, int minute)
{
    // 0 and 12 both read as 12, and 13:05 becomes "1:05:00". The text does not say am or pm; the
    // caller keeps that in ttStart or ttEnd.
    int h = hour % 12;
    if (h == 0)
        h = 12;
    QString out;
    out.reserve(8);
    appendNumber(out, h);
    out.append(QLatin1Char(':'));
    if (minute >= 0 && minute < 10)
        out.append(QLatin1Char('0'));
    appendNumber(out, minute);
    out.append(QLatin1String(":00"));
    return out;
}

// The hour number of a start text: the number before any ":".
int hourNumber(QStringView text)
{
    // "5:30" gives 5. An empty text and one that is no number give 0, so the answer alone does not
    // show that a time was spoken.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return valueOf(colon < 0 ? text : text.first(colon));
}

int minuteNumber(QStringView text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return 0;
    const QStringView rest = text.sliced(colon + 1);
    const qsizetype next = rest.indexOf(QLatin1Char(':'));
    return valueOf(next < 0 ? rest : rest.first(next));
}

// "today", "tomorrow" or the month's name, day and year, as
// DateUtils::GetFullDate reads an M/D/YYYY text, with today given.
QString fullDate(const QString &monthDayYear, const QDate &today)
{
    const qsizetype s1 = monthDayYear.indexOf(QLatin1Char('/'));
    const qsizetype s2 = s1 < 0 ? -1 : monthDayYear.indexOf(QLatin1Char('/'), s1 + 1);
    // Exactly two slashes, or the answer is empty; fullWithTail uses that empty answer as its
    // test.
    if (s2 < 0 || monthDayYear.indexOf(QLatin1Char('/'), s2 + 1) >= 0)
        return {};
    const QStringView text(monthDayYear);
    const QStringView parts[3]
        = { text.first(s1), text.sliced(s1 + 1, s2 - s1 - 1), text.sliced(s2 + 1) };
    int values[3];
    for (int i = 0; i < 3; ++i) {
        // Nine digits at most, so digitsValue below cannot reach its cap.
        const qsizetype n = parts[i].size();
        // Anything but a few plain digits is read the long way.
        if (n == 0 || n > 9 || digitRun(parts[i], 0) != n)
            return DateUtils::GetFullDate(monthDayYear);
        values[i] = digitsValue(parts[i]);
    }
    const int month = values[0];
    if (month < 1 || month > 12)
        return {};
    // The day numbers are compared inside one month, so on 30 June the date 7/1 is written out in
    // full.
    if (month == today.month() && values[2] == today.year()) {
        if (values[1] == today.day())
            return QStringLiteral("today");
        if (values[1] == today.day() + 1)
            return QStringLiteral("tomorrow");
    }
    // GetFullMonthName counts months from 0. Day and year are copied as they stand in the text,
    // not made from the numbers.
    QString out = DateClass::GetFullMonthName(month - 1);
    out.reserve(out.size() + text.size());
    out.append(QLatin1Char(' '));
    out.append(parts[1]);
    out.append(QLatin1Char(' '));
    out.append(parts[2]);
    return out;
}

// DateUtils::GetDisplayTime for a time without "am" or "pm": up to its
// second colon.
QString displayTime(const QString &time)
{
    if (holds(time, QLatin1String("am")) || holds(time, QLatin1String("pm")))
        return DateUtils::GetDisplayTime(time);
    // "5:30:00" is shown as "5:30"; a time with fewer than two colons is shown as it is.
    const qsizetype first = scan(time, u':', 0);
    const qsizetype second = first < 0 ? -1 : scan(time, u':', first + 1);
    return second < 0 ? time : time.first(second);
}

// fullDate(dateText(date), today), without the text in between.
QString fullDateOf(const QDate &date, const QDate &today)
{
    if (!date.isValid())
        return {};
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    // These rules must stay the same as in fullDate, since one answer sentence can hold a date
    // from each.
    if (month == today.month() && year == today.year()) {
        if (day == today.day())
            return QStringLiteral("today");
        if (day == today.day() + 1)
            return QStringLiteral("tomorrow");
    }
    QString out = DateClass::GetFullMonthName(month - 1);
    out.reserve(out.size() + 12);
    out.append(QLatin1Char(' '));
    appendNumber(out, day);
    out.append(QLatin1Char(' '));
    appendNumber(out, year);
    return out;
}

// The full date of a start text with its time behind the year; the time
// keeps it from reading "today" or "tomorrow".
QString fullWithTail(const QString &text, const QDate &today)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString date = blank < 0 ? text : text.first(blank);
    const QString tail = text.mid(date.size());
    const QStringList parts = date.split(QLatin1Char('/'));
    // fullDate is asked here just to learn whether the date can be read, before the month number
    // is used to pick a name.
    if (parts.size() != 3 || fullDate(date, today).isEmpty())
        return {};
    return DateClass::GetFullMonthName(parts[0].toInt() - 1) + QLatin1Char(' ') + parts[1]
        + QLatin1Char(' ') + parts[2] + tail;
}

} // namespace

QString VoicePhraseParser::dateText(const QDate &date)
{
    int year = 0;
    int month = 0;
    int day = 0;
    // An invalid date leaves the zeros in place and gives "0/0/0".
    if (date.isValid())
        date.getDate(&year, &month, &day);
    // Three numbers of at most 11 characters and two slashes make 35, so the buffer cannot run
    // over.
    char buf[40];
    char *p = putNumber(buf, month);
    *p++ = '/';
    p = putNumber(p, day);
    *p++ = '/';
    p = putNumber(p, year);
    return QString::fromLatin1(buf, p - buf);
}

int VoicePhraseParser::getNumberOfDays(int year, int month)
{
    // The day before the 1st of the following month.
    if (month == 11)
        return 31;
    // `month` counts from 0, so the following month is month + 2 in makeDate's count: February (1)
    // asks for 1 March. December has to be answered above, because in the year 9999 the next 1st
    // would be capped and give 30.
    const QDate next = makeDate(year, month + 2, 1);
    return next.addDays(-1).day();
}

// Holds the phrase's "now" for one run of the chain; the outermost entry
// takes it from clearEverything, or from Clock when that was not called.
class VoicePhraseParser::PhraseClock
{
public:
    // Runs can nest, as CheckForRecurring calls ExtractAppointmentTime. The inner entry finds
    // m_inRun set and leaves the time alone, so both work with the same "now" even when a minute
    // or midnight passes in between.
    explicit PhraseClock(VoicePhraseParser &parser)
        : m_parser(parser)
        , m_outer(!parser.m_inRun)
    {
        if (!m_outer)
            return;
        if (!parser.m_nowFresh) {
            parser.m_now = Clock::now();
            parser.m_today = parser.m_now.date();
        }
        // The time taken by clearEverything serves one run. A second run on the same parser
        // without a new clear reads the clock again.
        parser.m_nowFresh = false;
        parser.m_inRun = true;
    }
    ~PhraseClock()
    {
        // An inner entry must not end the run, or the rest of the outer one would read the clock
        // anew.
        if (m_outer)
            m_parser.m_inRun = false;
    }
    // A copy would end the run a second time when it is destroyed.
    PhraseClock(const PhraseClock &) = delete;
    PhraseClock &operator=(const PhraseClock &) = delete;

private:
    VoicePhraseParser &m_parser;
    bool m_outer;
};

QDateTime VoicePhraseParser::phraseNow() const
{
    // Readers called on their own, outside a run, get the present time.
    return m_inRun ? m_now : Clock::now();
}

QDate VoicePhraseParser::phraseToday() const
{
    return m_inRun ? m_today : Clock::now().date();
}

void VoicePhraseParser::clearEverything()
{
    *this = VoicePhraseParser();
    // Comes after the reset, which would wipe it. The same holds for the times below; they share
    // one reading of the clock, so that todayDate, rsrvDt and the phrase's "now" agree.
    setOption(0);
    todayDate = Clock::now();
    rsrvDt = todayDate;
    m_now = todayDate;
    m_today = todayDate.date();
    m_nowFresh = true;
    currentWeekDay = weekDayOf(m_today);
}

void VoicePhraseParser::beginPhrase(const QString &text, const QString &kind)
{
    // First, because it also empties eventType.
    clearEverything();
    eventType = kind;
    SplitData(text + QLatin1Char(' '));
}

// Fills three views of the phrase. strInput keeps the filler words, framed by blanks, for tests on
// the whole phrase; strTempInput is the title, without fillers, from which understood words are
// cut; Dcln holds the title's words by position. Every call replaces all three.
QStringList VoicePhraseParser::SplitData(const QString &text)
{
    QString s = QLatin1Char(' ') % lowered(text) % QLatin1Char(' ');
    bool hasDigit = false;
    for (QChar c : s) {
        if (isDigit(c)) {
            hasDigit = true;
            break;
        }
    }
    // "5.30" becomes "5:30". With a digit anywhere in the phrase each dot is changed, so the time
    // readers have to know just the colon.
    if (hasDigit && s.contains(QLatin1Char('.')))
        s.replace(QLatin1Char('.'), QLatin1Char(':'));
    if (hasDigit)
        splitGluedMeridiem(s);
    strInput = s;

    // A separate text from here on; strInput above must keep "on", "the" and the rest.
    QString t = s;
    // Only texts that hold one of the words go through the rewrites.
    const auto swap = [&t](QLatin1StringView from, QLatin1StringView to) {
        if (find(t, from) >= 0)
            t.replace(from, to);
    };
    if (mayRewrite(t)) {
        // Each rewrite leaves a blank, so the next filler is still framed: " on the " turns into "
        // the " and then into a single blank.
        swap(QLatin1String(" a "), QLatin1String(" "));
        swap(QLatin1String(" of "), QLatin1String(" "));
        swap(QLatin1String(" on "), QLatin1String(" "));
        swap(QLatin1String(" the "), QLatin1String(" "));
        // One pass only: three blanks in a row become two. Dcln can then hold an empty word, which
        // the word tests accept.
        swap(QLatin1String("  "), QLatin1String(" "));
        // Brings the other ways of saying it to "till", the one word CheckForRecurring and
        // untilPhrase look for.
        swap(QLatin1String(" up to "), QLatin1String(" till "));
        swap(QLatin1String(" upto "), QLatin1String(" till "));
        swap(QLatin1String(" until "), QLatin1String(" till "));
    }
    strTempInput = t.trimmed();
    // An empty title still gives a list with one empty word.
    Dcln = strTempInput.split(QLatin1Char(' '));
    return Dcln;
}

QString VoicePhraseParser::word(qsizetype index) const
{
    // Positions before the first word or past the last give an empty text, so the phrase forms can
    // look several words ahead, or one back, without testing the bounds.
    return index >= 0 && index < Dcln.size() ? Dcln[index] : QString();
}

// Cuts a whole word from the title and leaves Dcln alone, so positions in the word list stay right
// while a form is being read. The blanks on both sides stay as well.
void VoicePhraseParser::takeOut(const QString &w)
{
    if (w.isEmpty())
        return;
    const qsizetype at = indexFramedIn(strTempInput, QStringView(w));
    if (at >= 0)
        strTempInput.replace(at, w.size(), QLatin1String(" "));
}

// Unlike takeOut this matches plain text anywhere, so it can cut pieces such as "12 noon" that
// span words. The first occurrence goes and the rest stay.
void VoicePhraseParser::removeFromTitle(const QString &text)
{
    if (text.isEmpty())
        return;
    const qsizetype at = find(strTempInput, QStringView(text));
    if (at >= 0)
        strTempInput.replace(at, text.size(), QLatin1String(" "));
}

// The index goes unchecked into the option names. Callers here use 0 for the cleared state, 2 to 4
// for week, month and year, 5 to 9 for counted repeats and 10 to 14 for alternate ones.
void VoicePhraseParser::setOption(int index)
{
    // Made once: the names are shared, not copied, on every phrase.
    static const auto names = [] {
        std::array<QString, std::size(RecurrenceClass::FREQUENCY_OPTION_NAMES)> out;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = QString::fromLatin1(RecurrenceClass::FREQUENCY_OPTION_NAMES[i]);
        return out;
    }();
    strSelectedRecurrenceOption = names[std::size_t(index)];
}

// ---- readers ----

int VoicePhraseParser::checkMonth(const QString &text)
{
    // Returns the month counted from 1 and leaves its name in strMonthName. That field has to be
    // read along with the result, because without a month word the answer is simply the current
    // month.
    const QDate today = phraseToday();
    // The table's first entry found as whole words.
    qsizetype best = qsizetype(std::size(kPhraseMonths));
    const QStringView t(text);
    // Offers each word to the table in turn. `best` can only shrink, and at 0 no better entry is
    // left to find.
    for (qsizetype at = 0; at >= 0 && best > 0;) {
        const qsizetype end = scan(t, u' ', at);
        best = firstEntryAt(t, at, end < 0 ? t.size() : end, kPhraseMonths, best);
        at = end < 0 ? -1 : end + 1;
    }
    if (best < qsizetype(std::size(kPhraseMonths))) {
        const MonthWord &e = kPhraseMonths[best];
        int month = e.month;
        QString kept = e.kept ? QString::fromLatin1(e.kept) : QString(e.word.view);
        // "weekend" names no fixed month: the coming Saturday decides, which may already lie in
        // the next one. The flag tells step 8 that the month came from this word and was not
        // spoken.
        if (month == 0) {
            const QDate sat = comingSaturday(today);
            month = sat.month();
            kept = DateClass::GetFullMonthName(month - 1);
            m_monthFromWeekend = true;
        }
        strMonthName = kept;
        removeFromTitle(kept);
        return month;
    }
    // Emptied so that no name from an earlier call passes for a spoken month.
    strMonthName.clear();
    return today.month();
}

namespace {

// w.toLower() == word for a lower-case ASCII word; non-ASCII words are
// lowered the long way, as some of them lower to ASCII.
bool lowerEquals(const QString &w, QLatin1StringView word)
{
    for (QChar c : w) {
        if (c.unicode() >= 0x80)
            return w.toLower() == word;
    }
    if (w.size() != word.size())
        return false;
    for (qsizetype i = 0; i < w.size(); ++i) {
        char16_t c = w[i].unicode();
        if (c >= 'A' && c <= 'Z')
            c = char16_t(c + ('a' - 'A'));
        if (c != char16_t(word[i].unicode()))
            return false;
    }
    return true;
}

} // namespace

// Month of one word counted from 0, or -1, which also covers an empty word. For a holiday it
// writes impDt too, so even a call made only as a test can change the parser.
int VoicePhraseParser::checkMonthWithMonthName(const QString &w)
{
    for (const WordMonth &e : kWordMonths) {
        if (lowerEquals(w, QLatin1StringView(e.word))) {
            if (e.holiday != kKeep)
                impDt = e.holiday;
            return e.month;
        }
    }
    // Answers like a month, so callers that treat "weekend" as a day must test for that before
    // they ask here.
    if (lowerEquals(w, QLatin1StringView("weekend")))
        return comingSaturday(phraseToday()).month() - 1;
    return -1;
}

int VoicePhraseParser::checkYear() const
{
    const int current = phraseToday().year();
    // Once an until date is set, the words are not searched for a year.
    if (!strUntilDate.isEmpty())
        return current;
    for (const QString &w : Dcln) {
        // The first word that starts with four digits decides, even when it is refused below;
        // later ones are not looked at.
        const int y = leadingFourDigits(w);
        if (y < 0)
            continue;
        // Years from the current one to 2049 count. "1530" gives the current year, so a caller
        // that needs to know whether a year was said must look at the words itself, as untilPhrase
        // does.
        return y >= current && y < 2050 ? y : current;
    }
    return current;
}

int VoicePhraseParser::targetDate() const
{
    // Words with a blank on each side: every word start but the first, and
    // not the last word.
    qsizetype best = qsizetype(std::size(kPhraseDays));
    // Reads strInput as it is at the moment of the call. nextForm and step 11 rewrite that text,
    // and the answer changes with it.
    const QStringView t(strInput);
    for (qsizetype at = scan(t, u' ', 0); at >= 0 && best > 0;) {
        const qsizetype end = scan(t, u' ', at + 1);
        if (end < 0)
            break;
        best = firstEntryAt(t, at + 1, end, kPhraseDays, best);
        at = end;
    }
    return best < qsizetype(std::size(kPhraseDays)) ? kPhraseDays[best].day : -1;
}

// Weekday of one word, Sunday being 0, or -1. "today" and "tomorrow" follow the phrase's date, and
// the remainder takes Saturday on to Sunday.
int VoicePhraseParser::targetDateInput(const QString &w) const
{
    const int today = weekDayOf(phraseToday());
    if (w == QLatin1String("today"))
        return today;
    if (w == QLatin1String("tomorrow"))
        return (today + 1) % 7;
    for (const PhraseDay &d : kWordDays) {
        if (w == QLatin1String(d.word))
            return d.day;
    }
    return -1;
}

// The day as text: "third" gives "3", "21st" gives "21", "05" stays "05", and a word that names no
// day gives "0".
QString VoicePhraseParser::getDate(const QString &w)
{
    const int named = namedOrdinal(w);
    if (named > 0)
        return QString::number(named);
    const qsizetype k = ordinalDigits(w);
    if (k > 0)
        return w.first(k);
    if (w.size() <= 2 && allDigits(w))
        return w;
    return QStringLiteral("0");
}

QDate &VoicePhraseParser::gotoEndOfTheWeek(QDate &date)
{
    // Changes the caller's date and returns the same object; a Saturday stays where it is.
    date = addDays(date, 6 - weekDayOf(date));
    return date;
}

// ---- repeat forms ----

void VoicePhraseParser::CheckForRecurring()
{
    // Taken here so that the whole chain, with ExtractAppointmentTime at its end, sees one moment.
    const PhraseClock clock(*this);
    iNext = 0;
    // The forms cut words from the title but leave Dcln as it is, so the index stays right. Words
    // a form has read are visited again, which does no harm unless they are key words themselves.
    for (qsizetype i = 0; i < Dcln.size(); ++i) {
        const QString w = Dcln[i];
        if (w == QLatin1String("every")) {
            everyForm(i);
        } else if (w == QLatin1String("next") && iNext == 0) {
            nextForm(i);
        } else if (w == QLatin1String("yearly")) {
            takeOut(w);
            isEveryYear = true;
            setOption(4);
        } else if (w == QLatin1String("monthly")) {
            takeOut(w);
            isEveryMonth = true;
            setOption(3);
        } else if (w == QLatin1String("weekly")) {
            takeOut(w);
            isEveryWeek = true;
            setOption(2);
        } else if (w == QLatin1String("everyday") || w == QLatin1String("daily")) {
            takeOut(w);
            isEveryDay = true;
        } else if (w == QLatin1String("till")) {
            // untilPhrase replaces Dcln, so the scan cannot go on after it. Repeat words said
            // after "till" are therefore not read as repeats.
            untilPhrase(i);
            break;
        }
    }
    // Runs for every phrase, with or without a repeat, and builds on the flags, dates and title
    // left by the loop.
    ExtractAppointmentTime();
}

// Reads "every" with the word behind it: a unit, a weekday, a month, "alternate" or a count. Flag
// and option index are set together in nearly every case, and recurrenceSentence later words the
// answer from the flag. A word that fits none leaves the title merely without "every".
void VoicePhraseParser::everyForm(qsizetype at)
{
    takeOut(QStringLiteral("every"));
    const QString w = word(at + 1);
    const int day = everyWeekDay(w);
    if (w == QLatin1String("month")) {
        isEveryMonth = true;
        setOption(3);
        takeOut(w);
    } else if (day >= 0) {
        // Tested before the month names because "weekend" passes both tests and would otherwise
        // become a yearly repeat.
        isEveryWeek = true;
        setOption(2);
        strWeekDay = DateClass::GetWeekDay(day);
        // The weekday word stays in the title on purpose, as targetDate finds the first date by it
        // later. A filled strSelectedWeekDays also keeps step 11 from collecting days.
        strSelectedWeekDays = QString::number(day);
    } else if (checkMonthWithMonthName(w) >= 0) {
        // "every march" is a yearly repeat. The month stays in the title, where checkMonth looks
        // for it.
        isEveryYear = true;
        setOption(4);
    } else if (w == QLatin1String("day")) {
        isEveryDay = true;
        takeOut(w);
    } else if (w == QLatin1String("year")) {
        isEveryYear = true;
        setOption(4);
        takeOut(w);
    } else if (w == QLatin1String("week")) {
        isEveryWeek = true;
        setOption(2);
        takeOut(w);
    } else if (w == QLatin1String("alternate")) {
        takeOut(w);
        // With "alternate" or a count in between, the unit stands one word further on.
        const QString x = word(at + 2);
        const int xDay = everyWeekDay(x);
        if (x == QLatin1String("day") || x == QLatin1String("days")) {
            isEveryAltDay = true;
            setOption(10);
            takeOut(x);
        } else if (x == QLatin1String("week") || x == QLatin1String("weeks")) {
            isEveryAltWeek = true;
            setOption(11);
            takeOut(x);
        } else if (x == QLatin1String("month") || x == QLatin1String("months")) {
            isEveryAltMonth = true;
            setOption(12);
            takeOut(x);
        } else if (x == QLatin1String("year") || x == QLatin1String("years")) {
            isEveryAltYear = true;
            setOption(13);
            takeOut(x);
        } else if (xDay >= 0) {
            isEveryAltDayOfWeek = true;
            setOption(14);
            strWeekDay = DateClass::GetWeekDay(xDay);
            strSelectedWeekDays = QString::number(xDay);
        }
    } else if (digitTest(w) || dayOf(w) > 0) {
        if (digitTest(w))
            num = valueOf(w);
        // Comes second so that it wins for ordinals: "3rd" holds a digit but has no plain value,
        // so the line before gives 0 and this one 3. "second" has no digit and gets its 2 here.
        if (dayOf(w) > 0)
            num = dayOf(w);
        // A repeat count must be 1 or more wherever items are expanded.
        if (num < 1)
            num = 1;
        takeOut(w);
        const QString x = word(at + 2);
        const int xDay = everyWeekDay(x);
        if (x == QLatin1String("day") || x == QLatin1String("days")) {
            isEveryXDays = true;
            setOption(5);
            takeOut(x);
        } else if (x == QLatin1String("week") || x == QLatin1String("weeks")) {
            isEveryXWeeks = true;
            setOption(6);
            takeOut(x);
        } else if (x == QLatin1String("month") || x == QLatin1String("months")) {
            isEveryXMonths = true;
            setOption(7);
            takeOut(x);
        } else if (x == QLatin1String("year") || x == QLatin1String("years")) {
            isEveryXYears = true;
            setOption(8);
            takeOut(x);
        } else if (xDay >= 0) {
            // "every 2nd friday" keeps both parts: the count in num and the weekday in
            // strSelectedWeekDays.
            isEveryXDayOfWeek = true;
            setOption(9);
            strWeekDay = DateClass::GetWeekDay(xDay);
            strSelectedWeekDays = QString::number(xDay);
        }
    }
}

// Reads "next", an optional count and a unit. With a count the phrase is a span from a start to an
// until date; without one the computed date is the appointment itself. On 4 June, "next 3 days"
// runs from 6/4 until 6/7, while "next day" is 6/5 if numbr is 1.
void VoicePhraseParser::nextForm(qsizetype at)
{
    const QString w = word(at + 1);
    const bool range = digitTest(w);
    QString u = w;
    // Without a count numbr keeps the value it had, and the unit is the word directly behind
    // "next".
    if (range) {
        numbr = valueOf(w);
        takeOut(w);
        u = word(at + 2);
    }
    todayDate = phraseNow();
    const QDate today = todayDate.date();
    QDate d = today;
    QString start;
    const auto is = [&u](const char *a, const char *b) {
        return u == QLatin1String(a) || u == QLatin1String(b);
    };
    const int monthOfU = u.isEmpty() ? -1 : checkMonthWithMonthName(u);
    // Asks the whole phrase, not u, so the weekday form below also takes a phrase whose weekday
    // stands elsewhere.
    const int weekDay = targetDate();
    bool keepU = false;
    if (is("day", "days")) {
        d = addDays(d, numbr);
    } else if (is("week", "weeks")) {
        d = addDays(d, 7 * qint64(numbr));
        // The places fit the counted form: in "next 2 weeks march 2030" the month is three words
        // behind "next" and the year four. The year goes in first, since the month step builds on
        // it.
        const int year = fourDigits(word(at + 4));
        if (year >= 0) {
            d = makeDate(year, d.month(), d.day());
            takeOut(word(at + 4));
        }
        const int m = checkMonthWithMonthName(word(at + 3));
        if (m >= 0) {
            // With a month the weeks are counted inside it: two weeks of March means 14 March.
            d = makeDate(d.year(), m + 1, 7 * qint64(numbr));
            takeOut(word(at + 3));
        }
    } else if (is("month", "months")) {
        const qint64 reachedMonth = today.month() + qint64(numbr);
        d = addMonths(d, numbr);
        const QDate first = makeDate(today.year(), reachedMonth, 1);
        // The day may stand before "next", as in "15th next month", or two words behind it, as in
        // "next month 15th"; the one before is preferred.
        int day = dayOf(word(at - 1));
        if (day <= 0)
            day = dayOf(word(at + 2));
        // A capped first day means the month lies past the calendar, and its year and month must
        // not be used to build another date.
        if (first == kLastDate)
            d = kLastDate;
        else if (holds(strInput, QLatin1String(" weekend ")))
            d = lastSaturdayOf(first.year(), first.month());
        else if (day > 0)
            d = makeDate(first.year(), first.month(), day);
    } else if (is("year", "years")) {
        d = addYears(d, numbr);
    } else if (is("decade", "decades")) {
        d = addYears(d, 10 * qint64(numbr));
    } else if (is("century", "centuries")) {
        d = addYears(d, 100 * qint64(numbr));
    } else if (is("weekend", "weekends")) {
        // The span starts on the coming Saturday. From Saturday 7 June, "next 3 weekends" runs
        // until 28 June as a weekly repeat.
        d = comingSaturday(today);
        start = dateText(d);
        if (numbr != 1) {
            d = addDays(d, 7 * qint64(numbr));
            isEveryWeek = true;
        }
    } else if (is("fortnight", "fortnights")) {
        // A fortnight counts as 15 days here and in tillNext.
        d = addDays(d, 15 * qint64(numbr));
    } else if (monthOfU >= 0) {
        const int m = monthOfU + 1;
        // The rule of strictYear: the current month already means next year's.
        const int year = m > today.month() ? today.year() : today.year() + 1;
        d = makeDate(year, m, today.day());
    } else if (!u.isEmpty() && weekDay >= 0) {
        // The day has to lie ahead, so today's own weekday moves on to a week from now.
        int ahead = (weekDay - weekDayOf(today) + 7) % 7;
        if (ahead == 0)
            ahead = 7;
        d = addDays(today, ahead);
        start = dateText(d);
        if (numbr != 1) {
            d = addDays(d, 7 * qint64(numbr));
            isEveryWeek = true;
        }
    } else {
        // Nothing was understood, so the word stays in the title; the date is then simply today.
        keepU = true;
    }
    if (!keepU)
        takeOut(u);
    if (!start.isEmpty())
        apptDateTime = start;

    takeOut(QStringLiteral("next"));
    // Lets CheckForRecurring pass over any further "next", and tells steps 16 and 17 that the date
    // came from this form.
    iNext = 1;
    // Later whole-phrase tests of the scan read what is left, still framed.
    strInput = framed(strTempInput);
    if (apptDateTime.isEmpty())
        apptDateTime = dateText(today);
    if (range) {
        // The computed date closes the span, repeated daily unless a form above made it weekly.
        isEveryDay = !isEveryWeek;
        strUntilDate = dateText(d);
    } else {
        apptDateTime = dateText(d);
    }
    todayDate = phraseNow();
}

// ---- until phrase ----

void VoicePhraseParser::untilPhrase(qsizetype at)
{
    // An end without a named repeat means every day up to it.
    if (!(isEveryWeek || isEveryMonth || isEveryYear || isEveryXDays || isEveryXWeeks
            || isEveryXMonths || isEveryXYears || isEveryXDayOfWeek || isEveryAltDay
            || isEveryAltWeek || isEveryAltMonth || isEveryAltYear || isEveryAltDayOfWeek))
        isEveryDay = true;

    const QDateTime now = phraseNow();
    const QDate today = now.date();
    const int wd = weekDayOf(today);
    const QString w = word(at + 1);
    const QString w2 = word(at + 2);
    const QString w3 = word(at + 3);
    QDate until;
    bool has = false;
    // Forms 2, 12 and 13 keep a moment of their own.
    QDateTime reserve;
    // `has` records that a date was found. Without it the until date and rsrvDt keep their values,
    // as happens when nothing usable follows "till".
    const auto set = [&](const QDate &d) {
        until = capped(d);
        has = true;
    };
    const auto monthYear = [&](int m1, const QString &yearWord, bool strict) {
        const int y = fourDigits(yearWord);
        if (y >= 0)
            return y;
        return strict ? strictYear(m1, today) : lenientYear(m1, today);
    };

    if (at + 1 >= Dcln.size()) {
        // Nothing follows "till".
    } else if (w == QLatin1String("next")) {
        tillNext(at, until, has);
    } else if (fourDigits(w) >= 0) {
        // A bare year runs to its last day, while rsrvDt gets today's month and day in that year.
        const int y = fourDigits(w);
        set(makeDate(y, 12, 31));
        reserve = QDateTime(makeDate(y, today.month(), today.day()), now.time(), now.timeZone());
    } else if (targetDateInput(w) >= 0) {
        // The nearest such day, today included. This test stands after the one for a year and
        // before the month names.
        const int target = targetDateInput(w);
        set(addDays(today, (target - wd + 7) % 7));
        // Marks an end given by weekday; steps 14, 16 and 17 take their own paths for it.
        asa = 1;
        const QStringList titleWords = strTempInput.split(QLatin1Char(' '));
        // The search starts at the second word, so a title that begins with "from" is not read as
        // a range.
        const qsizetype from = titleWords.indexOf(QStringLiteral("from"), 1);
        if (from > 0 && from + 1 < titleWords.size()) {
            const QString startWord = titleWords[from + 1];
            const int s = targetDateInput(startWord);
            if (s >= 0) {
                QDate start;
                // The start has come round already, so the end must move a week as well. On a
                // Wednesday, "from monday till friday" starts in 5 days and ends in 9, not in 2.
                if (s <= wd) {
                    start = addDays(today, (s - wd + 7) % 7);
                    until = addDays(until, 7);
                } else {
                    start = addDays(today, s - wd);
                }
                apptDateTime = dateText(start);
                // With the start stored in apptDateTime the word has done its work; left in place,
                // targetDate could find it.
                takeOut(startWord);
            }
        }
    } else if (w == QLatin1String("weekend")
        || (w == QLatin1String("week") && w2 == QLatin1String("end"))) {
        set(comingSaturday(today));
    } else if (w == QLatin1String("month") && w2 == QLatin1String("end")) {
        set(lastDayOf(today.year(), today.month()));
    } else if (checkMonthWithMonthName(w) >= 0) {
        const int m = checkMonthWithMonthName(w) + 1;
        int y = today.year();
        // checkYear answers the current year both when none was said and when it refused one. The
        // loop below tells these apart, so that a refused year does not count as spoken.
        const int spoken = checkYear();
        bool found = false;
        for (const QString &x : Dcln) {
            if (leadingFourDigits(x) >= 0) {
                found = spoken != today.year() || leadingFourDigits(x) == today.year();
                break;
            }
        }
        // Without an accepted year, a month before the current one means next year's and the
        // current month is still this year's.
        y = found ? spoken : (m < today.month() ? today.year() + 1 : today.year());
        // A month alone runs to its last day. The holidays replace that with their own day, and a
        // day spoken behind the month overrides both.
        qint64 day = lastDayOf(y, m).day();
        if (w == QLatin1String("thanksgiving"))
            day = nthWeekDay(y, 11, 4, 4);
        else if (w == QLatin1String("labor"))
            // Without "day" it is still the holiday.
            day = nthWeekDay(y, 9, 1, 1);
        else if (w == QLatin1String("christmas"))
            day = 25;
        else if (w == QLatin1String("independence"))
            day = 4;
        if (dayOf(w2) > 0)
            day = dayOf(w2);
        set(makeDate(y, m, day));
    } else if (dayOf(w) > 0) {
        // The day stands first here: "till 5th next month", "till 15 march 2030", or just "till
        // 15". Alone it means this month if it is still ahead; on 15 June, "till 15" is 15 July.
        const int n = dayOf(w);
        const int m2 = checkMonthWithMonthName(w2);
        if (w2 == QLatin1String("next") && w3 == QLatin1String("month"))
            set(makeDate(today.year(), today.month() + 1, n));
        else if (m2 >= 0)
            set(makeDate(monthYear(m2 + 1, w3, false), m2 + 1, n));
        else if (n > today.day())
            set(makeDate(today.year(), today.month(), n));
        else
            set(makeDate(today.year(), today.month() + 1, n));
    } else if (w == QLatin1String("mid")) {
        // Middle of a month, week or year. Next week's middle is the coming Saturday plus four
        // days, a Wednesday, and a year's middle is 30 June. Forms with more words are tested
        // before their shorter beginnings.
        const int m2 = checkMonthWithMonthName(w2);
        const int m3 = checkMonthWithMonthName(w3);
        if (m2 >= 0 && fourDigits(w3) >= 0) {
            const int y = fourDigits(w3);
            set(makeDate(y, m2 + 1, middleDay(y, m2 + 1)));
        } else if (m2 >= 0) {
            const int y = lenientYear(m2 + 1, today);
            set(makeDate(y, m2 + 1, middleDay(y, m2 + 1)));
        } else if (w2 == QLatin1String("next") && w3 == QLatin1String("week")) {
            set(addDays(comingSaturday(today), 4));
        } else if (w2 == QLatin1String("next") && w3 == QLatin1String("month")) {
            // Goes through makeDate so that December plus one becomes January of the next year
            // before the month's length is asked.
            const QDate first = makeDate(today.year(), today.month() + 1, 1);
            set(makeDate(first.year(), first.month(), middleDay(first.year(), first.month())));
        } else if (w2 == QLatin1String("next") && w3 == QLatin1String("year")) {
            set(makeDate(today.year() + 1, 6, 30));
        } else if (w2 == QLatin1String("next") && m3 >= 0) {
            // "next" before a month name excludes the current month, so the strict rule applies;
            // without "next" the lenient one is used above.
            const int y = strictYear(m3 + 1, today);
            set(makeDate(y, m3 + 1, middleDay(y, m3 + 1)));
        } else if (w2 == QLatin1String("year") && fourDigits(w3) >= 0) {
            set(makeDate(fourDigits(w3), 6, 30));
        } else if (w2 == QLatin1String("year")) {
            set(makeDate(today.month() > 6 ? today.year() + 1 : today.year(), 6, 30));
        }
    } else if (w == QLatin1String("end")) {
        // The order of the tests matters: "next month" followed by a month name has to come before
        // plain "next month", and a month with a year before the month alone, or the shorter form
        // would take the phrase and drop the rest.
        const QString w4 = word(at + 4);
        const int m2 = checkMonthWithMonthName(w2);
        const int m3 = checkMonthWithMonthName(w3);
        const int m4 = checkMonthWithMonthName(w4);
        if (m2 >= 0 && fourDigits(w3) >= 0) {
            set(lastDayOf(fourDigits(w3), m2 + 1));
        } else if (m2 >= 0) {
            set(lastDayOf(lenientYear(m2 + 1, today), m2 + 1));
        } else if (w2 == QLatin1String("next") && w3 == QLatin1String("week")) {
            set(addDays(comingSaturday(today), 7));
        } else if (w2 == QLatin1String("next") && w3 == QLatin1String("month") && m4 >= 0) {
            set(lastDayOf(today.year(), m4 + 1));
        } else if (w2 == QLatin1String("next") && w3 == QLatin1String("month")) {
            set(lastDayOf(today.year(), today.month() + 1));
        } else if (w2 == QLatin1String("next") && w3 == QLatin1String("year")) {
            set(makeDate(today.year() + 1, 12, 31));
        } else if (w2 == QLatin1String("next") && m3 >= 0) {
            set(lastDayOf(strictYear(m3 + 1, today), m3 + 1));
        } else if (w2 == QLatin1String("week")) {
            set(comingSaturday(today));
        } else if (w2 == QLatin1String("month") && m3 >= 0 && fourDigits(w4) >= 0) {
            set(lastDayOf(fourDigits(w4), m3 + 1));
        } else if (w2 == QLatin1String("month") && m3 >= 0) {
            set(lastDayOf(lenientYear(m3 + 1, today), m3 + 1));
        } else if (w2 == QLatin1String("month") && fourDigits(w3) >= 0) {
            set(lastDayOf(fourDigits(w3), today.month()));
        } else if (w2 == QLatin1String("month")) {
            set(lastDayOf(today.year(), today.month()));
        } else if (w2 == QLatin1String("year") && fourDigits(w3) >= 0) {
            set(makeDate(fourDigits(w3), 12, 31));
        } else if (w2 == QLatin1String("year")) {
            set(makeDate(today.year(), 12, 31));
        } else if (fourDigits(w2) >= 0) {
            set(makeDate(fourDigits(w2), 12, 31));
        }
    } else if (w == QLatin1String("beginning") || w == QLatin1String("starting")) {
        // As for "end", longer forms come first. Next week begins on the Sunday behind the coming
        // Saturday, and a month named without a year follows the strict rule, its 1st being
        // already reached in the current month.
        const QString w4 = word(at + 4);
        const int m2 = checkMonthWithMonthName(w2);
        const int m3 = checkMonthWithMonthName(w3);
        const int m4 = checkMonthWithMonthName(w4);
        const bool next = w2 == QLatin1String("next");
        if (m2 >= 0 && fourDigits(w3) >= 0) {
            set(makeDate(fourDigits(w3), m2 + 1, 1));
        } else if (m2 >= 0) {
            set(makeDate(strictYear(m2 + 1, today), m2 + 1, 1));
        } else if (next && w3 == QLatin1String("week")) {
            set(addDays(comingSaturday(today), 1));
        } else if (next && w3 == QLatin1String("month") && m4 >= 0) {
            set(makeDate(strictYear(m4 + 1, today), m4 + 1, 1));
        } else if (next && w3 == QLatin1String("month")) {
            set(makeDate(today.year(), today.month() + 1, 1));
        } else if (next && w3 == QLatin1String("year") && fourDigits(w4) >= 0) {
            set(makeDate(fourDigits(w4), 1, 1));
        } else if (next && w3 == QLatin1String("year")) {
            set(makeDate(today.year() + 1, 1, 1));
        } else if (next && m3 >= 0 && fourDigits(w4) >= 0) {
            set(makeDate(fourDigits(w4), m3 + 1, 1));
        } else if (next && m3 >= 0) {
            set(makeDate(today.year(), m3 + 1, 1));
        } else if (next && fourDigits(w3) >= 0) {
            set(makeDate(fourDigits(w3), 1, 1));
        } else if (w2 == QLatin1String("month") && m3 >= 0 && fourDigits(w4) >= 0) {
            set(makeDate(fourDigits(w4), m3 + 1, 1));
        } else if (w2 == QLatin1String("month") && m3 >= 0) {
            const int m = m3 + 1;
            // On 1 June the beginning of June is still today; from 2 June on it is next year's.
            const bool nextYear = m < today.month() || (m == today.month() && today.day() > 1);
            set(makeDate(today.year() + (nextYear ? 1 : 0), m, 1));
        } else if (w2 == QLatin1String("month") && fourDigits(w3) >= 0) {
            set(makeDate(fourDigits(w3), today.month(), 1));
        } else if (w2 == QLatin1String("month")) {
            set(makeDate(today.year(), today.month() + 1, 1));
        } else if (w2 == QLatin1String("year") && fourDigits(w3) >= 0) {
            set(makeDate(fourDigits(w3), 1, 1));
        } else if (w2 == QLatin1String("year")) {
            set(makeDate(today.year() + 1, 1, 1));
        } else if (fourDigits(w2) >= 0) {
            set(makeDate(fourDigits(w2), 1, 1));
        }
    } else if (w == QLatin1String("day") || w == QLatin1String("date")) {
        // The title is asked as a whole, because the phrase is three words long and only its first
        // is known here.
        if (holds(strTempInput, QLatin1String("day after tomorrow")))
            set(addDays(today, 2));
        else if (w2 == QLatin1String("christmas") || w2 == QLatin1String("independence"))
            set(DateUtils::GetDateOf(w2).date());
    } else if (!hasLetter(w)) {
        // A word that is no plain number names no day at all.
        if (isPlainNumber(w)) {
            // One- and two-digit days were taken further up, so this sees numbers such as 120,
            // which makeDate carries over into later months.
            const int n = valueOf(w);
            if (at + 2 < Dcln.size()) {
                const int m2 = checkMonthWithMonthName(w2);
                const int m = m2 >= 0 ? m2 + 1 : today.month();
                const int y = leadingFourDigits(w3);
                set(makeDate(y >= 0 ? y : lenientYear(m, today), m, n));
            } else if (n > today.day()) {
                set(makeDate(today.year(), today.month(), n));
            } else {
                set(makeDate(today.year(), today.month() + 1, n));
            }
            reserve = now;
        }
    } else {
        set(today);
        const int y = leadingFourDigits(w2);
        if (at + 2 < Dcln.size() && y >= 0)
            set(makeDate(y, today.month(), today.day()));
        // Counts into the week after this one: on a Wednesday (3), "till fridays" gives 7 - 3 + 5
        // = 9 days. Plurals get here because targetDateInput does not know them.
        const int target = targetDate();
        if (at + 2 >= Dcln.size() && target >= 0)
            set(addDays(today, 7 - wd + target));
        reserve = now;
    }

    if (has) {
        strUntilDate = dateText(until);
        // A form without a moment of its own reserves the until date at the present time of day.
        rsrvDt = reserve.isValid() ? reserve : QDateTime(until, now.time(), now.timeZone());
    }

    // Everything after "till" leaves the title; "till" stays as its mark.
    const QString padded = framed(strTempInput);
    const qsizetype tillAt = find(padded, QLatin1String(" till "));
    // The length counts from behind the frame's first blank up to the last letter of "till". The
    // frame lets "till" match even as the first or last word.
    if (tillAt >= 0)
        strTempInput = padded.mid(1, tillAt + 4).trimmed();
    // Positions from before this line are no longer valid, which is why the caller leaves its
    // loop.
    Dcln = strTempInput.split(QLatin1Char(' '));
}

// Reads what follows "till next": an optional count, a unit or name, then perhaps a month and a
// year. The answer goes to the caller's `until` and `has`, and an unknown unit gives today.
void VoicePhraseParser::tillNext(qsizetype at, QDate &until, bool &has)
{
    iNext = 1;
    const QDate today = phraseToday();
    const int wd = weekDayOf(today);
    const QString c = word(at + 2);
    // Wider than in nextForm: ordinal words count too, so "till next third friday" has the count
    // 3.
    const bool counted = digitTest(c) || dayOf(c) > 0;
    qsizetype uAt = at + 2;
    if (counted) {
        nmbr = dayOf(c) > 0 ? dayOf(c) : valueOf(c);
        uAt = at + 3;
    }
    const QString u = word(uAt);
    const QString after = word(uAt + 1);
    // Fixed places that fit the counted form: in "till next 3 days march 2030" the month is four
    // words behind "till" and the year five.
    const QString fourth = word(at + 4);
    const QString fifth = word(at + 5);
    const auto is = [&u](const char *a, const char *b) {
        return u == QLatin1String(a) || u == QLatin1String(b);
    };
    const auto set = [&](const QDate &d) {
        until = capped(d);
        has = true;
    };
    const qint64 n = nmbr;
    const int monthOfU = u.isEmpty() ? -1 : checkMonthWithMonthName(u);
    const int weekDay = targetDate();

    if (is("day", "days")) {
        QDate d = addDays(today, n);
        const int m = checkMonthWithMonthName(fourth);
        // With a month named the count is a day in it: three days of March is 3 March.
        if (m >= 0)
            d = makeDate(d.year(), m + 1, n);
        if (fourDigits(fifth) >= 0)
            d = makeDate(fourDigits(fifth), d.month(), d.day());
        set(d);
    } else if (is("week", "weeks")) {
        QDate d = addDays(today, 7 * n);
        const int m = checkMonthWithMonthName(fourth);
        if (m >= 0)
            d = makeDate(today.year(), m + 1, 7 * n);
        if (fourDigits(fifth) >= 0)
            d = makeDate(fourDigits(fifth), d.month(), d.day());
        set(d);
    } else if (is("month", "months")) {
        const int y = fourDigits(after);
        // "till next month" runs to the end of that month. Going through makeDate takes December
        // on to January of the next year, unless a year was spoken.
        if (!counted) {
            const QDate next = makeDate(today.year(), today.month() + 1, 1);
            set(lastDayOf(y >= 0 ? y : next.year(), next.month()));
        } else if (c.size() <= 2 || dayOf(c) > 0) {
            if (y >= 0)
                set(lastDayOf(y, n));
            else
                set(lastDayOf(today.year(), today.month() + n));
        } else {
            // Longer counts keep today's day number in the month reached, unless the word before
            // "till" names a day or the phrase holds "weekend".
            const QDate first = makeDate(today.year(), today.month() + n, 1);
            QDate d = first == kLastDate ? kLastDate
                                         : makeDate(first.year(), first.month(), today.day());
            if (dayOf(word(at - 1)) > 0)
                d = makeDate(first.year(), first.month(), dayOf(word(at - 1)));
            if (holds(strInput, QLatin1String(" weekend ")))
                d = lastSaturdayOf(first.year(), first.month());
            set(d);
        }
    } else if (is("year", "years")) {
        set(addYears(today, n));
    } else if (is("decade", "decades")) {
        set(addYears(today, 10 * n));
    } else if (is("century", "centuries")) {
        set(addYears(today, 100 * n));
    } else if (is("weekend", "weekends")) {
        set(comingSaturday(today));
    } else if (is("fortnight", "fortnights")) {
        set(addDays(today, 15 * n));
    } else if (monthOfU >= 0) {
        const int m = monthOfU + 1;
        const int y = fourDigits(after) >= 0 ? fourDigits(after) : strictYear(m, today);
        // "till next march" runs to the month's last day; a count other than 1 is taken as the day
        // in it.
        if (!counted || nmbr == 1)
            set(lastDayOf(y, m));
        else
            set(makeDate(y, m, n));
    } else if (!u.isEmpty() && weekDay >= 0) {
        // With a month the count picks its nth weekday. Without one it counts weeks from the
        // nearest such day, today included: on a Wednesday the second Friday is 2 + 7 = 9 days on.
        const int m = checkMonthWithMonthName(fourth);
        if (m >= 0) {
            const int y = fourDigits(fifth) >= 0 ? fourDigits(fifth) : today.year();
            set(makeDate(y, m + 1, nthWeekDay(y, m + 1, weekDay, n)));
        } else {
            set(addDays(today, (weekDay - wd + 7) % 7 + 7 * (n - 1)));
        }
    } else {
        set(today);
    }
}

// ---- date and time ----

QString VoicePhraseParser::itemWord() const
{
    // The kinds arrive in the plural and the answer speaks of one item; any other kind is used as
    // it is.
    if (eventType == QLatin1String("Appointments"))
        return QStringLiteral("Appointment");
    if (eventType == QLatin1String("Reminders"))
        return QStringLiteral("Reminder");
    return eventType;
}

// Words the repeat from its flag. More than one flag can be set, and the order here decides: daily
// wins over monthly, yearly and weekly, and these over the counted and alternate forms. The long
// form differs only for those first four, as the others start with their own full stop. No flag
// gives an empty text.
QString VoicePhraseParser::recurrenceSentence(bool longForm) const
{
    const QString lead = longForm ? QStringLiteral(". This is ") : QStringLiteral("This is ");
    const QString repeated = QStringLiteral(". This event is repeated every ");
    const QString n = QString::number(num);
    if (isEveryDay)
        return lead + QStringLiteral("every day event");
    if (isEveryMonth)
        return lead + QStringLiteral("every month event");
    if (isEveryYear)
        return lead + QStringLiteral("every year event");
    if (isEveryWeek)
        return lead + QStringLiteral("every week event");
    if (isEveryXDays)
        return repeated + n + QStringLiteral(" days");
    if (isEveryXWeeks)
        return repeated + n + QStringLiteral(" weeks");
    if (isEveryXMonths)
        return repeated + n + QStringLiteral(" months");
    if (isEveryXYears)
        return repeated + n + QStringLiteral(" years");
    if (isEveryXDayOfWeek)
        return repeated + n + QLatin1Char(' ') + strWeekDay;
    if (isEveryAltDay)
        return repeated + QStringLiteral("alternate day");
    if (isEveryAltWeek)
        return repeated + QStringLiteral("alternate week");
    if (isEveryAltMonth)
        return repeated + QStringLiteral("alternate month");
    if (isEveryAltYear)
        return repeated + QStringLiteral("alternate year");
    if (isEveryAltDayOfWeek)
        return repeated + QStringLiteral("alternate ") + strWeekDay;
    return {};
}

QString VoicePhraseParser::untilPiece(const QString &lead) const
{
    // Nothing at all without an until date, lead included, so callers can add the result to a
    // sentence unconditionally.
    if (strUntilDate.isEmpty())
        return {};
    return lead + fullDate(strUntilDate, phraseToday());
}

QString VoicePhraseParser::endText() const
{
    if (apptEndTime.isEmpty())
        return {};
    // The end may be on the 24-hour clock: "17" gives "5:00:00". Reading that result again gives
    // the same text, so the method can be applied to what it has already stored.
    const Clock24 c = readClock(apptEndTime);
    return c.valid ? twelveHourText(c.hour, c.minute) : QString();
}

// Start and end share one date. Without an end time the end text is the date with a blank behind
// it, and with the meridiem ttEnd follows even then.
void VoicePhraseParser::startAt(const QDate &date, bool withMeridiem)
{
    const QString text = dateText(date);
    apptDateTime = text + QLatin1Char(' ') + apptStartTime;
    apptEndDateTime = text + QLatin1Char(' ') + endText();
    if (withMeridiem) {
        apptDateTime += QLatin1Char(' ') + ttStart;
        apptEndDateTime += QLatin1Char(' ') + ttEnd;
    }
}

// Turns what the repeat scan left into start, end, weekdays and the spoken answer. The steps share
// fields and depend on their order: month and year are found before times are cut from the title,
// step 10 supplies a missing start before step 16 compares it with the clock, and step 14 may
// finish the answer and return.
void VoicePhraseParser::ExtractAppointmentTime()
{
    const PhraseClock clock(*this);
    const QDateTime now = phraseNow();
    const QDate today = now.date();
    const int h = now.time().hour();
    const int m = now.time().minute();
    const int wd = weekDayOf(today);
    // Taken now, because step 11 may write an until date of its own and must not replace one that
    // was spoken.
    const bool untilFromRepeat = !strUntilDate.isEmpty();

    // Step 1.
    SplitData(strTempInput);

    // Steps 2 and 3.
    iMonth = checkMonth(strTempInput);
    // iMonth alone cannot tell a spoken month from the current one; the name can.
    const bool monthWord = !strMonthName.isEmpty();
    int year = checkYear();
    // A month already behind us with no later year spoken means next year's: in June, "march"
    // moves on by one.
    if (iMonth < today.month() && year == today.year())
        ++year;
    removeFromTitle(QString::number(year));

    // Step 4.
    const bool pmSpoken = holds(strInput, QLatin1String("pm "));
    const bool amSpoken = holds(strInput, QLatin1String("am "));
    if (pmSpoken) {
        ttStart = QStringLiteral("pm");
    } else if (amSpoken) {
        ttStart = QStringLiteral("am");
    } else {
        // A single blank stands for "not spoken". Cutting it from the title in step 6 puts a blank
        // in place of a blank, so nothing changes.
        ttStart = QStringLiteral(" ");
        amPmFlag = 1;
    }

    // Step 5.
    bool haveStart = false;
    if (pmSpoken || amSpoken) {
        bool inRange = false;
        for (qsizetype i = 0; i < Dcln.size(); ++i) {
            const QString w = Dcln[i];
            // A time is recognised by the word behind it, which relies on splitGluedMeridiem
            // having parted "5pm".
            const QString mer = word(i + 1);
            if (mer != QLatin1String("am") && mer != QLatin1String("pm"))
                continue;
            QString time;
            if (isHourForm(w)) {
                time = w;
            } else if (std::any_of(w.begin(), w.end(), isDigit)) {
                // "45 pm" gives 57, which readClock refuses further down, so the start then falls
                // back to the default.
                const qint64 v = qint64(valueOf(w)) + (mer == QLatin1String("pm") ? 12 : 0);
                time = QString::number(v);
            } else {
                continue;
            }
            if (inRange) {
                apptEndTime = time;
                ttEnd = mer;
                continue;
            }
            apptStartTime = time;
            ttStart = mer;
            haveStart = true;
            // A range needs "to" and at least one more word. In "5 pm to 7 pm" the first time
            // becomes the start and the second the end; any other word behind the first time ends
            // the search.
            if (Dcln.size() - (i + 2) >= 2) {
                if (word(i + 2) == QLatin1String("to"))
                    inRange = true;
                else
                    break;
            }
        }
    }
    m_startSpoken = haveStart;

    // Step 6.
    removeFromTitle(ttStart);
    removeFromTitle(ttEnd);

    // Step 7.
    if (!haveStart) {
        if (holds(strInput, QLatin1String(" at "))) {
            for (qsizetype i = 0; i + 1 < Dcln.size(); ++i) {
                // An "at" that opens the phrase is passed over. There is no break, so with more
                // than one the last usable time wins.
                if (Dcln[i] != QLatin1String("at") || i + 1 < 2)
                    continue;
                const QString next = Dcln[i + 1];
                bool isNumber = false;
                next.toDouble(&isNumber);
                if (isNumber || next.contains(QLatin1Char(':'))) {
                    apptStartTime = next;
                    m_startSpoken = true;
                }
            }
        }
        if (holds(strInput, QLatin1String(" noon "))) {
            // The longer text goes first; otherwise "noon" would be cut and the "12" left in the
            // title.
            removeFromTitle(QStringLiteral("12 noon"));
            removeFromTitle(QStringLiteral("noon"));
            apptStartTime = QStringLiteral("12");
            ttStart = QStringLiteral("pm");
            m_startSpoken = true;
        }
        // Guesses am or pm from the present hour. At 14:00, "at 5" is taken as pm; at 9:00 it is
        // taken as am, and step 16 corrects that to pm since 5 am has passed.
        const int hs = hourNumber(apptStartTime);
        if (hs >= h)
            ttStart = hs >= 12 ? QStringLiteral("pm") : QStringLiteral("am");
        else
            ttStart = h >= 12 ? QStringLiteral("pm") : QStringLiteral("am");
        if (hs > 12) {
            // The minutes move along to the 12-hour form: "15:30" becomes "3:30", with pm already
            // set above.
            const QString rest = apptStartTime.contains(QLatin1Char(':'))
                ? apptStartTime.mid(apptStartTime.indexOf(QLatin1Char(':')))
                : QString();
            apptStartTime = QString::number(qint64(hs) - 12) + rest;
        }
    }
    removeFromTitle(apptStartTime);
    removeFromTitle(apptEndTime);

    // A start that is no time of day gets the default (a valid one stays as
    // spoken, "5" or "5:30"); a bad end is dropped.
    if (m_startSpoken && !readClock(apptStartTime).valid) {
        // Emptied so that step 10 chooses the start.
        apptStartTime.clear();
        m_startSpoken = false;
    }
    if (!apptEndTime.isEmpty() && !readClock(apptEndTime).valid) {
        apptEndTime.clear();
        ttEnd.clear();
    }

    // Step 8.
    if (monthWord) {
        const auto has = [this](const char *t) { return holds(strInput, QLatin1String(t)); };
        // -1 when the month came from a word such as "christmas", whose stored name was not itself
        // spoken.
        const qsizetype monthAt = Dcln.indexOf(strMonthName);
        // Three answers: -1 when no month word stands in the list, 0 when one does but has no day
        // beside it, else the day. The word before the month is preferred.
        const auto neighbourDay = [&]() {
            if (monthAt < 0)
                return -1;
            int d = dayOf(word(monthAt - 1));
            if (d <= 0 && monthAt + 1 < Dcln.size())
                d = dayOf(word(monthAt + 1));
            return d > 0 ? d : 0;
        };
        const auto holiday = [&](int day) {
            // A holiday brings its own day only when the month was not named beside it; otherwise
            // what stands next to the month counts.
            const int n = neighbourDay();
            targetDay = n < 0 ? day : n;
        };
        if (has("weekend")) {
            static const char *const nth[]
                = { "first weekend", "second weekend", "third weekend", "fourth weekend" };
            int which = 0;
            for (int i = 0; i < 4; ++i) {
                if (has(nth[i])) {
                    which = i + 1;
                    break;
                }
            }
            if (has("next weekend")) {
                const QDate sat = addDays(comingSaturday(today), 7);
                targetDay = sat.day();
                iMonth = sat.month();
                year = sat.year();
            } else if (which > 0) {
                // Counts Saturdays, so the second weekend of a month that begins on a Sunday is
                // the 14th.
                targetDay = int(nthWeekDay(year, iMonth, 6, which));
            } else if (has("last weekend")) {
                targetDay = lastSaturdayOf(year, iMonth).day();
            } else {
                const QDate sat = comingSaturday(today);
                targetDay = sat.day();
                // A month that was spoken stays; one derived from "weekend" follows the Saturday.
                if (m_monthFromWeekend)
                    iMonth = sat.month();
            }
        } else if (has("christmas")) {
            holiday(has("before christmas") ? 24 : 25);
        } else if (has("independence")) {
            holiday(has("before independence") ? 3 : 4);
        } else if (has("thanks giving") || has("thanksgiving")) {
            const int w = weekDayOf(makeDate(year, iMonth, 1));
            // The fourth Thursday, by the weekday of the 1st: a Sunday (0) gives 26, a Thursday
            // 22, a Saturday (6) 33 - 6 = 27.
            int day = w < 4 ? 26 - w : (w == 4 ? 22 : 33 - w);
            if (has("before thanks giving") || has("before thanksgiving"))
                --day;
            holiday(day);
        } else if (has("labor day")) {
            const int w = weekDayOf(makeDate(year, iMonth, 1));
            // The first Monday: a 1st on a Sunday gives 2, on a Monday 1, on a Saturday 9 - 6 = 3.
            int day = w == 0 ? 2 : (w == 1 ? 1 : 9 - w);
            if (has("before labor day")) {
                --day;
                // When the holiday is the 1st, the day before lies in the month before, so month
                // and year have to follow.
                if (day == 0) {
                    const QDate last = makeDate(year, iMonth, 0);
                    iMonth = last.month();
                    year = last.year();
                    day = last.day();
                }
            }
            holiday(day);
        } else if (monthAt >= 0) {
            // The number of words behind the month tells which side to trust. With two or more,
            // the day is looked for behind it first, as in "march 5 at 3"; with one, before it
            // first, as in "5 march 2030".
            const qsizetype after = Dcln.size() - 1 - monthAt;
            const QString before = word(monthAt - 1);
            const QString next = word(monthAt + 1);
            int d = 0;
            if (after >= 2) {
                d = dayOf(next);
                if (d <= 0)
                    d = dayOf(before);
            } else if (after == 1) {
                d = dayOf(before);
                if (d <= 0)
                    d = dayOf(next);
            } else {
                d = dayOf(before);
            }
            // Reached when dayOf found nothing, so it sees longer words that start like a day; the
            // size tests cover an empty word.
            const auto dayLike = [](const QString &w) {
                return w.size() >= 1
                    && ((w[0] >= QLatin1Char('1') && w[0] <= QLatin1Char('9'))
                        || (w.size() >= 2 && w[0] == QLatin1Char('0') && w[1] >= QLatin1Char('1')
                            && w[1] <= QLatin1Char('9')));
            };
            const auto whole = [](const QString &w) { return allDigits(w) ? valueOf(w) : 0; };
            if (d <= 0) {
                if (dayLike(next)) {
                    d = whole(next);
                    // Numbers past 31 cannot be the day, so the word on the other side gets its
                    // turn.
                    if (d > 31)
                        d = dayOf(before);
                } else if (dayLike(before)) {
                    d = whole(before);
                }
            }
            targetDay = d > 0 ? d : 0;
        }
    }

    // Step 9.
    if (iMonth == today.month() && targetDay >= 1 && targetDay <= today.day()
        && year == today.year()) {
        // Step 10 has not run yet: an unspoken time counts as hour 0, or as 12 when ttStart was
        // guessed to be pm.
        int startHour = hourNumber(apptStartTime);
        if (ttStart == QLatin1String("pm"))
            startHour += 12;
        if (h > startHour)
            ++year;
    }

    // Step 10.
    if (apptStartTime.isEmpty()) {
        // Times of day by name, first match wins. " night " is framed by blanks so that "midnight"
        // and "tonight" do not match it.
        struct Part
        {
            const char *word;
            const char *start;
            const char *mer;
            const char *removed;
        };
        static const Part parts[] = {
            { "morning", "09:00:00", "am", "morning" },
            { "afternoon", "12:00:00", "pm", "afternoon" },
            { "evening", "06:00:00", "pm", "evening" },
            { "tonight", "09:00:00", "pm", "tonight" },
            { " night ", "09:00:00", "pm", " night" },
            { "midnight", "11:59:59", "pm", "midnight" },
        };
        bool found = false;
        for (const Part &p : parts) {
            if (holds(strInput, QLatin1String(p.word))) {
                apptStartTime = QString::fromLatin1(p.start);
                ttStart = QString::fromLatin1(p.mer);
                // The part of the day settles am or pm, so step 16 treats it like a spoken one.
                amPmFlag = 0;
                removeFromTitle(QString::fromLatin1(p.removed));
                found = true;
                break;
            }
        }
        if (!found) {
            // Two hours ahead, less late in the evening so that the start stays inside today:
            // 22:59 plus 60 minutes is 23:59, 23:30 plus 15 is 23:45, and from 23:55 on nothing is
            // added.
            int add = 120;
            if (h == 22) {
                add = 60;
            } else if (h == 23) {
                if (m <= 30)
                    add = 15;
                else if (m <= 45)
                    add = 10;
                else if (m <= 54)
                    add = 3;
                else
                    add = 0;
            }
            // Counted on the clock, so a start after a DST gap is a time
            // that exists; wall minutes only where that would leave the day.
            const QDateTime later = now.addSecs(qint64(add) * 60);
            const int total = h * 60 + m + add;
            const bool sameDay = later.isValid() && later.date() == today;
            const int sh = sameDay ? later.time().hour() : total / 60;
            const int sm = sameDay ? later.time().minute() : total % 60;
            apptStartTime = twelveHourText(sh, sm);
            ttStart = sh >= 12 ? QStringLiteral("pm") : QStringLiteral("am");
        }
    }

    // Step 11.
    int todayWords = 0;
    // Skipped when everyForm chose the weekday, so its choice is not widened by other days in the
    // phrase.
    if (strSelectedWeekDays.isEmpty()) {
        QDate earliest;
        QDate latest;
        QList<int> days;
        const QStringList words = Dcln;
        for (const QString &w : words) {
            if (std::none_of(std::begin(kNamedDays), std::end(kNamedDays),
                    [&w](const char *n) { return w == QLatin1String(n); }))
                continue;
            const bool relative = w == QLatin1String("today") || w == QLatin1String("tomorrow");
            // Counts "today" and "tomorrow" since the last weekday name; step 13 reads it.
            todayWords = relative ? todayWords + 1 : 0;
            // GetDayNo's reading, with the phrase's today.
            const int day = !relative         ? DateClass::GetDayNo(w)
                : wd < 0                      ? 0
                : w == QLatin1String("today") ? wd
                                              : (wd + 1) % 7;
            // Each day is placed within the seven days from today: on a Friday (5), "monday" is 3
            // days on.
            const QDate date = addDays(today, (day - wd + 7) % 7);
            if (!earliest.isValid() || date < earliest) {
                earliest = date;
                // Step 16 takes its day from todayDate, so the earliest named day becomes the
                // start.
                todayDate = QDateTime(date, now.time(), now.timeZone());
                strWeekDay = DateClass::GetWeekDay(weekDayOf(date));
            }
            if (!latest.isValid() || date > latest)
                latest = date;
            // Two forms of the same day, such as "monday" and "mon", count once.
            if (!days.contains(day)) {
                days.append(day);
                if (!strSelectedWeekDays.isEmpty())
                    strSelectedWeekDays += QLatin1Char(',');
                strSelectedWeekDays += QString::number(day);
            }
            if (days.size() >= 2) {
                if (!untilFromRepeat)
                    strUntilDate = dateText(latest);
                // From the second day on the names leave the title, and strInput is rebuilt to
                // match. The first stays, so targetDate in step 15 still finds the day to start
                // on; "today" and "tomorrow" stay for the tests of step 14.
                if (!relative) {
                    removeFromTitle(w);
                    strInput = framed(strTempInput);
                }
            }
        }
    }

    // Step 12.
    recc = recurrenceSentence(false);

    // Step 13.
    if (strSelectedWeekDays.split(QLatin1Char(','), Qt::SkipEmptyParts).size() >= 2
        && todayWords < 3) {
        // Two or more different days make a weekly repeat.
        isEveryWeek = true;
        setOption(2);
        // Cut from the title only; strInput keeps both words, and step 14 chooses its answer by
        // them.
        removeFromTitle(QStringLiteral("today"));
        removeFromTitle(QStringLiteral("tomorrow"));
    }

    // Step 14.
    const QString item = itemWord();
    const QString time = displayTime(apptStartTime);
    const QString full0 = fullDateOf(today, today);
    const QDate tomorrow = addDays(today, 1);
    const QDate twoOn = addDays(today, 2);
    const QString full1 = fullDateOf(tomorrow, today);
    const auto has = [this](const char *t) { return holds(strInput, QLatin1String(t)); };
    const bool till = has("till");
    const QString sp = QStringLiteral(" ");
    const bool hasToday = has("today");
    const bool hasTomorrow = has("tomorrow");
    const bool dayAfter = has(" day after ");
    // The combinations come before the single words, since "day after tomorrow" also contains
    // "tomorrow" and would be taken by a later branch.
    if (hasToday && has(" day after tomorrow ")) {
        startAt(today, false);
        isEveryWeek = true;
        strWeekDay = DateClass::GetWeekDay(wd);
        strUntilDate = dateText(twoOn);
        // Two separate days are stored as a weekly repeat on both weekdays, ended by the second
        // date.
        strSelectedWeekDays
            = QString::number(wd) + QLatin1Char(',') + QString::number(weekDayOf(twoOn));
        strResult = item + QStringLiteral(" is created for ") + full0 + sp + time + sp + ttStart
            + QStringLiteral(" and ") + fullDate(strUntilDate, today);
    } else if (dayAfter && hasTomorrow && !hasToday
        && strInput.count(QLatin1String("tomorrow")) > 1) {
        // "tomorrow" said twice with "day after" means both days, which follow each other, so a
        // daily repeat until the second one covers them.
        startAt(tomorrow, false);
        isEveryDay = true;
        recc = QStringLiteral("This is every day event");
        strUntilDate = dateText(twoOn);
        strResult = item + QStringLiteral(" is created for ") + full1 + sp + time + sp + ttStart
            + untilPiece(QStringLiteral(" till ")) + sp + recc;
    } else if (dayAfter && hasTomorrow) {
        startAt(twoOn, false);
        if (strUntilDate.isEmpty())
            strUntilDate = dateText(twoOn);
        if (twoOn.day() > rsrvDt.date().day()) {
            rsrvDt = rsrvDt.addDays(7);
            strUntilDate = dateText(rsrvDt.date());
        }
        strResult = item + QStringLiteral(" is created for ") + fullDateOf(twoOn, today) + sp + time
            + sp + ttStart;
        if (holds(strTempInput, QLatin1String(" till")))
            strResult += QStringLiteral(" till ") + strUntilDate;
    } else if (hasToday && hasTomorrow) {
        // Two days in a row again: daily, from today until tomorrow.
        startAt(today, false);
        isEveryDay = true;
        strUntilDate = dateText(tomorrow);
        strResult = item + QStringLiteral(" is created for ") + full0 + sp + time + sp + ttStart
            + QStringLiteral(" and ") + fullDate(strUntilDate, today);
    } else if (hasTomorrow) {
        startAt(tomorrow, false);
        if (asa == 1 && tomorrow.day() >= rsrvDt.date().day()) {
            rsrvDt = rsrvDt.addDays(7);
            strUntilDate = dateText(rsrvDt.date());
        }
        if (till)
            strResult = item + QStringLiteral(" is created from ") + full1 + sp + time + sp
                + ttStart + untilPiece(QStringLiteral(" till ")) + sp + recc;
        else
            strResult = item + QStringLiteral(" is created for you on ") + full1
                + QStringLiteral(" at ") + time + sp + ttStart + sp + recc;
    } else if (hasToday) {
        startAt(today, false);
        if (has(" and ") && !strUntilDate.isEmpty())
            strResult = item + QStringLiteral(" is created for you on ") + full0
                + QStringLiteral(" and ") + strUntilDate + QStringLiteral(" at ") + time + sp
                + ttStart + sp + recc;
        else if (till)
            strResult = item + QStringLiteral(" is created from ") + full0 + sp + time + sp
                + ttStart + untilPiece(QStringLiteral(" till "));
        else
            strResult = item + QStringLiteral(" is created for you on ") + full0
                + QStringLiteral(" at ") + time + sp + ttStart + sp + recc;
    }
    // An answer is complete at this point and the steps below must not run, as they would choose
    // the date again. This relies on strResult being empty when the run begins; clearEverything
    // has to come before each new phrase.
    if (!strResult.isEmpty()) {
        apptEndTime = endText();
        return;
    }

    // Step 15.
    const int weekDay = targetDate();

    // Step 16.
    if (asa == 1) {
        // The "from" form has set the start already. Without one the date stays empty and step 17
        // starts it today.
        if (!apptDateTime.isEmpty())
            apptEndDateTime = apptDateTime + sp + ttEnd;
    } else if ((weekDay == wd || weekDay < 0) && targetDay == 0) {
        // Reached when no day was named, or only today's weekday. The day comes from todayDate,
        // which step 11 may have moved.
        QDate base = makeDate(year, iMonth, todayDate.date().day());
        const int hourNo = hourNumber(apptStartTime);
        const bool pm = ttStart == QLatin1String("pm");
        // The start on the 24-hour clock, comparable with h: 5 pm is 17 and 12 pm stays 12.
        const int H = hourNo + (pm && hourNo <= 11 ? 12 : 0);
        const int M = minuteNumber(apptStartTime);
        const bool withMinutes = apptStartTime.contains(QLatin1Char(':'));
        const bool spoken = amPmFlag == 0;
        const bool am = ttStart == QLatin1String("am");
        if (weekDay == wd && h >= H) {
            // Today's weekday was named and its hour has come, so the next one is meant.
            base = addDays(base, 7);
        } else if (h == H && withMinutes && pm && m > M && !spoken) {
            base = addDays(base, 1);
            ttStart = QStringLiteral("am");
            nxtDay = 1;
        } else if ((h == H && spoken && am && m >= M) || (h > H && spoken && am)
            || (h > H && spoken && pm) || (h >= H && !withMinutes && pm && m > 0)
            || (h >= H && withMinutes && pm && m > M) || (h > H && am && !spoken && H < 3)) {
            // The time has gone by, so the same time tomorrow is taken, as for "9 am" said at
            // 10:00. An unspoken hour before 3 goes the same way: "at 2" said at 9:00 is 2 am
            // tomorrow, not this afternoon.
            base = addDays(base, 1);
            nxtDay = 1;
        } else if (h > H && withMinutes && pm && !spoken) {
            // A guessed pm that is over moves to the next morning: "at 5:30" said at 18:00 becomes
            // 5:30 am tomorrow.
            base = addDays(base, 1);
            ttStart = QStringLiteral("am");
            nxtDay = 1;
        } else if ((h > H && am && !spoken) || (h == H && am && m > M && !spoken)) {
            // A guessed am that is over becomes pm on the same day: "at 5" said at 9:00 is 5 pm
            // today.
            ttStart = QStringLiteral("pm");
        }
        if (apptDateTime.isEmpty()) {
            startAt(base, true);
        } else if (iNext == 1 && (numbr == 1 || isEveryWeek)) {
            // The date found by nextForm is kept, and just the time is put behind it.
            const QString fixed = apptDateTime;
            apptDateTime = fixed + sp + apptStartTime + sp + ttStart;
            apptEndDateTime = apptDateTime + sp + endText() + sp + ttEnd;
        } else if (iNext == 1) {
            startAt(base, true);
        }
    } else if (targetDay > 0) {
        QDate base = makeDate(year, iMonth, targetDay);
        int hv = hourNumber(apptStartTime);
        if (hv >= 12)
            hv += 12;
        if (ttStart == QLatin1String("pm") && hv <= 11)
            hv += 12;
        if (base == todayDate.date() && h >= hv)
            base = addDays(base, 1);
        // A date from nextForm goes before the one built from month and day.
        const QString dateFront = apptDateTime.isEmpty() ? dateText(base) : apptDateTime;
        apptDateTime = dateFront + sp + apptStartTime + sp + ttStart;
        apptEndDateTime = dateFront + sp + endText() + sp + ttEnd;
    } else {
        // A weekday other than today's, so the distance is one to six days.
        startAt(addDays(today, (weekDay - wd + 7) % 7), false);
    }

    // Step 17.
    const QString longForm = recurrenceSentence(true);
    recc = longForm;
    bool wasUnset = false;
    if (apptDateTime.isEmpty()) {
        // Remembered because startAt fills the date, and the answer for this case is worded
        // differently.
        wasUnset = true;
        startAt(today, true);
    }
    // fullDate reads a bare M/D/YYYY text, so the time behind the date has to come off first.
    const qsizetype dateEnd = scan(apptDateTime, u' ', 0);
    const QString startDate = dateEnd < 0 ? apptDateTime : apptDateTime.first(dateEnd);
    const QString fullStart = fullDate(startDate, today);
    if (wasUnset) {
        strResult = item + QStringLiteral(" is created for ") + full0 + sp + apptStartTime;
        if (!strUntilDate.isEmpty())
            strResult += QStringLiteral(" till ") + strUntilDate;
    } else if (till && asa == 1) {
        strResult = item + QStringLiteral(" is created for you on ") + fullStart + sp + time + sp
            + ttStart + untilPiece(QStringLiteral(" till "));
        // The "from" form stored a date alone; the time is added after the answer has been worded
        // from it.
        apptDateTime += sp + apptStartTime + sp + ttStart;
    } else if (till && (has(" weekend ") || iNext == 1)) {
        strResult = item + QStringLiteral(" is created for you on ")
            + fullWithTail(apptDateTime, today) + untilPiece(QStringLiteral(" till ")) + longForm;
    } else if (till && nxtDay == 1) {
        // Step 16 moved the start on by a day, so the answer names tomorrow.
        strResult = item + QStringLiteral(" is created from ") + full1 + sp + time + sp + ttStart
            + untilPiece(QStringLiteral(" till ")) + longForm;
    } else if (till) {
        strResult = item + QStringLiteral(" is created from ") + fullStart + sp + time + sp
            + ttStart + untilPiece(QStringLiteral(" till ")) + longForm;
    } else {
        strResult = item + QStringLiteral(" is created for you on ") + fullStart
            + QStringLiteral(" at ") + time + sp + ttStart + sp;
        // A one-day event would otherwise be announced as running until its own start.
        if (strUntilDate.contains(QLatin1Char('/')) && strUntilDate != startDate)
            strResult += QStringLiteral(" till ") + fullDate(strUntilDate, today);
        strResult += longForm;
    }
    // Stored last in the 12-hour form, or empty without a valid end; the dates above were built
    // from the same text.
    apptEndTime = endText();
}
