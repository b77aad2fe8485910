/*
 * Edits one stored event or reminder inside a pop-up. The constructor restores the stored row into
 * the date fields, oTime and the shared choices in AppModel, and buildRows then draws the rows
 * from them. A tap on a row opens a picker, whose answer comes back over the event bus to
 * onTimeEvent and updates both the field and the state behind it. Update gathers that state, has
 * EventReminderChecks judge it and writes the record through EventReminderDAO; Delete writes at
 * once or asks first. An item with a context ID is bound to a location and has no date, repeat or
 * until rows.
 */
#include "com/components/controls/edit/EventReminder.h"

#include "clock/Clock.h"
#include "clock/RepeatStep.h"
#include "clock/WallClock.h"
#include "com/components/controls/DateTimeControl.h"
#include "com/components/popups/AlertPopup.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/popups/calendar/QuickCalendar.h"
#include "com/components/popups/calendar/TimeChartPopup.h"
#include "com/components/popups/recurrence/RemindAtPopup.h"
#include "com/components/popups/recurrence/RepeatPopup.h"
#include "com/components/renderers/noteItems/ItemTitleRenderer.h"
#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/Class/RecurrenceClass.h"
#include "com/model/Class/TagClass.h"
#include "com/model/DataModel/EventReminderDAO.h"
#include "com/utils/DateClass.h"
#include "com/utils/TringsClass.h"
#include "ui/Popup.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr auto X_MARK = "< x >";
constexpr auto DAY_OF_WEEK = "DayOfWeek";

// Pads to six hex digits, so a colour with leading zeros stays a valid style value: 0xFF becomes
// "#0000ff".
QString rgb(quint32 color)
{
    return QStringLiteral("#%1").arg(color, 6, 16, QLatin1Char('0'));
}

QString buttonStyle(quint32 background)
{
    return QStringLiteral("QPushButton { border: none; color: #FFFFFF; background: %1; }")
        .arg(rgb(background));
}

QString clockText(const QString &hrs, const QString &min, const QString &half)
{
    return hrs + QLatin1Char(':') + min + QLatin1Char(' ') + half;
}

// The form written to the record, with seconds: "9", "05", "00" and "AM" give "9:05:00 AM".
// clockText leaves the seconds out for display.
QString storedTime(const QString &hrs, const QString &min, const QString &sec, const QString &half)
{
    return hrs + QLatin1Char(':') + min + QLatin1Char(':') + sec + QLatin1Char(' ') + half;
}

// Gives 0 for Sunday to 6 for Saturday, the numbering that weekdayNumber and the stored
// SelectedWeekDays use too.
int weekdayOf(const QDate &date)
{
    return date.dayOfWeek() % 7; // Qt: Monday 1 .. Sunday 7
}

// Names that weekdayNumber does not know are dropped, so the result can be shorter than the input
// or empty.
QList<int> weekdayNumbers(const QStringList &names)
{
    QList<int> out;
    for (const QString &name : names) {
        const int n = EventReminder::weekdayNumber(name);
        if (n >= 0)
            out << n;
    }
    return out;
}

QString joined(const QList<int> &numbers)
{
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    return parts.join(QLatin1Char(','));
}

} // namespace

// The order matters: m_location decides what is restored, and restoreDated must fill the dates,
// oTime and the shared options before buildRows reads them. Any kind other than EVENT is treated
// as a reminder. m_builtAt is kept as the base of the default until date.
EventReminder::EventReminder(const QString &kind, const QVariant &row, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind == EVENT ? QString(EVENT) : QString(REMINDER))
    , m_row(ItemRow::of(row))
    , m_builtAt(Clock::now())
{
    setObjectName(QStringLiteral("EventReminder"));
    const QString contextId = m_row.value(QStringLiteral("UContextID")).toString();
    m_location = !contextId.isEmpty();
    acTitle << ItemTitleRenderer::titleItem(m_kind == EVENT
            ? QString(ItemTitleRenderer::EVENT_LABEL)
            : QString(ItemTitleRenderer::REMINDER_LABEL),
        m_row.value(QStringLiteral("EventReminderTitle")).toString())
                   .toVariant();
    if (m_location)
        locationID = contextId;
    else
        restoreDated();
    buildRows();
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TIME_EVENT, this, &EventReminder::onTimeEvent);
}

// The bus is a singleton that outlives this control, so the listener is taken off before the
// control is gone.
EventReminder::~EventReminder()
{
    TovraEvent::getInstance().removeEventListeners(this);
}

// ---- Rules ------------------------------------------------------------------

