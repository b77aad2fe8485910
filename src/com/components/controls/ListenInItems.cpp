/*
 * Turns a spoken phrase into a stored event, reminder or to-do list and shows the answer.
 * runItemAction drives it: the to-do grammar is tried first and the repeat and date parsers
 * otherwise, their results are gathered in objData, Done_clickHandler saves from it, and the
 * reworded answer goes to the pop-up. The steps share the parser's members, above all strInput,
 * eventType, strTempInput and strResult, so their order matters. AppModel receives the list
 * entries, the repeat option and the type of a stored list; when nothing can be stored, the voice
 * item left there is cleared and the pop-up still opens.
 */
#include "com/components/controls/ListenInCore.h"
#include "com/components/popups/voice/ShowPopup.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/Class/RecurrenceClass.h"
#include "com/model/Class/TagClass.h"
#include "com/model/Class/ToDoListItem.h"
#include "com/model/DataModel/EventReminderDAO.h"
#include "com/model/DataModel/TodoListDAO.h"
#include "com/utils/DateClass.h"
#include "com/utils/EventUtils.h"
#include "com/utils/TringsClass.h"
#include "com/vemtik/nativeExtension/Android/VoiceInput.h"
#include "platform/clock/Clock.h"
#include "platform/clock/WallClock.h"

#include <initializer_list>
#include <optional>
#include <utility>

namespace {

const QString kToDo = QStringLiteral("ToDo");
const QString kAppointments = QStringLiteral("Appointments");
const QString kReminders = QStringLiteral("Reminders");
// The repeat that runItemAction starts from when no flag is set; Done_clickHandler compares with
// it to choose the until date.
const QString kOneTime = QString::fromLatin1(RecurrenceClass::FREQUENCY_OPTION_NAMES[0]);
const QString kListError
    = QStringLiteral("Error - 'Create list' command is not in proper structure");
// The answer when the parsed start names no day the calendar has.
const QString kUnreadable = QStringLiteral("Invalid Voice Command - Please try again");

// Plain case-sensitive substring search. Word borders exist only where an entry carries its own
// blanks: " remind" also finds "reminding", while " event " needs a blank on both sides.
bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *w : words) {
        if (text.contains(QLatin1String(w)))
            return true;
    }
    return false;
}

// QString::replace would change every occurrence; the list grammar must drop a filler word once
// and leave a later one in the name.
QString replaceFirst(const QString &text, const QString &from, const QString &to)
{
    QString out = text;
    const qsizetype at = out.indexOf(from);
    if (at >= 0)
        out.replace(at, from.size(), to);
    return out;
}

// A run of digits as a number; anything else is none.
std::optional<int> number(const QString &text)
{
    // Four digits are enough for a year and keep toInt far from overflow. Signs and blanks are
    // refused by the loop below.
    if (text.isEmpty() || text.size() > 4)
        return std::nullopt;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return text.toInt();
}

// M/D/YYYY; invalid when it names no day of the calendar.
QDate readDate(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return {};
    const auto month = number(parts[0]);
    const auto day = number(parts[1]);
    const auto year = number(parts[2]);
    if (!month || !day || !year)
        return {};
    // QDate itself checks the day against the month: "2/30/2025" passes the digit tests and comes
    // out invalid here.
    return QDate(*year, *month, *day);
}

struct DialTime
{
    int hour = 0;
    int minute = 0;
};

// "h", "h:mm" or "h:mm:ss" with an hour of the day and minutes below 60;
// an empty piece counts as 0.
std::optional<DialTime> readTime(const QString &text)
{
    // Splitting an empty text gives one empty piece, so it reads as 0:00 and not as a failure.
    // Callers that must tell a missing time apart have to test for it first.
    const QStringList parts = text.split(QLatin1Char(':'));
    // Also keeps the index into values within its three places.
    if (parts.size() > 3)
        return std::nullopt;
    int values[3] = { 0, 0, 0 };
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i].isEmpty())
            continue;
        const auto v = number(parts[i]);
        if (!v)
            return std::nullopt;
        values[i] = *v;
    }
    // Seconds are checked but not returned: "5:30:45" gives 5 and 30, "5:30:75" gives nothing.
    if (values[0] > 23 || values[1] > 59 || values[2] > 59)
        return std::nullopt;
    return DialTime { values[0], values[1] };
}

