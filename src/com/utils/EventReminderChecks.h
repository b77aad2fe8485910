#pragma once

#include "com/model/Class/EventTimeModel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The Save/Update checks of events and reminders and the instants they rest
// on, shared by the new-item editor and the edit control so both follow one
// copy of the rules. The editors hand in their entries; a refusal is shown as
// a toast here, and the first failing rule ends the check.
namespace EventReminderChecks {

// Which editor runs the check: the inline editor of a new item, or the edit
// control of a stored one. Their rules differ in texts and in a few rules.
enum class Editor { New, Edit };
enum class Kind { Event, Reminder };

enum class Rule {
    SampleNote,
    Title,
    Location,
    NoStartDate,
    WeekDays,
    StartOnPastDay,
    StartEarlierToday,
    EndInPast,
    EndBeforeStart,
    EndEqualsStart,
    AlertInPast,
    UntilBeforeStart,
};

struct Message
{
    QString text; // empty: the editor has no such rule
    bool framed = false; // shown with a line break before and after

    bool exists() const { return !text.isEmpty(); }
    QString shown() const;
};

// One row of an editor's rule table.
struct RuleRow
{
    Rule rule;
    Message newEditor;
    Message editControl;
    // The edit control lets repeating items through: their alert moves on to
    // the next occurrence instead.
    bool editOneTimeOnly = false;
    // Edit control, end before start with both times PM, the start hour 1 to
    // 11 and the end hour 12.
    Message editAtTwelvePm = {};

    const Message &message(Editor editor) const
    {
        return editor == Editor::New ? newEditor : editControl;
    }
};

// The rules in the order they are tested, the Save/Update handler's first.
const QList<RuleRow> &eventRules();
const QList<RuleRow> &reminderRules();
const RuleRow &ruleRow(Kind kind, Rule rule);

// What the checks read of an editor and of the shared choice fields.
struct Entries
{
    QString title; // acTitle[0].title
    QDateTime startDate; // xStartDate; a picked day arrives at 23:59:59
    QDateTime endDate; // xEndDate
    QDateTime untilDate; // xUntillDate; invalid when none
    bool untilShown = false;
    EventTimeModel time;
    QString recurrenceOption = QStringLiteral("One-time event");
    QStringList weekDays;
    QString reminderOption = QStringLiteral("None");

    // New editor only.
    bool locationMode = false;
    QString locationText; // the Location row
    QString locationId;

    // Edit control only.
    QString noteId; // UNoteID of the stored item
    bool locationBound = false;

    // The three choice fields from AppModel.
    static Entries withSharedChoices();
};

// ---- The 12-hour clock and the instants ----------------------------------

// Hour of the day 0..23: AM "12", "0" and "00" are 0, PM "12" is 12, other
// PM hours add 12.
int hourOfDay(const QString &hour, const QString &half);

// The calendar day of `day` (read in Clock::zone()) at the given 12-hour
// time; the start's seconds are 0, the end keeps its own.
QDateTime startInstant(const QDateTime &day, const EventTimeModel &time);
QDateTime endInstant(const QDateTime &day, const EventTimeModel &time);

// Seconds before the start at which an alert option rings: none for "None",
// 0 for "On-Time", else "<count> Min|Hr|Hrs ...". A text that does not read
// this way alerts at the start, so an item with an alert always has an
// instant.
std::optional<qint64> alertOffsetSecs(const QString &option);

// The alert instant: the start minus the offset as elapsed time, so it rolls
// back over midnight, month and year ends and across a DST change. None for
// "None".
std::optional<QDateTime> alertInstant(const QDateTime &start, const QString &option);

enum class Past { No, EarlierDay, EarlierToday };
Past startVersusNow(const QDateTime &start, const QDateTime &now);

// ---- The checks ----------------------------------------------------------

// The same-day comparison of end and start times: nothing when the end is
// later or the two lie on different days, else EndBeforeStart or
// EndEqualsStart.
std::optional<Rule> CompareStartDateEndDate(const Entries &entries);

enum class Outcome {
    Refused,
    LocationItem, // saved as a location item; no dated rule applied
    Dated, // every rule passed; the instants below are set
};

struct Verdict
{
    Outcome outcome = Outcome::Refused;
    std::optional<Rule> refusedBy;
    QString toast; // the text shown, as shown

    // Set for Outcome::Dated. A reminder ends and alerts at its start.
    QDateTime StartDt;
    QDateTime EndDt;
    bool Alert = false;
    QDateTime ReminderDate; // set exactly when Alert is true
    QDateTime now; // the one reading of the clock the check used

    bool passed() const { return outcome != Outcome::Refused; }
};

// Save (new editor) or Update (edit control): the handler's rules, then the
// checks of the kind. Reads Clock::now() once; shows the refusal's toast.
Verdict check(Editor editor, Kind kind, const Entries &entries);

// The dated checks alone, after the handler's rules.
Verdict eventValidation(Editor editor, const Entries &entries);
Verdict reminderValidation(Editor editor, const Entries &entries);

} // namespace EventReminderChecks