EventReminder::ClockTime EventReminder::clockTimeOf(const QTime &time, bool isEnd)
{
    const int h = time.hour();
    ClockTime out;
    out.min = QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
    if (h > 12)
        out = { QString::number(h - 12), out.min, QStringLiteral("PM") };
    else if (h == 12)
        out = { QStringLiteral("12"), out.min, QStringLiteral("PM") };
    else if (h > 0)
        out = { QString::number(h), out.min, QStringLiteral("AM") };
    else
        out = { isEnd ? QStringLiteral("0") : QStringLiteral("00"), out.min, QStringLiteral("AM") };
    return out;
}

// An ID that is absent, not a number or without a name counts as a one-time item, so the result is
// not empty for the code that compares it with ONE_TIME.
QString EventReminder::repeatNameOf(const QVariant &frequencyId)
{
    bool ok = false;
    const int id = frequencyId.toInt(&ok);
    const QString name = ok ? RecurrenceClass::nameOfFrequencyId(id) : QString();
    return name.isEmpty() ? QString(ONE_TIME) : name;
}

// Turns stored weekday numbers back into names. Weekly takes each entry from 0 to 6, so "1,5"
// gives two names. A day-of-week option takes the first entry only, and that must be exactly one
// digit, without spaces. Other options have no weekdays and give an empty list.
QStringList EventReminder::restoredWeekDays(const QString &option, const QString &selectedWeekDays)
{
    QStringList out;
    const QStringList entries = selectedWeekDays.split(QLatin1Char(','));
    if (option == QLatin1String("Weekly")) {
        for (const QString &entry : entries) {
            const int n = entry.trimmed().toInt(); // not a number reads 0
            if (n >= 0 && n <= 6)
                out << DateClass::GetWeekDay(n);
        }
    } else if (isDayOfWeek(option)) {
        static const QStringList digits { "0", "1", "2", "3", "4", "5", "6" };
        const int n = int(digits.indexOf(entries.value(0)));
        if (n >= 0)
            out << DateClass::GetWeekDay(n);
    }
    return out;
}

// Accepts the short names, trimmed, and the names from DateClass::GetWeekDay, which must match
// exactly. The short form of Thursday is "Thur" here. An unknown name gives -1, which callers must
// filter out before using the number.
int EventReminder::weekdayNumber(const QString &name)
{
    static const QStringList shortNames { "Sun", "Mon", "Tue", "Wed", "Thur", "Fri", "Sat" };
    const int n = int(shortNames.indexOf(name.trimmed()));
    if (n >= 0)
        return n;
    for (int d = 0; d < 7; ++d) {
        if (name == DateClass::GetWeekDay(d))
            return d;
    }
    return -1;
}

bool EventReminder::isEveryX(const QString &option)
{
    return RepeatStep::isEveryX(RecurrenceClass::positionOf(option));
}

bool EventReminder::isDayOfWeek(const QString &option)
{
    const int pos = RecurrenceClass::positionOf(option);
    return pos == RepeatStep::EveryXDayOfWeek || pos == RepeatStep::AlternateDayOfWeek;
}

// Builds the text of the Repeat field. Weekly appends its days, as in "Weekly - Monday,Friday", or
// stands alone when none is chosen. In other options the marks are replaced inside the option's
// own text: with x = 3, "< x >" becomes "3", and "DayOfWeek" becomes the chosen names.
QString EventReminder::repeatText(const QString &option, const QStringList &weekDays, int x)
{
    if (option == QLatin1String("Weekly"))
        return weekDays.isEmpty()
            ? option
            : option + QStringLiteral(" - ") + weekDays.join(QLatin1Char(','));
    QString text = option;
    if (isEveryX(option))
        text.replace(QLatin1String(X_MARK), QString::number(x));
    if (isDayOfWeek(option))
        text.replace(QLatin1String(DAY_OF_WEEK), weekDays.join(QLatin1Char(',')));
    return text;
}