// Only the minute is padded: 5 and 3 give "5:03:00".
QString timeText(int hour, int minute)
{
    return QStringLiteral("%1:%2:00").arg(hour).arg(minute, 2, 10, QLatin1Char('0'));
}

// The instant of a 12-hour time on the day in the clock's zone; an hour
// without "AM" or "PM" reads as given.
QDateTime instant(const QDate &day, int hour, int minute, const QString &marker)
{
    // The remainder handles twelve o'clock: 12 AM becomes 0, 12 PM becomes 12 and 5 PM becomes 17.
    int h = hour;
    if (marker == QLatin1String("AM"))
        h = hour % 12;
    else if (marker == QLatin1String("PM"))
        h = hour % 12 + 12;
    return WallClock::instant(day, QTime(h, minute), Clock::zone());
}

// The trait tells the two sources apart: 0 for words taken from the phrase or list, 1 for the
// weekday and month names that Done_clickHandler adds.
TagClass tag(const QString &word, int trait)
{
    TagClass t;
    t.TagDescription = word.toLower();
    t.ContextualTrait = trait;
    return t;
}

QList<TagClass> keywordTags(const QString &text)
{
    TringsClass words;
    words.Activity = text;
    QList<TagClass> tags;
    for (const QString &w : words.DecodeString(AppModel::getInstance().acStopWords.items()))
        tags.append(tag(w, 0));
    return tags;
}

// Nothing was stored for this phrase: the result pop-up must not move the
// item an earlier phrase left there.
void forgetVoiceItem()
{
    AppModel &model = AppModel::getInstance();
    model.voiceItemID.clear();
    model.voiceItemType.clear();
}

// The parser's answer in the words the user sees. Each rule acts once, in
// order, on the parser's own text only: a title it has put in is quoted
// as it is, so "New Appointments" or a title holding "for you " stays whole.
QString rewordAnswer(const QString &answer, const QString &title)
{
    // The answer is kept as a row of pieces. Those marked quoted were put in by a rule and are
    // skipped by later ones. With the title "lunch", "Appointment is created for you today"
    // becomes the quoted "Event 'lunch'" and the open " is created for you today"; the last rule
    // then cuts "for you " from the open piece only, which gives "Event 'lunch' is created today".
    struct Piece
    {
        QString text;
        bool quoted;
    };
    QList<Piece> pieces { { answer, false } };
    const QString quotedTitle = QLatin1Char('\'') + title + QLatin1Char('\'');
    const std::pair<const char *, QString> rules[] = {
        { "Appointment", QStringLiteral("Event ") + quotedTitle },
        { "Reminder", QStringLiteral("Reminder ") + quotedTitle },
        { "Appointments", QStringLiteral("Event ") },
        { "Reminders", QStringLiteral("Reminder ") },
        { "ToDo list", QStringLiteral("ToDo list ") + quotedTitle },
        { "for you ", QString() },
    };
    for (const auto &[word, by] : rules) {
        const QString from = QString::fromLatin1(word);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (pieces[i].quoted)
                continue;
            const qsizetype at = pieces[i].text.indexOf(from);
            if (at < 0)
                continue;
            // A copy is needed, because the next line overwrites the piece that both halves are
            // cut from.
            const QString text = pieces[i].text;
            pieces[i] = { text.left(at), false };
            pieces.insert(i + 1, { by, true });
            pieces.insert(i + 2, { text.mid(at + from.size()), false });
            // Ends this rule after its first hit; a second occurrence of the word is left for the
            // rules that follow.
            break;
        }
    }
    QString out;
    for (const Piece &piece : pieces)
        out += piece.text;
    return out;
}

// Stateless, but kept for the whole run so nothing is made per phrase.
EventReminderDAO &eventStore()
{
    static EventReminderDAO dao;
    return dao;
}

TodoListDAO &todoStore()
{
    static TodoListDAO dao;
    return dao;
}

// Ties a flag of the parser to a repeat name. The member pointer lets runItemAction read the flags
// in a loop through this->*row.flag.
struct RepeatRow
{
    bool VoicePhraseParser::*flag;
    int option; // position in RecurrenceClass::FREQUENCY_OPTION_NAMES
    bool counted; // carries num
    bool shared; // becomes AppModel's repeat option
};

