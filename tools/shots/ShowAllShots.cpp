// The show-all screen: each of its lists with two months of items, the notes
// also turned, and a list without items.

#include "Shots.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/views/ShowAllView.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QDateTime>
#include <QVariantMap>
#include <functional>

namespace {

using Make = std::function<QVariantMap(int)>;

// A month of n rows, all of them held, so no row asks for more.
QVariantMap month(const QString &mm, int n, const Make &make)
{
    // The day is 2 + 3 * (n - i): five rows fall on the 14th, 11th, 8th, 5th and 2nd, three rows
    // on the 8th, 5th and 2nd. More than ten rows would run past the end of the month and give
    // invalid dates.
    QVariantList rows;
    for (int i = 1; i <= n; ++i) {
        QVariantMap r = make(i);
        r.insert("Count", n);
        // Each row dated in its month, newest first as the query answers.
        const QDateTime when(QDate(2025, mm.toInt(), 2 + 3 * (n - i)), QTime(9, 30));
        // Only dates the maker has already set are replaced, so a kind without a StartDate does
        // not gain one. What a maker puts there, such as kWhen, is just a placeholder that marks
        // the field as present.
        for (const char *key : { "CreatedDateTime", "LastModifiedDateTime", "StartDate" })
            if (r.contains(key))
                r.insert(key, when);
        rows << r;
    }
    return { { "Month", mm }, { "Year", "2025" }, { "Data", rows } };
}

QVariantList twoMonths(const Make &make)
{
    // June comes before May, newest first like the rows inside each month.
    return { month("06", 5, make), month("05", 3, make) };
}

const QDateTime kWhen(QDate(2025, 6, 14), QTime(9, 30));

QVariantMap note(int i)
{
    static const char *titles[] { "Trip plan", "Groceries", "Book club", "Garden", "Budget" };
    // Titles go by i % 5: row 1 is "Groceries 1" and row 5 wraps round to "Trip plan 5".
    return { { "UNoteID", QString("N%1").arg(i) },
        { "NoteTitle", QString("%1 %2").arg(titles[i % 5]).arg(i) }, { "CreatedDateTime", kWhen },
        { "LastModifiedDateTime", kWhen } };
}

Make attachment(const char *kind, const char *title, const char *ext)
{
    // The pointers are captured, not the characters, so callers have to pass string literals or
    // other text that outlives the returned maker.
    return [=](int i) {
        return QVariantMap { { "AttachmentType", kind },
            { "UNoteAttachmentID", QString("A%1").arg(i) },
            { "AttachmentTitle", QString("%1 %2").arg(title).arg(i) },
            { "OriginalFileName", QString("%1%2.%3").arg(kind).arg(i).arg(ext) },
            { "FileName", QString("item%1.%2").arg(i).arg(ext) }, { "UNoteID", "N1" },
            { "ItemSize", 20480 * i }, { "CreatedDateTime", kWhen } };
    };
}

Make eventReminder(const char *kind, const char *title)
{
    // As in attachment(), kind and title have to outlive the maker. The StartDate spread over days
    // is overwritten by month().
    return [=](int i) {
        return QVariantMap { { "EventReminderType", kind },
            { "EventReminderTitle", QString("%1 %2").arg(title).arg(i) },
            { "UEventReminderID", QString("E%1").arg(i) }, { "StartDate", kWhen.addDays(i) },
            { "UContextID", "" } };
    };
}

QVariantMap todo(int i)
{
    QVariantList items;
    for (const char *item : { "Milk", "Bread", "Apples" })
        items << QVariantMap { { "ItemTitle", item }, { "Status", false } };
    return { { "ItemType", "Todo" }, { "UTodoID", QString("T%1").arg(i) },
        { "TodoTitle", QString("Shopping %1").arg(i) }, { "StartDate", kWhen },
        { "TodoItems", items } };
}

// Lists whose texts wrap: a long item, a long title.
QVariantMap wrappingTodo(int i)
{
    QVariantMap list = todo(i);
    // value() and toList() give copies, as does toMap() below. Each changed row therefore has to
    // be put back into the list, and the list back into the map at the end, or the changes are
    // lost.
    QVariantList items = list.value("TodoItems").toList();
    for (QVariant &item : items) {
        QVariantMap row = item.toMap();
        row.insert("ItemType", "Grocery");
        item = row;
    }
    // Odd rows get the long text as their second item, even rows as their title. With five rows,
    // 1, 3 and 5 wrap inside the list and 2 and 4 in the heading.
    if (i % 2 == 1) {
        QVariantMap item = items.at(1).toMap();
        item.insert("ItemTitle", "Pick up the parcel from the post office on the way home");
        items[1] = item;
    } else {
        list.insert("TodoTitle", QString("Everything for the weekend at the lake %1").arg(i));
    }
    list.insert("TodoItems", items);
    return list;
}

QVariantMap clue(int i)
{
    return { { "AttachmentType", "RECOMMENDATION" }, { "RecommendationType", "Web" },
        { "URecommendationID", QString("C%1").arg(i) },
        { "AttachmentTitle", QString("Weekend markets %1").arg(i) },
        { "Url", QString("https://example.org/markets/%1").arg(i) }, { "CreatedDateTime", kWhen } };
}

// Opens the screen in the given mode, lets its real query finish, then broadcasts an answer of its
// own that carries the prepared months.
void showList(Stage &s, const QString &mode, const QVariantList &months)
{
    ShowAllView::registerWithUi();
    OptionDataClass data;
    data.Mode = mode;
    // Of the modes used here, only this one lists the content of a chosen notebook, so it needs an
    // id and a name.
    if (mode == QLatin1String("SHOW_NOTEBOOKS_CONTENT")) {
        data.selContextID = QStringLiteral("NB-1");
        data.selContextName = QStringLiteral("Travel");
    }
    s.screens()->pushScreen(UiRegistry::screen("ShowAllView"), QVariant::fromValue(data));
    // The screen's own query answers first; the rows below stand in for it.
    settleAnswers();
    s.showToast(QString());
    // Sent only after settleAnswers(): a database answer arriving later could replace the prepared
    // rows.
    OptionDataClass answer;
    // The answer's mode is looked up from the request's. The result is dereferenced, so mode has
    // to be one that modeInfo() knows.
    answer.Mode = QString(ShowAllView::modeInfo(mode)->answerMode);
    answer.selContextID = data.selContextID;
    answer.resultArr = months;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, answer);
}