// Finds the first later occurrence of a repeating item that is not before now, keeping the clock
// time of instant. The day arithmetic works on plain dates, and each candidate becomes an instant
// in the zone of now only afterwards. datedRecord calls it only for an instant that has already
// passed.
QDateTime EventReminder::nextOccurrence(const QDateTime &instant, const QString &option, int x,
    const QString &selectedWeekDays, const QDateTime &now)
{
    const QTime t = instant.time();
    const QTimeZone zone = now.timeZone();
    const QDate today = now.date();
    const auto at = [&](const QDate &day) { return WallClock::instant(day, t, zone); };
    // The interval has to be at least 1: byDays divides by it, and the loop in byMonths would not
    // move forward with 0.
    const qint64 n = RepeatStep::interval(x);

    const auto byMonths = [&](qint64 months) {
        // Each step rolls over from the date the last one reached.
        QDate day = instant.date();
        // At least one step is taken, so the starting date itself is not returned. A monthly item
        // from 10 January, seen on 15 March, goes over 10 February and 10 March to 10 April.
        do
            day = RepeatStep::addMonthsRolling(day, months);
        while (at(day) < now);
        return at(day);
    };
    const auto byDays = [&](qint64 days) {
        // Counted: the steps that reach today, then one more when needed.
        const QDate first = instant.date();
        // Division replaces stepping from the start, which matters for old items. Every 3 days
        // from 1 January 09:00, seen on 9 January 10:00: 8 / 3 = 2 lands on 7 January, which has
        // passed, so k becomes 3 and the result is 10 January 09:00. The lower bound of 1 makes it
        // move on by one interval at least.
        qint64 k = qMax<qint64>(1, first.daysTo(today) / days);
        while (at(first.addDays(k * days)) < now)
            ++k;
        return at(first.addDays(k * days));
    };

    switch (RecurrenceClass::positionOf(option)) {
    case RepeatStep::Daily: {
        // Today still counts when its time is ahead of now or equal to it; otherwise the result is
        // the same time tomorrow.
        const QDateTime todayAt = at(today);
        return todayAt < now ? at(today.addDays(1)) : todayAt;
    }
    case RepeatStep::Weekly:
    case RepeatStep::EveryXDayOfWeek:
    case RepeatStep::AlternateDayOfWeek: {
        const int T = weekdayOf(today);
        QList<int> days;
        for (const QString &entry : selectedWeekDays.split(QLatin1Char(','))) {
            bool ok = false;
            const int d = entry.trimmed().toInt(&ok);
            // Entries that are not numbers from 0 to 6 are skipped, so an empty list of days ends
            // in the "week on" case below.
            if (ok && d >= 0 && d <= 6)
                days << d;
        }
        const bool todayCounts = days.contains(T);
        // Today is handled on its own, because whether it counts depends on the clock. Left in the
        // list it would come out as 7 days ahead.
        days.removeAll(T);
        std::optional<QDateTime> candidate;
        if (!days.isEmpty()) {
            // 8 is more than any distance below, which run from 1 to 6, so the first day always
            // replaces it. On a Wednesday (3) with the days 1 and 5, Monday is 7 + 1 - 3 = 5 ahead
            // and Friday is 2, so Friday wins.
            int ahead = 8;
            for (int d : days) {
                const int diff = d > T ? d - T : 7 + d - T;
                ahead = qMin(ahead, diff);
            }
            candidate = at(today.addDays(ahead));
        }
        if (todayCounts) {
            // Here a time equal to now counts as passed. The next listed weekday follows then, or
            // the same weekday a week later when today is the only one.
            if (at(today) > now)
                return at(today);
            return candidate ? *candidate : at(today.addDays(7));
        }
        // No weekday at all: a week on, as for a lone weekday that has passed.
        return candidate ? *candidate : at(today.addDays(7));
    }
    case RepeatStep::Monthly:
        return byMonths(1);
    case RepeatStep::Yearly:
        return byMonths(12);
    case RepeatStep::EveryXDays:
        return byDays(n);
    case RepeatStep::EveryXWeeks:
        return byDays(7 * n);
    case RepeatStep::EveryXMonths:
        return byMonths(n);
    case RepeatStep::EveryXYears:
        return byMonths(12 * n);
    case RepeatStep::AlternateDay:
        return byDays(2);
    case RepeatStep::AlternateWeek:
        return byDays(14);
    case RepeatStep::AlternateMonth:
        return byMonths(2);
    case RepeatStep::AlternateYear:
        return byMonths(24);
    default:
        // One-time items and options without a step of their own keep their instant unchanged.
        return instant;
    }
}

// Heads the delete question. Only a title longer than HEAD_TITLE_LENGTH is cut and given the dots;
// one of exactly that length stays whole.
QString EventReminder::deleteHead(const QString &kind, const QString &title)
{
    const QString head = kind == EVENT ? QString(HEAD_EVENT) : QString(HEAD_REMINDER);
    if (title.size() > HEAD_TITLE_LENGTH)
        return head + title.left(HEAD_TITLE_LENGTH) + QStringLiteral("...");
    return head + title;
}

// ---- Restore and rows ---------------------------------------------------------

QString EventReminder::title() const
{
    return ItemRow::of(acTitle.value(0)).value(QStringLiteral("title")).toString();
}