// The first flag set decides, in this order.
constexpr RepeatRow kRepeats[] = {
    { &VoicePhraseParser::isEveryDay, 1, false, true },
    { &VoicePhraseParser::isEveryWeek, 2, false, true },
    { &VoicePhraseParser::isEveryMonth, 3, false, true },
    { &VoicePhraseParser::isEveryYear, 4, false, true },
    { &VoicePhraseParser::isEveryXDays, 5, true, false },
    { &VoicePhraseParser::isEveryXWeeks, 6, true, false },
    { &VoicePhraseParser::isEveryXMonths, 7, true, false },
    { &VoicePhraseParser::isEveryXYears, 8, true, false },
    { &VoicePhraseParser::isEveryXDayOfWeek, 9, true, false },
    { &VoicePhraseParser::isEveryAltDay, 10, false, false },
    { &VoicePhraseParser::isEveryAltDayOfWeek, 14, false, false },
    { &VoicePhraseParser::isEveryAltWeek, 11, false, false },
    { &VoicePhraseParser::isEveryAltMonth, 12, false, false },
    { &VoicePhraseParser::isEveryAltYear, 13, false, false },
};

} // namespace

// The first matching group decides, so the order is the priority: " remind me of the meeting " is
// a reminder although it also holds " meeting ". A to-do needs both a list word and "create" or
// "make". For an item phrase CheckForTodo may still change the kind set here.
QString ListenInCore::getCommandType(const QString &)
{
    const QString &s = strInput;
    if (containsAny(s,
            { " reminders", " reminder ", " alarm ", " remind", " dinner ", " lunch", " alert" }))
        eventType = kReminders;
    else if (containsAny(
                 s, { " appointment", " event ", " meet ", " meeting ", " visit ", " schedule " }))
        eventType = kAppointments;
    else if (containsAny(s, { "list", " todo ", " to do " })
        && containsAny(s, { "create", "make" }))
        eventType = kToDo;
    else if (containsAny(s, { "look up info", "lookup info" }))
        eventType = QStringLiteral("Tag");
    else
        eventType = QStringLiteral("invalid");
    return eventType;
}

QString ListenInCore::getEventName(const QString &kind) const
{
    if (kind == kAppointments)
        return QStringLiteral("Appointment");
    if (kind == kReminders)
        return QStringLiteral("Reminder");
    return kind;
}

// Reads " create NAME list with ITEMS " from strInput. True means the phrase is a to-do list, not
// that it could be read: without " with " only the error text is set and no items are filled,
// which later keeps Done_clickHandler from storing anything.
bool ListenInCore::CheckForTodo()
{
    const QString &s = strInput;
    if (s.contains(QLatin1String("appointment")))
        return false;
    if (!containsAny(s, { "create ", "make " }) || !containsAny(s, { "list ", "todo ", "to do " }))
        return false;
    eventType = kToDo;

    const QString with = QStringLiteral(" with ");
    const qsizetype first = s.indexOf(with);
    if (first < 0) {
        strResult = kListError;
        return true;
    }
    // The added blank replaces the one that " with " took, so that " list " at the end of the name
    // can still match below.
    QString name = s.left(first) + QLatin1Char(' ');
    const qsizetype from = first + with.size();
    const qsizetype second = s.indexOf(with, from);
    // A second " with " ends the items; what follows it is ignored.
    strListItems = QLatin1Char(' ') + (second < 0 ? s.mid(from) : s.mid(from, second - from));

    if (name.contains(QLatin1String(" create "))) {
        name = replaceFirst(name, QStringLiteral(" create "), QStringLiteral(" "));
        name = replaceFirst(name, QStringLiteral(" a "), QString());
    } else {
        name = replaceFirst(name, QStringLiteral(" make "), QStringLiteral(" "));
        name = replaceFirst(name, QStringLiteral(" a "), QStringLiteral(" "));
    }
    for (const char *w : { "todo ", " to do ", " todo list ", " list " })
        name = replaceFirst(name, QString::fromLatin1(w), QStringLiteral(" "));
    strListName = name.trimmed();
    if (strListName.isEmpty())
        strListName = QStringLiteral("New ") + eventType;

    // Turns the last joint into a comma like the others: " milk, eggs and tea " ends as milk, eggs
    // and tea in three entries. "milk, and eggs" gives two commas in a row, and the empty piece
    // between them is skipped.
    QString items = replaceFirst(strListItems, QStringLiteral(" and "), QStringLiteral(", "));
    items = replaceFirst(items, QStringLiteral(" items "), QStringLiteral(" "));
    items = replaceFirst(items, QStringLiteral(" item "), QStringLiteral(" "));
    items.remove(QLatin1Char(' '));
    arrListItems = items.split(QLatin1Char(','), Qt::SkipEmptyParts);

    strResult = eventType + QStringLiteral(" list '") + strListName
        + QStringLiteral("' is created for you with items ") + arrListItems.join(QLatin1Char(','));
    return true;
}

