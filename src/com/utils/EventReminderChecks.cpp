/*
 * Decides whether an event or reminder may be saved or updated and works out the start, end and
 * alert instants of one that passes. The entries and a single clock reading become a Facts, which
 * is held against the kind's rule table row by row; the first failing row is toasted and named in
 * the Verdict. check() goes through that table twice, first for the handler's rules and then for
 * the dated ones, and a location item leaves between the two passes. The order of rows therefore
 * decides which message a user with several mistakes sees.
 */
#include "com/utils/EventReminderChecks.h"

#include "clock/Clock.h"
#include "clock/WallClock.h"
#include "com/model/AppModel.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"

#include <QTimeZone>

namespace EventReminderChecks {

namespace {

// Compared exactly: any other recurrence text, even an empty one, counts as repeating in
// firstFailing.
const QString kOneTime = QStringLiteral("One-time event");
const QString kNoAlert = QStringLiteral("None");

Message framed(const char *text)
{
    return { QString::fromUtf8(text), true };
}

Message plain(const char *text)
{
    return { QString::fromUtf8(text), false };
}

const Message kSampleNote = framed("Oops.. Tovra's sample notes are Read Only");
const Message kLocation = framed("Aah.. Tovra needs a location for the reminder !!");
const Message kWeekDay = framed("Hmm.. Tovra needs a day of the week to remind");
const Message kOnlyFuture
    = framed("Tovra can only capture events in future..select a future time.");

bool isPm(const QString &half)
{
    return half == QLatin1String("PM");
}

// The hour as the comparison reads it: 1..12, an hour of 0 being 12.
int clockHour(const QString &hour)
{
    // toInt gives 0 for an empty or non-numeric text, so such an hour reads as 12, just like "0"
    // and "00".
    const int h = hour.toInt();
    return h == 0 ? 12 : h;
}

// The local day of a date-time, also of a stored one whose time the clock
// skips (held with its fields, see WallClock::stored).
QDate localDay(const QDateTime &date)
{
    return WallClock::reading(date, Clock::zone()).date;
}

// A wall-clock time on the day, by the one rule for the nights the clock
// changes: a time it skips is the moment of the change, a time it repeats
// the first occurrence. So every entry has an instant.
QDateTime at(const QDateTime &day, int hour, int minute, int second)
{
    // Only the calendar day of `day` counts; the 23:59:59 a picked day carries is replaced by the
    // given time.
    return WallClock::instant(localDay(day), QTime(hour, minute, second), Clock::zone());
}

// True for 3 PM to 12 PM, for example, where the end is noon and so lies before the start. It only
// chooses the wording of a refusal, not whether there is one.
bool isTwelvePmEnd(const EventTimeModel &t)
{
    const int s = clockHour(t.estart_hrs);
    return isPm(t.estart_time) && isPm(t.eend_time) && s >= 1 && s <= 11
        && clockHour(t.eend_hrs) == 12;
}

// An untouched prompt text counts as no title. Blanks around it are ignored, but its letter case
// must match.
bool isPlaceholder(const QString &title, Kind kind)
{
    const QString trimmed = title.trimmed();
    const QLatin1StringView placeholder { kind == Kind::Event ? "Event title" : "Reminder title" };
    return trimmed.isEmpty() || trimmed == placeholder;
}

// Splits the rule table into the two passes of check(). A rule named here is also tested for
// location items; one left out is tested only for dated items.
bool isHandlerRule(Rule rule)
{
    return rule == Rule::SampleNote || rule == Rule::Title || rule == Rule::Location;
}

// Everything a rule looks at, taken once per check.
struct Facts
{
    Editor editor;
    Kind kind;
    // A reference, so a Facts must not outlive the entries it was built from.
    const Entries &entries;
    QDateTime now;
    QDateTime start;
    QDateTime end;
    std::optional<QDateTime> alert;
};

bool fails(Rule rule, const Facts &f)
{
    const Entries &e = f.entries;
    switch (rule) {
    case Rule::SampleNote:
        return e.noteId.contains(QLatin1String("Sample"));
    case Rule::Title:
        return isPlaceholder(e.title, f.kind);
    case Rule::Location:
        return e.locationMode
            && (e.locationText == QLatin1String("Select location") || e.locationId.isEmpty());
    case Rule::NoStartDate:
        return !e.startDate.isValid();
    case Rule::WeekDays:
        return e.recurrenceOption == QLatin1String("Weekly") && e.weekDays.isEmpty();
    case Rule::StartOnPastDay:
        return startVersusNow(f.start, f.now) == Past::EarlierDay;
    case Rule::StartEarlierToday:
        return startVersusNow(f.start, f.now) == Past::EarlierToday;
    case Rule::EndInPast:
        // Strictly before: an end exactly at the current instant passes.
        return f.end < f.now;
    case Rule::EndBeforeStart:
    case Rule::EndEqualsStart:
        // The comparison returns at most one of the two rules, so their rows never both fail for
        // the same entries.
        return CompareStartDateEndDate(e) == rule;
    case Rule::AlertInPast:
        return f.alert && *f.alert < f.now;
    case Rule::UntilBeforeStart:
        // Compares whole date-times, not just days, so on the same day the times decide; equal
        // values pass.
        return e.untilShown && e.untilDate.isValid() && e.untilDate < e.startDate;
    }
    return false;
}

const QList<RuleRow> &rulesOf(Kind kind)
{
    return kind == Kind::Event ? eventRules() : reminderRules();
}

// Runs the rows of the table that `wanted` picks, in order; the first that
// fails is shown and ends the run.
template <typename Pick>
std::optional<Rule> firstFailing(const Facts &f, Pick wanted, QString *toast)
{
    // Matters only for the edit control: its rows marked editOneTimeOnly are skipped for a
    // repeating item, while the new editor tests them for repeating items as well.
    const bool repeats = f.entries.recurrenceOption != kOneTime;
    for (const RuleRow &row : rulesOf(f.kind)) {
        if (!wanted(row.rule))
            continue;
        const Message &message = row.message(f.editor);
        if (!message.exists())
            continue;
        if (f.editor == Editor::Edit && row.editOneTimeOnly && repeats)
            continue;
        if (!fails(row.rule, f))
            continue;
        // Reached only once the rule has failed; a row without an editAtTwelvePm text keeps its
        // normal message.
        const bool twelvePm = f.editor == Editor::Edit && row.editAtTwelvePm.exists()
            && isTwelvePmEnd(f.entries.time);
        *toast = (twelvePm ? row.editAtTwelvePm : message).shown();
        ToastNotification::ShowToastMessage(*toast);
        return row.rule;
    }
    return std::nullopt;
}

Facts factsOf(Editor editor, Kind kind, const Entries &entries, const QDateTime &now)
{
    // The values follow the field order of Facts; end and alert start out empty and are filled in
    // by kind below.
    Facts f { editor, kind, entries, now, startInstant(entries.startDate, entries.time), {}, {} };
    if (kind == Kind::Event) {
        f.end = endInstant(entries.endDate, entries.time);
        f.alert = alertInstant(f.start, entries.reminderOption);
    } else {
        // The reminder table has no rows on end or alert, so these two only feed the verdict. An
        // accepted reminder thus has Alert set whatever its reminderOption says.
        f.end = f.start;
        f.alert = f.start;
    }
    return f;
}

// The second pass. On a refusal the outcome keeps its default, Refused, and the instants stay
// unset, so callers must look at passed() before using them.
Verdict refusedOrDated(const Facts &f)
{
    Verdict v;
    v.now = f.now;
    v.refusedBy = firstFailing(
        f, [](Rule rule) { return !isHandlerRule(rule); }, &v.toast);
    if (v.refusedBy)
        return v;
    v.outcome = Outcome::Dated;
    v.StartDt = f.start;
    v.EndDt = f.end;
    v.Alert = f.alert.has_value();
    if (f.alert)
        v.ReminderDate = *f.alert;
    return v;
}

} // namespace

QString Message::shown() const
{
    return framed ? QLatin1Char('\n') + text + QLatin1Char('\n') : text;
}

// Each row holds the rule, the new editor's text, the edit control's text, then the one-time-only
// flag and the 12 PM wording. An empty {} switches the rule off for that editor: sample notes are
// refused only in the edit control, a lacking location only in the new editor.
const QList<RuleRow> &eventRules()
{
    static const QList<RuleRow> rows {
        { Rule::SampleNote, {}, kSampleNote },
        { Rule::Title, framed("Aah.. Tovra needs a title for the event !!"),
            framed("Aah.. Tovra needs a title for the event...") },
        { Rule::Location, kLocation, {} },
        { Rule::WeekDays, kWeekDay, kWeekDay },
        { Rule::StartOnPastDay,
            framed("Tovra doesn't mind about past..select current or future date for start "
                   "date of event."),
            framed("Tovra doesn't mind about past..select current or future date for start "
                   "date of event."),
            true },
        { Rule::StartEarlierToday, kOnlyFuture, kOnlyFuture, true },
        { Rule::EndInPast,
            framed("Tovra doesn't mind about past..select current or future date for end date "
                   "of event."),
            framed("Tovra doesn't mind about past..select current or future date for end date "
                   "of event."),
            true },
        { Rule::EndBeforeStart, plain("End time should not preceed the start time"),
            framed("Aah.. End time can't be before start time..."), false,
            framed("Aah.. the end time can't be before start time...") },
        { Rule::EndEqualsStart, plain("An event can not start and end at the same date/time"),
            framed("Aah.. an event can't start and end on the same date/time") },
        { Rule::AlertInPast, plain("Alert time should be a future time"),
            framed("Tovra take you back in time..please select a future time to alert"), true },
        { Rule::UntilBeforeStart, plain("Until date can not be less than start date"),
            framed("Aah.. Until date cannot be before start date...") },
    };
    return rows;
}

// Unlike for events, the until date is tested before the week days and the past-start rules, so
// its message wins when several fail.
const QList<RuleRow> &reminderRules()
{
    static const QList<RuleRow> rows {
        { Rule::SampleNote, {}, kSampleNote },
        { Rule::Title, framed("Aah.. Tovra needs a title for the reminder !!"),
            framed("Aah.. Tovra needs a title for the reminder...") },
        { Rule::Location, kLocation, {} },
        // Guards a state the date pickers never leave.
        { Rule::NoStartDate, plain("Reminder needs a start date"),
            framed("Tovra needs a date to start reminding") },
        { Rule::UntilBeforeStart, plain("Until date can not be less than the start date"),
            framed("Aah.. Until date can't be before the start date") },
        { Rule::WeekDays, plain("Select atleast one of the days"), kWeekDay },
        { Rule::StartOnPastDay, plain("Start date should be a future date"), kOnlyFuture, true },
        { Rule::StartEarlierToday, plain("Start time should be a future time"), kOnlyFuture, true },
    };
    return rows;
}

const RuleRow &ruleRow(Kind kind, Rule rule)
{
    for (const RuleRow &row : rulesOf(kind))
        if (row.rule == rule)
            return row;
    // A rule the kind has no row for gives empty messages, so exists() is false for both editors.
    static const RuleRow none { rule, {}, {} };
    return none;
}

// Fills only the three shared fields; the caller must still set title, dates, time and the
// editor's own fields.
Entries Entries::withSharedChoices()
{
    const AppModel &model = AppModel::getInstance();
    Entries e;
    e.recurrenceOption = model.strSelectedRecurrenceOption;
    e.weekDays = model.arrWeekDays;
    e.reminderOption = model.strSelectedReminderOption;
    return e;
}

int hourOfDay(const QString &hour, const QString &half)
{
    // The remainder turns 12 into 0 before PM adds its 12 hours: "12" AM gives 0, "12" PM gives 12
    // and "3" PM gives 15. Any half other than "PM" counts as AM.
    const int h = clockHour(hour) % 12;
    return isPm(half) ? h + 12 : h;
}

QDateTime startInstant(const QDateTime &day, const EventTimeModel &time)
{
    // With seconds at 0, a start in the current minute is already past: 3:07 PM chosen at 3:07:20
    // PM gives 3:07:00, which startVersusNow reports as EarlierToday.
    return at(day, hourOfDay(time.estart_hrs, time.estart_time), time.estart_min.toInt(), 0);
}

QDateTime endInstant(const QDateTime &day, const EventTimeModel &time)
{
    return at(day, hourOfDay(time.eend_hrs, time.eend_time), time.eend_min.toInt(),
        time.eend_sec.toInt());
}

std::optional<qint64> alertOffsetSecs(const QString &option)
{
    if (option == kNoAlert)
        return std::nullopt;
    if (option == QLatin1String("On-Time"))
        return 0;
    // "15 Min" gives 15 * 60 = 900 and "2 Hrs" gives 7200; words after the unit are ignored. An
    // empty text yields no words, and value(0) is then an empty string that fails as a count.
    const QStringList words = option.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool isCount = false;
    const qint64 count = words.value(0).toLongLong(&isCount);
    // A negative count would put the alert after the start, so it falls back to the start itself.
    if (!isCount || count < 0)
        return 0;
    const QString unit = words.value(1);
    if (unit == QLatin1String("Min"))
        return count * 60;
    if (unit == QLatin1String("Hr") || unit == QLatin1String("Hrs"))
        return count * 3600;
    return 0;
}

std::optional<QDateTime> alertInstant(const QDateTime &start, const QString &option)
{
    const std::optional<qint64> offset = alertOffsetSecs(option);
    if (!offset)
        return std::nullopt;
    const QDateTime alert = start.addSecs(-*offset);
    // Brings the alert down to second 0 of its minute. A start of 0:10 with "15 Min" rings at
    // 23:55 the day before.
    return alert.addSecs(-alert.time().second());
}

Past startVersusNow(const QDateTime &start, const QDateTime &now)
{
    if (!(start < now))
        return Past::No;
    // The start is known to lie before now here, so a different day can only be an earlier one.
    return localDay(start) != localDay(now) ? Past::EarlierDay : Past::EarlierToday;
}

// Works on the 12-hour fields rather than on instants and leaves out the end's seconds: 3:07 to
// 3:07:30 still counts as equal.
std::optional<Rule> CompareStartDateEndDate(const Entries &entries)
{
    if (localDay(entries.startDate) != localDay(entries.endDate))
        return std::nullopt;
    const EventTimeModel &t = entries.time;
    const bool startPm = isPm(t.estart_time);
    const bool endPm = isPm(t.eend_time);
    // On one day, AM to PM always runs forward and PM to AM always backward, so the hours matter
    // only when both halves agree.
    if (!startPm && endPm)
        return std::nullopt;
    if (startPm && !endPm)
        return Rule::EndBeforeStart;
    const int s = clockHour(t.estart_hrs);
    const int e = clockHour(t.eend_hrs);
    // 12 AM is the first hour of the day and 12 PM the first of the afternoon.
    if (s != 12 && e == 12)
        return Rule::EndBeforeStart;
    if (s == 12 && e != 12)
        return std::nullopt;
    // From here both hours are 12 or neither is, so plain number order is time order: 9:45 to 9:15
    // has equal hours and 15 < 45, hence EndBeforeStart.
    const int sm = t.estart_min.toInt();
    const int em = t.eend_min.toInt();
    if (e == s && em == sm)
        return Rule::EndEqualsStart;
    if (e < s || (e == s && em < sm))
        return Rule::EndBeforeStart;
    return std::nullopt;
}

Verdict check(Editor editor, Kind kind, const Entries &entries)
{
    const Facts f = factsOf(editor, kind, entries, Clock::now());
    Verdict v;
    v.now = f.now;
    v.refusedBy = firstFailing(f, isHandlerRule, &v.toast);
    if (v.refusedBy)
        return v;
    // The new editor goes by the mode being entered, the edit control by what the stored item is
    // bound to. Such an item passes without StartDt, EndDt or ReminderDate, so callers must tell
    // LocationItem from Dated.
    const bool locationItem = editor == Editor::New ? entries.locationMode : entries.locationBound;
    if (locationItem) {
        v.outcome = Outcome::LocationItem;
        return v;
    }
    return refusedOrDated(f);
}

// Title, sample note and location are not tested here, and the clock is read anew rather than
// taken from an earlier check().
Verdict eventValidation(Editor editor, const Entries &entries)
{
    return refusedOrDated(factsOf(editor, Kind::Event, entries, Clock::now()));
}

Verdict reminderValidation(Editor editor, const Entries &entries)
{
    return refusedOrDated(factsOf(editor, Kind::Reminder, entries, Clock::now()));
}

} // namespace EventReminderChecks