void EventReminder::restoreDated()
{
    AppModel &model = AppModel::getInstance();
    // The weekdays are shared through AppModel, so those left by another item must go before this
    // one is shown. buildRows fills them again when the item repeats.
    model.arrWeekDays.clear();
    const auto local = [](const QVariant &v) {
        const QDateTime d = v.toDateTime();
        // Stored instants are shown in the app's zone. An invalid date is passed on as it is, so
        // that the later validity checks still see it.
        return d.isValid() ? d.toTimeZone(Clock::zone()) : d;
    };
    xStartDate = local(m_row.value(QStringLiteral("StartDate")));
    xEndDate = local(m_row.value(QStringLiteral("EndDate")));
    // A starting value only. buildRows replaces it for a repeating item, and choosing One Time in
    // the repeat pop-up makes it invalid.
    xUntillDate = xStartDate;

    const ClockTime start = clockTimeOf(xStartDate.time(), false);
    const ClockTime end = clockTimeOf(xEndDate.time(), true);
    oTime.estart_hrs = start.hrs;
    oTime.estart_min = start.min;
    oTime.estart_sec = QStringLiteral("00");
    oTime.estart_time = start.half;
    oTime.eend_hrs = end.hrs;
    oTime.eend_min = end.min;
    oTime.eend_sec = QStringLiteral("00");
    oTime.eend_time = end.half;
    oTime.eStartAt = clockText(start.hrs, start.min, start.half);
    oTime.eEndAt = clockText(end.hrs, end.min, end.half);

    const QString alert = m_row.value(QStringLiteral("AlertBeforeType")).toString();
    // The pop-ups and the save path read these two options from AppModel, so both must hold this
    // item's values before a row can be tapped.
    model.strSelectedReminderOption = alert.isEmpty() ? QString(NO_ALERT) : alert;
    model.strSelectedRecurrenceOption = repeatNameOf(m_row.value(QStringLiteral("FrequencyID")));
}

// Puts one or two fields on a line, each with its own label where one is given, and moves the
// fields under the new row widget. Labels are also noted in m_rowLabels for rowLabels.
QWidget *EventReminder::addRow(
    const QString &label, QWidget *field, QWidget *second, const QString &secondLabel)
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(10, 4, 10, 4);
    line->setSpacing(8);
    auto *name = new QLabel(label, row);
    name->setObjectName(QStringLiteral("label"));
    line->addWidget(name);
    field->setParent(row);
    line->addWidget(field, 1);
    m_rowLabels << label;
    if (second) {
        if (!secondLabel.isEmpty()) {
            auto *name2 = new QLabel(secondLabel, row);
            name2->setObjectName(QStringLiteral("label"));
            line->addWidget(name2);
            m_rowLabels << secondLabel;
        }
        second->setParent(row);
        line->addWidget(second, 1);
    }
    // The cast relies on buildRows having installed its vertical layout before the first row is
    // added.
    static_cast<QVBoxLayout *>(layout())->addWidget(row);
    return row;
}