// For an appointment the title is cut where its place or time begins. Padding lets a marker match
// at either end of the title, and a marker at the very start leaves an empty head, so the title
// stays as it was.
QString ListenInCore::getTitle(const QString &kind, const QString &title) const
{
    const QString padded = QLatin1Char(' ') + title + QLatin1Char(' ');
    QString result = title;
    if (kind == kAppointments) {
        // The order of this list decides, not the position in the text: "lunch at noon on friday"
        // is cut at " on " and keeps "lunch at noon".
        for (const char *marker : { " on ", " from ", " at " }) {
            const qsizetype at = padded.indexOf(QLatin1String(marker));
            if (at < 0)
                continue;
            const QString head = padded.left(at);
            if (head.contains(QLatin1String(" create ")))
                result = head.section(QStringLiteral(" create "), 1, 1);
            else if (!head.isEmpty())
                result = head;
            break;
        }
    } else if (kind == kReminders) {
        result = padded;
    }
    result = result.trimmed();
    // Blanks alone are no title either.
    if (result.isEmpty())
        result = QStringLiteral("New ") + kind;
    return result;
}

// Relies on runItemAction having filled objData and the parser members for this same phrase. Lists
// and dated items take separate paths, and either one can end without a save.
void ListenInCore::Done_clickHandler()
{
    AppModel &model = AppModel::getInstance();
    // Read once, so that the date, weekday and hour used below belong to the same moment.
    const QDateTime now = Clock::now();
    const QDate today = now.date();
    const int todayIndex = DateClass::weekDayIndex(today);

    if (objData.EventType == kToDo) {
        // Reached when the list phrase had no " with " part or nothing usable after it; strResult
        // already holds the answer to show.
        if (objData.Items.isEmpty()) {
            forgetVoiceItem();
            return;
        }
        // The entries travel in this AppModel list and not in data, so those of an earlier list
        // must go first. Their IDs count from 1.
        model.arrTodoListItems.clear();
        OptionDataClass data;
        data.Mode = QStringLiteral("SAVE_TODO");
        data.EvtRemName = strListName;
        data.EvtRemDate = now;
        data.EvtRemType = QStringLiteral("Todo");
        data.selContextID = QStringLiteral("");
        data.selContextName = QStringLiteral("");
        // The name and all entries are joined, as in "shopping milk eggs", so that each of them
        // can supply search tags.
        QString tagText = strListName;
        for (qsizetype i = 0; i < objData.Items.size(); ++i) {
            ToDoListItem entry;
            entry.ItemTitle = objData.Items[i];
            entry.ItemType = QStringLiteral("Other");
            entry.ItemID = int(i + 1);
            model.arrTodoListItems.append(QVariant::fromValue(entry));
            tagText += QLatin1Char(' ') + objData.Items[i];
        }
        QList<TagClass> tags = keywordTags(tagText);
        tags.append(tag(DateClass::GetWeekDay(todayIndex), 1));
        // The name lookup counts months from 0 while QDate counts from 1.
        tags.append(tag(DateClass::GetFullMonthName(today.month() - 1), 1));
        data.acTags = TagClass::toVariantList(tags);
        model.voiceItemType = QStringLiteral("Todo");
        storeTodo(data);
        return;
    }

    // The text has the form "3/5/2025 5:30:00 pm". Only the date and time pieces are read here;
    // the AM or PM comes from ttStart. Without a time piece, value(1) is empty and the start reads
    // as 0:00.
    const QStringList parts = objData.DateTime.split(QLatin1Char(' '));
    const QDate day = readDate(parts[0].split(QLatin1Char('/')).mid(0, 3).join(QLatin1Char('/')));
    const auto start = readTime(parts.value(1));
    // Checked before anything is built, since an invalid day would give no usable instant.
    // runItemAction shows the text set here in place of the parser's answer.
    if (!day.isValid() || !start) {
        strResult = kUnreadable;
        forgetVoiceItem();
        return;
    }

    QList<TagClass> tags = keywordTags(voiceCommandInput);
    tags.append(tag(DateClass::GetWeekDay(DateClass::weekDayIndex(day)), 1));
    tags.append(tag(DateClass::GetMonthName(day.month() - 1), 1));

    // Replaces the option runItemAction set, so for a dated item AppModel ends up with the same
    // repeat as the stored item.
    model.strSelectedRecurrenceOption = objData.RepeatType;

    // Reduces a 24-hour value to the dial, 17 to 5, because the hour is stored beside an AM or PM
    // marker.
    int h = start->hour > 12 ? start->hour - 12 : start->hour;
    int m = start->minute;
    QString startMarker = ttStart.toUpper();
    // An end without its own marker is taken to lie in the same half of the day as the start.
    const QString spokenEndMarker = ttEnd.isEmpty() ? startMarker : ttEnd.toUpper();
    QString endMarker = spokenEndMarker;

    // A morning nine today is taken as now; nine in the evening ("tonight")
    // is meant as said.
    if (day.month() == today.month() && day.day() == today.day() && h == 9
        && startMarker != QLatin1String("PM")) {
        // At 14:05 this gives 2, 5 and "PM"; at 0:20 it gives 12, 20 and "AM".
        const int hour = now.time().hour();
        h = hour % 12 == 0 ? 12 : hour % 12;
        m = now.time().minute();
        startMarker = hour >= 12 ? QStringLiteral("PM") : QStringLiteral("AM");
        if (ttEnd.isEmpty())
            endMarker = startMarker;
    }

    int endHour = h;
    // Without a spoken end the item lasts 15 minutes but stays within its hour: 5:30 ends at 5:45
    // and 5:50 at 5:59. The hour and marker therefore never need to roll over.
    int endMinute = m < 45 ? m + 15 : 59;
    // The test for empty is needed because readTime takes an empty text as 0:00. If the end cannot
    // be read, the default above stays.
    if (!objData.EndTime.isEmpty()) {
        // Rebuilt from its hour and minutes: appending to the spoken text
        // gave times such as "5:30:00:00" that read as no instant.
        if (const auto end = readTime(objData.EndTime)) {
            endHour = end->hour > 12 ? end->hour - 12 : end->hour;
            endMinute = end->minute;
            // The marker may have been moved to that of the current time above; a spoken end goes
            // back to the one taken from the phrase.
            endMarker = spokenEndMarker;
        }
    }
    const QString startText = timeText(h, m);
    const QString endText = timeText(endHour, endMinute);

    QString monthWeekDay = QStringLiteral("");
    // A weekly repeat that names no weekday takes today's, as a name and as an index, so that it
    // has a day to fall on.
    if (objData.RepeatType == QLatin1String("Weekly") && strWeekDay.isEmpty()) {
        strWeekDay = DateClass::GetWeekDay(todayIndex);
        strSelectedWeekDays = QString::number(todayIndex);
    } else if (objData.RepeatType == QLatin1String("Monthly")) {
        strWeekDay = QStringLiteral("");
        monthWeekDay = DateClass::GetWeekDay(todayIndex);
    }

    EventReminderObject item;
    item.EventReminderTitle = getTitle(objData.EventType, objData.Title).trimmed();
    item.StartDt = instant(day, h, m, startMarker);
    item.EndDt = instant(day, endHour, endMinute, endMarker);
    item.StartTime = startText + QLatin1Char(' ') + startMarker;
    item.EndTime = endText + QLatin1Char(' ') + endMarker;
    item.EventReminderType = objData.EventType;
    item.AlertBeforeType = QStringLiteral("On-Time");
    item.FrequencyName = objData.RepeatType;
    item.FrequencyValue = objData.RepeatValue;
    item.WeekDays = strWeekDay;
    item.WeekNo = 0;
    item.MonthWeekDay = monthWeekDay;
    item.SelectedWeekDays = strSelectedWeekDays;
    // A spoken last day counts from its midnight in the clock's zone. An empty or impossible date
    // is invalid and falls through: a one-time item then ends with itself, and a repeating one
    // gets the limit RecurrenceClass gives for its type.
    const QDate until = readDate(objData.UntilDate);
    if (until.isValid())
        item.UntillDt = until.startOfDay(Clock::zone());
    else if (objData.RepeatType == kOneTime)
        item.UntillDt = item.EndDt;
    else
        item.UntillDt = RecurrenceClass::getUntilDate(objData.RepeatType, item.StartDt);
    item.ReminderDate = item.StartDt;
    item.Alert = objData.EventType == kAppointments;
    item.ContextID = QStringLiteral("");
    item.acTags = tags;

    OptionDataClass data;
    data.evtRemDetails = item;
    storeEventReminder(data);
}