Shot list(const char *name, const char *mode, Qt::Orientation o, std::function<QVariantList()> rows)
{
    // rows is called when the shot is arranged, not when it is registered, so the item maps are
    // built only for a shot that is drawn.
    return { name, o, [mode, rows](Stage &s) { showList(s, mode, rows()); } };
}

// The list as the packaged database answers it: the sample notes' items.
Shot stored(const char *name, const char *mode)
{
    return { name, Qt::Vertical, [mode](Stage &s) {
                ShowAllView::registerWithUi();
                OptionDataClass data;
                data.Mode = QString::fromLatin1(mode);
                s.screens()->pushScreen(
                    UiRegistry::screen("ShowAllView"), QVariant::fromValue(data));
                // Nothing is broadcast here, so the picture depends on the query having answered
                // before arranging ends.
                settleAnswers();
            } };
}

const ShotRegistration registration { [] {
    const auto notes = [] { return twoMonths(note); };
    // "showall-empty" still goes through list(): its answer arrives with no months in it, whatever
    // videos the packaged database holds.
    return QList<Shot> {
        list("showall-notes", "SHOW_ALL_NOTE", Qt::Vertical, notes),
        list("showall-notes-landscape", "SHOW_ALL_NOTE", Qt::Horizontal, notes),
        stored("showall-pictures", "SHOW_ALL_PICTURE"),
        list("showall-audio", "SHOW_ALL_AUDIO", Qt::Vertical,
            [] { return twoMonths(attachment("VOICE", "Voice memo", "m4a")); }),
        list("showall-video", "SHOW_ALL_VIDEO", Qt::Vertical,
            [] { return twoMonths(attachment("VIDEO", "Boat ride", "mp4")); }),
        list("showall-events", "SHOW_ALL_EVENT", Qt::Vertical,
            [] { return twoMonths(eventReminder("Event", "Team lunch")); }),
        list("showall-reminders", "SHOW_ALL_REMINDER", Qt::Vertical,
            [] { return twoMonths(eventReminder("Reminder", "Call the dentist")); }),
        list("showall-todos", "SHOW_ALL_TODO", Qt::Vertical, [] { return twoMonths(todo); }),
        list("showall-todos-wrapped", "SHOW_ALL_TODO", Qt::Vertical,
            [] { return twoMonths(wrappingTodo); }),
        list("showall-todos-wrapped-landscape", "SHOW_ALL_TODO", Qt::Horizontal,
            [] { return twoMonths(wrappingTodo); }),
        list("showall-clues", "SHOW_RECOMMENDATION", Qt::Vertical, [] { return twoMonths(clue); }),
        list("showall-notebook", "SHOW_NOTEBOOKS_CONTENT", Qt::Vertical, notes),
        list("showall-empty", "SHOW_ALL_VIDEO", Qt::Vertical, [] { return QVariantList(); }),
    };
} };

} // namespace