void EventReminder::buildRows()
{
    AppModel &model = AppModel::getInstance();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("EventReminder { background: #FFFFFF; }"
                                 "QLabel#field { border: 1px solid #C8CED4; padding: 4px;"
                                 " background: #FFFFFF; color: #464646; }"
                                 "QLabel#label { color: #464646; }"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_titleRow = new ItemTitleRenderer(this);
    m_titleRow->setData(acTitle.value(0));
    column->addWidget(m_titleRow);

    const auto textField = [this](const QString &text) {
        // The name "field" ties the label to the style sheet above and to the font pass at the end
        // of buildRows; the event filter is what makes a plain label react to a tap.
        auto *f = new QLabel(text, this);
        f->setObjectName(QStringLiteral("field"));
        f->setTextFormat(Qt::PlainText);
        f->installEventFilter(this);
        return f;
    };
    const auto watch = [this](QWidget *w) {
        w->installEventFilter(this);
        return w;
    };

    if (m_location) {
        // A location item keeps the text of its place in SelectedWeekDays; updateItem writes it
        // back to the same field.
        m_locationField = textField(m_row.value(QStringLiteral("SelectedWeekDays")).toString());
        addRow(QStringLiteral("Location"), m_locationField);
    } else {
        const bool event = m_kind == EVENT;
        m_date = new DateTimeControl(DateTimeControl::DATE, xStartDate, {}, this);
        m_start = new DateTimeControl(DateTimeControl::TIME, xStartDate, oTime.eStartAt, this);
        watch(m_date);
        watch(m_start);
        if (event) {
            addRow(QStringLiteral("On"), m_date);
            m_end = new DateTimeControl(DateTimeControl::TIME, xEndDate, oTime.eEndAt, this);
            watch(m_end);
            addRow(QStringLiteral("From"), m_start, m_end, QStringLiteral("To"));
            m_alert = textField(model.strSelectedReminderOption);
            addRow(QStringLiteral("Alert"), m_alert);
        } else {
            // At the LOW density the date and time share the line without the "At" label.
            const bool low = model.deviceRes == QLatin1String("LOW");
            addRow(QStringLiteral("On"), m_date, m_start, low ? QString() : QStringLiteral("At"));
        }
        const QString option = model.strSelectedRecurrenceOption;
        m_repeat = textField(option);
        addRow(QStringLiteral("Repeat"), m_repeat);
        const QDateTime until = m_row.value(QStringLiteral("UntilDate")).toDateTime();
        m_until = new DateTimeControl(DateTimeControl::DATE,
            until.isValid() ? until.toTimeZone(Clock::zone()) : until, {}, this);
        watch(m_until);
        m_untilRow = addRow(QStringLiteral("Until"), m_until);

        // What the stored repeat rule shows once the rows stand.
        const int x = m_row.value(QStringLiteral("FrequencyValue")).toInt();
        // Needs m_untilRow, so it comes after the row is added. A one-time item keeps the row but
        // hides it, ready for a later change of the repeat option.
        showUntil(option != ONE_TIME);
        if (option != ONE_TIME) {
            xUntillDate = until.isValid() ? until.toTimeZone(Clock::zone()) : until;
            model.arrWeekDays = restoredWeekDays(
                option, m_row.value(QStringLiteral("SelectedWeekDays")).toString());
            // The shared number is set only for options that use it; updateItem resets it to 0 for
            // the others before saving.
            if (isEveryX(option))
                model.num = x;
            m_repeat->setText(repeatText(option, model.arrWeekDays, x));
        }
    }

    auto *buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("buttonRow"));
    buttons->setAttribute(Qt::WA_StyledBackground);
    buttons->setStyleSheet(QStringLiteral("QWidget#buttonRow { background: #FFFFFF; }"
                                          "QFrame#divider { background: #FFFFFF; }"));
    auto *line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    btnSave = new QPushButton(UPDATE, buttons);
    btnDelete = new QPushButton(DELETE, buttons);
    btnCancel = new QPushButton(CANCEL, buttons);
    const QList<QPushButton *> all { btnSave, btnDelete, btnCancel };
    for (QPushButton *b : all) {
        b->setObjectName(b->text());
        // The buttons take no focus, so a text being edited keeps it when one is tapped. That is
        // why each button's handler calls clearFocus itself.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumHeight(40);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setStyleSheet(buttonStyle(BUTTON_COLOR));
        connect(b, &QPushButton::pressed, this, [this, b] { btn_mouseDown(b); });
        connect(b, &QPushButton::released, this, [this, b] { btn_mouseUp(b); });
        // The divider goes before each button but the first, so lines stand only between buttons.
        if (b != all.first()) {
            auto *divider = new QFrame(buttons);
            divider->setObjectName(QStringLiteral("divider"));
            divider->setFixedWidth(1);
            line->addWidget(divider);
        }
        line->addWidget(b, 1);
    }
    connect(btnSave, &QPushButton::clicked, this, &EventReminder::updateItem);
    connect(btnDelete, &QPushButton::clicked, this, &EventReminder::deleteItem);
    connect(btnCancel, &QPushButton::clicked, this, &EventReminder::cancelEdit);
    column->addWidget(buttons);

    // Texts and buttons follow the density class, as the app's dialogs do.
    const DialogLook::Sizes sizes = DialogLook::sizesFor(model.deviceRes, model.stageWidth);
    for (QLabel *label : findChildren<QLabel *>()) {
        // The date and time rows size their own text.
        if (qobject_cast<DateTimeControl *>(label->parentWidget()))
            continue;
        if (label->objectName() == QLatin1String("label")
            || label->objectName() == QLatin1String("field"))
            DialogLook::setPixelFont(label, sizes.messageFont * 4 / 5);
    }
    for (QPushButton *b : all) {
        DialogLook::setPixelFont(b, sizes.buttonFont);
        b->setMinimumHeight(sizes.buttonRowHeight);
    }
}

QStringList EventReminder::rowLabels() const
{
    QStringList out;
    for (const QString &label : m_rowLabels) {
        // The until row counts only while it is shown.
        if (label != QLatin1String("Until") || m_untilShown)
            out << label;
    }
    return out;
}

// The state is kept in m_untilShown as well as in the widget, because a child's isVisible also
// depends on its parents being on screen. rowLabels, the checks and datedRecord go by this flag.
void EventReminder::showUntil(bool shown)
{
    m_untilShown = shown;
    if (m_untilRow)
        m_untilRow->setVisible(shown);
}

void EventReminder::btn_mouseDown(QPushButton *button)
{
    button->setStyleSheet(buttonStyle(PRESSED_COLOR));
}

void EventReminder::btn_mouseUp(QPushButton *button)
{
    button->setStyleSheet(buttonStyle(BUTTON_COLOR));
}

// ---- Taps and answers -----------------------------------------------------------