// The order is fixed: parse, fill objData, save, then reword the answer, because the save may
// replace strResult.
void ListenInCore::runItemAction()
{
    // Cleared for each phrase, since CheckForTodo returns early on a malformed list and would
    // otherwise leave the previous list's items to be saved again.
    strListName.clear();
    strListItems.clear();
    arrListItems.clear();
    objData = VoiceActivity();

    Dcln = DecodeArray;
    if (!CheckForTodo())
        CheckForRecurring();

    // readTime knows digits only, so the word has to become a time before the save: "3/5/2025
    // noon" turns into "3/5/2025 12:00:00 pm".
    if (apptStartTime == QLatin1String("noon")) {
        apptStartTime = QStringLiteral("12:00:00");
        apptDateTime
            = apptDateTime.section(QLatin1Char(' '), 0, 0) + QStringLiteral(" 12:00:00 pm");
    }

    strTempInput = EventUtils().GetTitle(strTempInput);
    const bool todo = eventType == kToDo;
    if (todo) {
        // Still empty only when the list phrase could not be read, because CheckForTodo gives a
        // readable list a name itself.
        if (strListName.isEmpty())
            strListName = QStringLiteral("New ") + eventType;
    } else if (strTempInput.isEmpty()) {
        strTempInput = QStringLiteral("New ") + eventType;
    }
    // This title goes to the answer and the pop-up; the stored title of an appointment may be
    // shorter, as getTitle cuts it once more.
    const QString title = strTempInput;

    AppModel &model = AppModel::getInstance();
    objData.Action = eventType + QStringLiteral(" created as '") + (todo ? strListName : title)
        + QLatin1Char('\'');
    objData.StrMsg = QStringLiteral("Alert");
    objData.Title = title;
    objData.Response = strResult;
    objData.EventType = eventType;
    objData.DateTime = apptDateTime;
    objData.EndDateTime = apptEndDateTime;
    objData.Time = apptStartTime;
    objData.EndTime = apptEndTime;
    objData.UntilDate = strUntilDate;
    objData.Items = arrListItems;
    objData.WeekDays = strWeekDay;
    objData.SelectedWeekDays = strSelectedWeekDays;
    // Defaults for a phrase without a repeat; the loop below overrides them when a flag is set.
    objData.RepeatValue = 0;
    objData.RepeatType = kOneTime;
    model.strSelectedRecurrenceOption = strSelectedRecurrenceOption;
    // Only the first set flag counts. With isEveryXDays set and num at 3, the type is the name at
    // position 5 and the value is 3; if isEveryDay is set as well, its row comes first and the
    // value stays 0.
    for (const RepeatRow &row : kRepeats) {
        if (!(this->*row.flag))
            continue;
        objData.RepeatType
            = QString::fromLatin1(RecurrenceClass::FREQUENCY_OPTION_NAMES[row.option]);
        if (row.counted)
            objData.RepeatValue = num;
        if (row.shared)
            model.strSelectedRecurrenceOption = objData.RepeatType;
        break;
    }

    model.num = num;
    model.noteID = QStringLiteral("");

    Done_clickHandler();

    // Runs after the save so that it works on the final text. objData.Response keeps the parser's
    // wording.
    strResult = rewordAnswer(strResult, title);

    if (model.voiceInput)
        model.voiceInput->listen(VoiceInput::AudioMute);
    model.isVoiceCommand = true;
    // Opens even when nothing was stored, which is why the failing paths of the save clear the
    // voice item first.
    showResponse(title, strResult);
}

// Called only with a readable day and start time, so a replacement need not check for them.
void ListenInCore::storeEventReminder(const OptionDataClass &data)
{
    eventStore().createEventReminder(data);
}

// Called only for a list with at least one entry; the entries are in AppModel's arrTodoListItems,
// while data carries the name, date and tags.
void ListenInCore::storeTodo(const OptionDataClass &data)
{
    todoStore().createTodo(data);
}

void ListenInCore::showResponse(const QString &title, const QString &response)
{
    ShowPopup::ShowResponsePopup(hostWidget(), QStringLiteral("Alert"), title, response, true);
}