bool EventReminder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->rect().contains(mouse->position().toPoint())) {
            fieldTapped(watched);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EventReminder::clearFocus()
{
    if (Stage *stage = Stage::of(this))
        stage->clearKeyboardFocus();
}

// Opens the picker that belongs to the field. Most pickers get their starting value through
// AppModel or oTime, and their answers arrive later in onTimeEvent.
void EventReminder::fieldTapped(QObject *field)
{
    clearFocus();
    AppModel &model = AppModel::getInstance();
    if (field == m_date || field == m_until) {
        auto *calendar = new QuickCalendar;
        // One calendar serves both date fields; this flag tells it which one asked, and
        // onTimeEvent tells the answers apart by their action.
        calendar->untilDateType = field == m_until;
        calendar->open(this, true);
    } else if (field == m_start || (field == m_end && m_end)) {
        // Remembered for showTimes, which runs only when the chart's answer comes back.
        timeMode = field == m_start ? TimeMode::Start : TimeMode::End;
        auto *chart = new TimeChartPopup;
        chart->open(this, true);
        chart->eTimeMode
            = field == m_start ? QString(TimeChartPopup::START) : QString(TimeChartPopup::END);
        // The chart gets a pointer to this control's own record, not a copy, so the control has to
        // stay alive while the chart uses it.
        chart->oTime = &oTime;
    } else if (field == m_alert && m_alert) {
        // The alert choice is shared, so it is set again from the field, to let the pop-up start
        // from what this item shows.
        model.strSelectedReminderOption = m_alert->text();
        (new RemindAtPopup)->open(this, true);
    } else if (field == m_repeat && m_repeat) {
        (new RepeatPopup)->open(this, true);
    } else if (field == m_locationField && m_locationField) {
        UiRegistry::createPopup(LOCATION_POPUP)->open(this, true);
    }
}

// Takes the answers of the pickers from the shared bus. Events that carry other data are ignored,
// and a location item handles only the two location actions, since its date fields were not
// created.
void EventReminder::onTimeEvent(const TovraAbstractEvent &event)
{
    const auto *data = event.dataAs<OptionDataClass>();
    if (!data)
        return;
    AppModel &model = AppModel::getInstance();
    const QString &action = data->Action;
    if (m_location) {
        if (action == QLatin1String("GET_LOCATION")) {
            m_locationField->setText(data->Mode);
            locationID = data->selContextID;
        } else if (action == QLatin1String("LOCATION_CHANGED")) {
            m_locationField->setText(model.strSelectedLocation);
        }
        return;
    }
    const auto showDate = [](DateTimeControl *control, const QDateTime &date) {
        // The control takes the month counted from 0, Qt counts from 1: March goes in as 2.
        control->setValue(
            DateTimeControl::DATE, date.date().day(), date.date().month() - 1, date.date().year());
    };
    if (action == QuickCalendar::DATE_CHANGED) {
        // An item lies on one day, so the end date follows the start date; the two clock times are
        // kept apart in oTime.
        xStartDate = data->SelectedDate;
        xEndDate = data->SelectedDate;
        showDate(m_date, xStartDate);
    } else if (action == QuickCalendar::UNTIL_DATE_CHANGED) {
        xUntillDate = data->SelectedDate;
        showDate(m_until, xUntillDate);
    } else if (action == RemindAtPopup::ALERT_BEFORE_CHANGED) {
        if (m_alert)
            m_alert->setText(model.strSelectedReminderOption);
    } else if (action == RepeatPopup::REPEAT_TYPE_CHANGED) {
        m_repeat->setText(model.strSelectedRecurrenceOption);
        if (model.strSelectedRecurrenceOption == ONE_TIME) {
            showUntil(false);
            // Made invalid on purpose: if a repeat is chosen again, the branch below sees that and
            // fills in the default instead of an old date.
            xUntillDate = QDateTime();
        } else {
            // An until date already chosen is kept. Otherwise it becomes the last second of the
            // day one year after the editor was built: built on 5 May 2024, it ends on 5 May 2025
            // at 23:59:59.
            if (!xUntillDate.isValid())
                xUntillDate
                    = QDateTime(m_builtAt.date().addYears(1), QTime(23, 59, 59), Clock::zone());
            showDate(m_until, xUntillDate);
            showUntil(true);
        }
    } else if (action == QLatin1String("WEEKLY_REPEAT_TYPE_CHANGED")) {
        m_repeat->setText(
            repeatText(model.strSelectedRecurrenceOption, model.arrWeekDays, model.num));
    } else if (action == TimeChartPopup::TIME_CHANGED) {
        oTime = data->SelectedTime;
        showTimes();
    }
}

// After a change of the start both clocks are redrawn, since the record that came back may hold a
// new end too; after a change of the end only that one is. A reminder has no end field.
void EventReminder::showTimes()
{
    if (timeMode == TimeMode::Start) {
        m_start->setValue(DateTimeControl::TIME, 0, 0, 0, oTime.eStartAt);
        if (m_end)
            m_end->setValue(DateTimeControl::TIME, 0, 0, 0, oTime.eEndAt);
    } else if (m_end) {
        m_end->setValue(DateTimeControl::TIME, 0, 0, 0, oTime.eEndAt);
    }
}

// ---- Buttons ------------------------------------------------------------------

Popup *EventReminder::hostPopup() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *popup = qobject_cast<Popup *>(w))
            return popup;
    }
    return nullptr;
}

// The buttons work only when no pop-up is open or the top one is the control's own host, so a tap
// cannot act beneath a picker or question lying over the editor.
bool EventReminder::guardPassed() const
{
    const AppModel &model = AppModel::getInstance();
    return !model.hasPopups() || model.topPopup() == hostPopup();
}

// The request does not say which pop-up is meant. Callers therefore check guardPassed first, so
// that no other pop-up lies on top.
void EventReminder::closeHost()
{
    AppModel::getInstance().dispatchEvent(QString(AppModelEvent::CLOSE_POPUP));
}

void EventReminder::cancelEdit()
{
    if (!guardPassed())
        return;
    clearFocus();
    closeHost();
}

// Puts together the record to save from the verdict's dates, the stored ID and the choices shared
// in AppModel. Call it only with a verdict that has passed, and after updateItem has reset
// model.num, because FrequencyValue is taken straight from there.
EventReminderObject EventReminder::datedRecord(const EventReminderChecks::Verdict &verdict) const
{
    const AppModel &model = AppModel::getInstance();
    const bool event = m_kind == EVENT;
    const QString option = model.strSelectedRecurrenceOption;
    const int position = RecurrenceClass::positionOf(option);
    const QList<int> days = weekdayNumbers(model.arrWeekDays);

    EventReminderObject o;
    o.UEventReminderID = m_row.value(QStringLiteral("UEventReminderID")).toString();
    o.EventReminderTitle = title();
    o.EventReminderType = event ? QStringLiteral("Event") : QStringLiteral("Reminder");
    o.StartDt = verdict.StartDt;
    // A reminder has a single moment, so its end repeats its start, here and for the times below.
    o.EndDt = event ? verdict.EndDt : verdict.StartDt;
    o.StartTime
        = storedTime(oTime.estart_hrs, oTime.estart_min, oTime.estart_sec, oTime.estart_time);
    o.EndTime = event ? storedTime(oTime.eend_hrs, oTime.eend_min, oTime.eend_sec, oTime.eend_time)
                      : o.StartTime;
    o.Alert = verdict.Alert;
    // A reminder always alerts on time. An event gets its chosen lead, and with no alert chosen
    // the field keeps the record's default.
    if (!event)
        o.AlertBeforeType = ON_TIME;
    else if (model.strSelectedReminderOption != NO_ALERT)
        o.AlertBeforeType = model.strSelectedReminderOption;
    o.FrequencyName = option;
    o.FrequencyValue = model.num;
    o.WeekNo = 0;

    const bool weekly = position == RepeatStep::Weekly;
    const bool dayOfWeek = isDayOfWeek(option);
    o.WeekDays = (weekly || dayOfWeek) && !days.isEmpty() ? DateClass::GetWeekDay(days.first())
                                                          : QStringLiteral("");
    o.MonthWeekDay = position == RepeatStep::Monthly
        ? DateClass::GetWeekDay(weekdayOf(o.StartDt.date()))
        : QStringLiteral("");
    // Weekly stores all its days, such as "1,5", while a day-of-week option stores the first
    // alone. This must be settled before the block below, where nextOccurrence reads it.
    if (weekly)
        o.SelectedWeekDays = joined(days);
    else if (dayOfWeek)
        o.SelectedWeekDays = days.isEmpty() ? QStringLiteral("") : QString::number(days.first());
    else if (event)
        o.SelectedWeekDays = QStringLiteral("");

    if (o.Alert) {
        const QDateTime instant = verdict.ReminderDate;
        const bool repeats = option != ONE_TIME;
        // Only a repeating item is moved forward, and only when its moment has passed. A daily
        // 09:00 alert from three days ago, saved at 10:00, gets tomorrow 09:00. A one-time item
        // keeps its moment even if it lies in the past.
        o.ReminderDate = repeats && instant < verdict.now
            ? nextOccurrence(instant, option, model.num, o.SelectedWeekDays, verdict.now)
            : instant;
    }

    // A one-time item ends at midnight at the start of its own day. A repeating one takes the date
    // of the until row while that is shown, or else the default for its option.
    if (option == ONE_TIME)
        o.UntillDt = QDateTime(o.StartDt.date(), QTime(0, 0), Clock::zone());
    else if (m_untilShown)
        o.UntillDt = xUntillDate;
    else
        o.UntillDt = RecurrenceClass::getUntilDate(option, o.StartDt);
    o.ContextID = QStringLiteral("");

    TringsClass words;
    words.Activity = o.EventReminderTitle;
    QStringList tags = words.DecodeString(model.acStopWords.items());
    // Besides the words of the title, the item is tagged with the weekday and month of its start,
    // so a start on Monday 6 May adds those two names.
    tags << DateClass::GetWeekDay(weekdayOf(o.StartDt.date()))
         << DateClass::GetFullMonthName(o.StartDt.date().month() - 1);
    for (const QString &tag : tags)
        o.acTags << TagClass { tag, TagClass::EXTRACTED_TRAIT };
    return o;
}

// Runs in a fixed order: guard, focus, check, record, store, close. When the check does not pass,
// nothing is written and the editor stays open with its entries.
void EventReminder::updateItem()
{
    if (!guardPassed())
        return;
    clearFocus();
    AppModel &model = AppModel::getInstance();
    using namespace EventReminderChecks;
    Entries entries = Entries::withSharedChoices();
    entries.title = title();
    entries.startDate = xStartDate;
    entries.endDate = xEndDate;
    entries.untilDate = xUntillDate;
    entries.untilShown = m_untilShown;
    entries.time = oTime;
    entries.noteId = m_row.value(QStringLiteral("UNoteID")).toString();
    entries.locationBound = m_location;
    const Verdict verdict
        = check(Editor::Edit, m_kind == EVENT ? Kind::Event : Kind::Reminder, entries);
    if (!verdict.passed())
        return;

    // Location items carry no dates or repeat rule, so their record is built here from the title,
    // the place and its context ID, and is stored by a call of its own.
    if (verdict.outcome == Outcome::LocationItem) {
        EventReminderObject o;
        o.UEventReminderID = m_row.value(QStringLiteral("UEventReminderID")).toString();
        o.EventReminderTitle = title();
        o.EventReminderType
            = m_kind == EVENT ? QStringLiteral("Event") : QStringLiteral("Reminder");
        o.SelectedWeekDays = m_locationField->text();
        o.ContextID = locationID;
        TringsClass words;
        words.Activity = o.EventReminderTitle;
        for (const QString &tag : words.DecodeString(model.acStopWords.items()))
            o.acTags << TagClass { tag, TagClass::EXTRACTED_TRAIT };
        evtRemObject = o;
        EventReminderDAO().updateLocationEventReminder(o);
        closeHost();
        return;
    }
    // A number left from an earlier "every x" choice must not be stored with another option. This
    // has to come before datedRecord, which copies it.
    if (!isEveryX(model.strSelectedRecurrenceOption))
        model.num = 0;
    evtRemObject = datedRecord(verdict);
    EventReminderDAO().updateEventReminder(evtRemObject);
    closeHost();
}

void EventReminder::deleteItem()
{
    if (!guardPassed())
        return;
    clearFocus();
    // Taken as copies now, because they are still needed for the question after the host pop-up,
    // and this control with it, has been closed.
    const QString id = m_row.value(QStringLiteral("UEventReminderID")).toString();
    const int isSynced = m_row.value(QStringLiteral("isSynced")).toInt();
    const QString kind = m_kind;
    const QString storedTitle = m_row.value(QStringLiteral("EventReminderTitle")).toString();

    Stage *stage = Stage::of(this);
    Screen *screen = stage && stage->screens() ? stage->screens()->activeScreen() : nullptr;
    // While the item's note is itself open for editing, the delete is carried out at once, without
    // a question.
    const bool editingNote = screen && screen->screenName() == NOTE_SCREEN
        && screen->property("currentState").toString() == EDIT_STATE;
    if (editingNote) {
        EventReminderDAO().deleteEventReminder(id, isSynced);
        closeHost();
        return;
    }

    // Closing the pop-up takes this control with it: the question goes over
    // the pop-up's opener.
    Popup *host = hostPopup();
    // The QPointer turns null should the opener be destroyed while the pop-up closes, so no
    // dangling pointer is passed on.
    QPointer<QWidget> owner = host ? host->owner() : nullptr;
    closeHost();
    auto *question = new AlertPopup;
    question->open(owner, true);
    question->labMessage()->setText(kind == EVENT ? QString(ASK_EVENT) : QString(ASK_REMINDER));
    question->labHead()->setText(deleteHead(kind, storedTitle));
    // Nothing has been deleted yet on this path: the question carries the kind, ID and sync state
    // of the item, so it does not depend on this control any more.
    question->itemType = kind == EVENT ? QString(AlertPopup::EVENT) : QString(AlertPopup::REMINDER);
    question->itemID = id;
    question->isSynced = isSynced;
}
