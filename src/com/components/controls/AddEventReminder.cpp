/*
 * Builds and runs the form for a new event or reminder; the kind given at construction decides
 * which rows exist. Taps on the fields open popups, whose choices come back as bus events or
 * through the shared AppModel, and the handler brings the form's dates, times and place up to
 * date. Save has EventReminderChecks judge the entries, builds a dated or a location item and
 * broadcasts it, while Cancel broadcasts without one. Because the alert and repeat choices live in
 * AppModel, making a form resets them, and two forms alive at once would share them.
 */
#include "com/components/controls/AddEventReminder.h"

#include "clock/Clock.h"
#include "com/components/controls/DateTimeControl.h"
#include "com/components/popups/calendar/QuickCalendar.h"
#include "com/components/popups/calendar/TimeChartPopup.h"
#include "com/components/popups/recurrence/RemindAtPopup.h"
#include "com/components/popups/recurrence/RepeatPopup.h"
#include "com/components/renderers/noteItems/ItemTitleRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/Class/RecurrenceClass.h"
#include "com/model/DataModel/DataAccess.h"
#include "com/model/DataModel/LocationDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/model/icon/CardIconModel.h"
#include "com/model/icon/DDIconModel.h"
#include "com/utils/DateClass.h"
#include "com/utils/TringsClass.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QLatin1StringView LOCATION_POPUP { "LocationPopup" };
// Matched as a prefix, so it covers the longer DayOfWeek form of the option as well as the plain
// one.
constexpr QLatin1StringView EVERY_X { "Every < x >" };
constexpr QLatin1StringView X_MARK { "< x >" };
constexpr QLatin1StringView DAY_OF_WEEK { "DayOfWeek" };

// The rows, texts and buttons at each density class; the "LOW" row keeps the
// buttons and the location toggle as large as the smallest target a finger
// hits.
struct Sizes
{
    int rowHeight;
    int fontSize;
    int margin;
    // Also the least width and height of the location toggle.
    int buttonHeight;
};

Sizes sizesFor(const QString &density)
{
    if (density == ResolutionManager::LOW)
        return { 40, 16, 6, ReadableSize::LOW_TARGET_PX };
    if (density == QLatin1String("MEDIUM"))
        return { 48, 18, 8, 40 };
    if (density == QLatin1String("VERY_HIGH"))
        return { 72, 26, 12, 64 };
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 88, 30, 14, 80 };
    // Any density not named above gets this row.
    return { 60, 22, 10, 52 };
}

// Joins the given texts as they are, without padding: 9, 00, 00 and AM give 9:00:00 AM.
QString timeText(
    const QString &hours, const QString &minutes, const QString &seconds, const QString &half)
{
    return hours + QLatin1Char(':') + minutes + QLatin1Char(':') + seconds + QLatin1Char(' ')
        + half;
}

// Both options carry the DayOfWeek mark that repeatText replaces, and datedItem stores just one
// weekday for them.
bool isDayOfWeekOption(const QString &option)
{
    return option == QLatin1String("Every < x > DayOfWeek")
        || option == QLatin1String("Alternate DayOfWeek");
}

// The full name of the first weekday of the list that names a day.
QString firstFullDay(const QStringList &days)
{
    for (const QString &day : days) {
        const int n = AddEventReminder::dayNumber(day);
        if (n >= 0)
            return DateClass::GetWeekDay(n);
    }
    // The list is empty or none of its names was recognised.
    return QStringLiteral("");
}

} // namespace

// Any kind other than EVENT_KIND makes a reminder, including the empty one that registerWithUi
// passes on when its data holds no kind.
AddEventReminder::AddEventReminder(const QString &kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_event(kind == EVENT_KIND)
{
    setObjectName(QString(NAME));
    acTitle = { ItemTitleRenderer::titleItem(
        QString(m_event ? ItemTitleRenderer::EVENT_LABEL : ItemTitleRenderer::REMINDER_LABEL)) };
    // Must run before createUI, which builds its fields from the days, times and alert choice set
    // here.
    setTimeData();
    createUI();
}

AddEventReminder::~AddEventReminder() = default;

void AddEventReminder::registerWithUi()
{
    UiRegistry::registerWidget(QString(NAME), [](const QVariant &data) -> QWidget * {
        return new AddEventReminder(data.toMap().value(QStringLiteral("kind")).toString());
    });
}

QString AddEventReminder::title() const
{
    const QString t = acTitle.value(0).value(QStringLiteral("title")).toString();
    // The emptied line holds its placeholder: no title either way.
    return t == placeholder() ? QString() : t;
}

QString AddEventReminder::placeholder() const
{
    return QString(
        m_event ? ItemTitleRenderer::EVENT_PLACEHOLDER : ItemTitleRenderer::REMINDER_PLACEHOLDER);
}

// ---- Opening ---------------------------------------------------------------

EventTimeModel AddEventReminder::defaultTime(int hour)
{
    EventTimeModel t;
    QString startHours;
    QString endHours;
    QString startHalf = QStringLiteral("AM");
    QString endHalf = QStringLiteral("AM");
    QString endMinutes = QStringLiteral("00");
    // A form opened at hour 9 offers 10:00 AM to 11:00 AM. The two hours before noon stand apart
    // because the half of the day changes there: hour 10 gives 11:00 AM to 12:00 PM, and hour 11
    // gives 12:00 PM to 01:00 PM.
    if (hour <= 9) {
        startHours = QString::number(hour + 1);
        endHours = QString::number(hour + 2);
    } else if (hour == 10) {
        startHours = QStringLiteral("11");
        endHours = QStringLiteral("12");
        endHalf = QStringLiteral("PM");
    } else if (hour == 11) {
        startHours = QStringLiteral("12");
        endHours = QStringLiteral("01");
        startHalf = endHalf = QStringLiteral("PM");
    } else if (hour <= 21) {
        // Hour 12 gives 1:00 PM to 2:00 PM, and hour 21 gives 10:00 PM to 11:00 PM.
        startHours = QString::number(hour - 11);
        endHours = QString::number(hour - 10);
        startHalf = endHalf = QStringLiteral("PM");
    } else if (hour == 22) {
        // Half an hour only: start and end are set to the same day, and a full hour would run into
        // the next one.
        startHours = endHours = QStringLiteral("11");
        endMinutes = QStringLiteral("30");
        startHalf = endHalf = QStringLiteral("PM");
    } else {
        // Hour 23 gives midnight to 1:00 AM, with both halves still AM. The result holds no day,
        // so setTimeData has to move the date on.
        startHours = QStringLiteral("12");
        endHours = QStringLiteral("1");
    }
    t.estart_hrs = startHours;
    t.estart_min = QStringLiteral("00");
    t.estart_sec = QStringLiteral("00");
    t.estart_time = startHalf;
    t.eend_hrs = endHours;
    t.eend_min = endMinutes;
    t.eend_sec = QStringLiteral("00");
    t.eend_time = endHalf;
    // These display texts leave out the seconds, unlike startTimeText and endTimeText, which build
    // the texts stored in the item.
    t.eStartAt = startHours + QStringLiteral(":00 ") + startHalf;
    t.eEndAt = endHours + QLatin1Char(':') + endMinutes + QLatin1Char(' ') + endHalf;
    return t;
}

// The result is 23:59:59 in the clock's zone, so the last day counts almost to its end. 29
// February 2024 gives 1 March 2025, where addYears alone would give 28 February.
QDateTime AddEventReminder::oneYearOn(const QDateTime &day)
{
    const QDate d = Clock::toLocal(day).date();
    const QDate next = d.month() == 2 && d.day() == 29 ? QDate(d.year() + 1, 3, 1) : d.addYears(1);
    return QDateTime(next, QTime(23, 59, 59), Clock::zone());
}

// Puts the shared choices back to their defaults, so that nothing picked in an earlier form
// carries over, and then derives this form's days and times from the clock.
void AddEventReminder::setTimeData()
{
    AppModel &model = AppModel::getInstance();
    model.strSelectedReminderOption = QStringLiteral("None");
    model.strSelectedRecurrenceOption = QString(ONE_TIME);
    model.tempSelectedRecurrenceOption = QStringLiteral("");
    model.num = 0;
    model.strSelectedDay = QStringLiteral("");
    model.arrWeekDays.clear();

    // The clock is read once, so the hour and the day cannot come from two moments on either side
    // of midnight.
    const QDateTime now = Clock::now();
    const int hour = now.time().hour();
    m_time = defaultTime(hour);
    m_openedAt = now;
    if (hour == 23) {
        // Midnight is tomorrow's. The calendar is set to the moved instant,
        // not moved on from wherever it stood, so openings do not add up.
        m_openedAt = now.addDays(1);
        model.SelectedDate = m_openedAt;
    }
    // Start and end share one day from the outset, and the DATE_CHANGED branch keeps them
    // together.
    m_startDay = m_endDay = m_openedAt;
    m_until = oneYearOn(m_openedAt);
}

void AddEventReminder::createUI()
{
    const Sizes s = sizesFor(AppModel::getInstance().deviceRes);
    const bool low = AppModel::getInstance().deviceRes == ResolutionManager::LOW;
    // A child widget paints its Window colour only with auto-fill on, so the white set below
    // depends on this.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, QColor(0x46, 0x46, 0x46));
    setPalette(p);
    // The fixed vertical policy holds the form to its size hint, so its height can follow the rows
    // as they are hidden and shown.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    QFont font = this->font();
    font.setFamily(QStringLiteral("calibri"));
    font.setPixelSize(s.fontSize);
    setFont(font);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(s.margin, s.margin, s.margin, s.margin);
    column->setSpacing(s.margin / 2);

    QList<QLabel *> heads; // the first column, one width for all
    // Used directly for words inside a row, such as To and At; these are not in heads and so keep
    // their own width.
    const auto label = [&](const QString &text, QWidget *parent) {
        auto *l = new QLabel(text, parent);
        l->setFont(font);
        return l;
    };
    const auto head = [&](const QString &text, QWidget *parent) {
        QLabel *l = label(text, parent);
        heads << l;
        return l;
    };
    const auto makeRow = [&](const QString &name) {
        auto *row = new QWidget(this);
        row->setObjectName(name);
        row->setFixedHeight(s.rowHeight);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(s.margin);
        column->addWidget(row);
        return row;
    };
    // Records which method eventFilter calls for the widget. Call it once the widget's children
    // exist, since only those found now are made transparent to the mouse.
    const auto tapTarget = [&](QWidget *w, void (AddEventReminder::*tap)()) {
        w->installEventFilter(this);
        w->setCursor(Qt::PointingHandCursor);
        // The parts of a date or time row are drawn only; taps reach the row.
        for (QWidget *child : w->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_taps.insert(w, tap);
    };
    // A read-only line edit that cannot take focus: it just shows the current choice, and acts as
    // a button once tapTarget has been called on it.
    const auto textButton = [&](QWidget *row, const QString &text) {
        auto *field = new QLineEdit(text, row);
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
        field->setFont(font);
        field->setFixedHeight(s.rowHeight - 8);
        return field;
    };

    // Title line with the location toggle.
    QWidget *titleRow = new QWidget(this);
    // Unlike the rows from makeRow, this one gets no fixed height, so the title line can take the
    // height it needs; the top alignment below then keeps the toggle at the upper edge.
    titleRow->setObjectName(QStringLiteral("titleRow"));
    auto *th = new QHBoxLayout(titleRow);
    th->setContentsMargins(0, 0, 0, 0);
    th->setSpacing(s.margin);
    m_titleLine = new ItemTitleRenderer(titleRow);
    m_titleLine->setData(acTitle.first().toVariant());
    th->addWidget(m_titleLine, 1);
    m_toggle = new QToolButton(titleRow);
    m_toggle->setObjectName(QStringLiteral("locationToggle"));
    m_toggle->setAutoRaise(true);
    m_toggle->setFocusPolicy(Qt::NoFocus);
    m_toggle->setIcon(QPixmap::fromImage(DDIconModel::getInstance().getIcon("Location")));
    m_toggle->setIconSize(QSize(s.rowHeight - 12, s.rowHeight - 12));
    m_toggle->setMinimumSize(s.buttonHeight, s.buttonHeight);
    th->addWidget(m_toggle, 0, Qt::AlignTop);
    column->addWidget(titleRow);
    connect(m_toggle, &QToolButton::clicked, this, &AddEventReminder::btnLoc_ClickHandler);

    // On (and, for a reminder, At).
    m_onRow = makeRow(QStringLiteral("onRow"));
    m_onRow->layout()->addWidget(head(QStringLiteral("On"), m_onRow));
    m_onDate = new DateTimeControl(QString(DateTimeControl::DATE), m_startDay, {}, m_onRow);
    static_cast<QHBoxLayout *>(m_onRow->layout())->addWidget(m_onDate, 1);
    tapTarget(m_onDate, &AddEventReminder::openStartDay);
    // A reminder keeps its date and time in one row. At the LOW density there is no At label, so
    // m_atLabel is not set there.
    if (!m_event) {
        if (!low) {
            m_atLabel = label(QStringLiteral("At"), m_onRow);
            m_onRow->layout()->addWidget(m_atLabel);
        }
        m_atTime = new DateTimeControl(
            QString(DateTimeControl::TIME), m_startDay, m_time.eStartAt, m_onRow);
        static_cast<QHBoxLayout *>(m_onRow->layout())->addWidget(m_atTime, 1);
        tapTarget(m_atTime, &AddEventReminder::openStartTime);
    }

    // The controls made here exist for an event only, and m_atTime for a reminder only, so the
    // other methods test m_event or the pointer before they use them.
    if (m_event) {
        m_timeRow = makeRow(QStringLiteral("timeRow"));
        auto *h = static_cast<QHBoxLayout *>(m_timeRow->layout());
        h->addWidget(head(QStringLiteral("From"), m_timeRow));
        m_fromTime = new DateTimeControl(
            QString(DateTimeControl::TIME), m_startDay, m_time.eStartAt, m_timeRow);
        h->addWidget(m_fromTime, 1);
        h->addWidget(label(QStringLiteral("To"), m_timeRow));
        m_toTime = new DateTimeControl(
            QString(DateTimeControl::TIME), m_startDay, m_time.eEndAt, m_timeRow);
        h->addWidget(m_toTime, 1);
        tapTarget(m_fromTime, &AddEventReminder::openStartTime);
        tapTarget(m_toTime, &AddEventReminder::openEndTime);

        m_alertRow = makeRow(QStringLiteral("alertRow"));
        m_alertRow->layout()->addWidget(head(QStringLiteral("Alert"), m_alertRow));
        m_alertField = textButton(m_alertRow, AppModel::getInstance().strSelectedReminderOption);
        m_alertRow->layout()->addWidget(m_alertField);
        tapTarget(m_alertField, &AddEventReminder::openAlert);
    }

    m_repeatRow = makeRow(QStringLiteral("repeatRow"));
    m_repeatRow->layout()->addWidget(head(QStringLiteral("Repeat"), m_repeatRow));
    m_repeatField = textButton(m_repeatRow, QString(ONE_TIME));
    m_repeatRow->layout()->addWidget(m_repeatField);
    tapTarget(m_repeatField, &AddEventReminder::openRepeat);

    m_locationRow = makeRow(QStringLiteral("locationRow"));
    m_locationRow->layout()->addWidget(head(QStringLiteral("Location"), m_locationRow));
    m_locationField = textButton(m_locationRow, QString(SELECT_LOCATION));
    m_locationRow->layout()->addWidget(m_locationField);
    tapTarget(m_locationField, &AddEventReminder::openLocation);
    m_locationRow->hide();

    m_untilRow = makeRow(QStringLiteral("untilRow"));
    m_untilRow->layout()->addWidget(head(QStringLiteral("Until"), m_untilRow));
    m_untilDate = new DateTimeControl(QString(DateTimeControl::DATE), m_until, {}, m_untilRow);
    static_cast<QHBoxLayout *>(m_untilRow->layout())->addWidget(m_untilDate, 1);
    tapTarget(m_untilDate, &AddEventReminder::openUntilDay);
    // Hidden at first because the repeat choice starts as ONE_TIME; applyUntilRule shows the row
    // for a recurring choice.
    m_untilRow->hide();

    // Measured once all the heads exist: the widest word sets the width, so the fields beside them
    // line up from row to row.
    int headWidth = 0;
    for (QLabel *l : heads)
        headWidth = qMax(headWidth, l->sizeHint().width());
    for (QLabel *l : heads)
        l->setFixedWidth(headWidth);

    QWidget *buttons = makeRow(QStringLiteral("buttonBar"));
    // Replaces the height that makeRow fixed, which would squeeze the buttons wherever they are
    // taller than a row.
    buttons->setFixedHeight(qMax(s.rowHeight, s.buttonHeight));
    m_save = new QPushButton(QStringLiteral("Save"), buttons);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), buttons);
    for (QPushButton *b : { m_save, m_cancel }) {
        b->setFont(font);
        // A click here moves no focus, so it would not by itself end the title's editing; save and
        // cancel call dropFocus for that.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumHeight(s.buttonHeight);
        buttons->layout()->addWidget(b);
    }
    connect(m_save, &QPushButton::clicked, this, &AddEventReminder::save);
    connect(m_cancel, &QPushButton::clicked, this, &AddEventReminder::cancel);
}

// ---- Listening while shown -------------------------------------------------

void AddEventReminder::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Screens replace the bus: subscribe to the one current now.
    TovraEvent::getInstance().addEventListener(
        TovraEvent::TIME_EVENT, this, &AddEventReminder::Tovra_Event_Handler);
    m_listening = true;
}

void AddEventReminder::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for example when the window is minimised;
    // the form is still in use and has to go on hearing its pickers.
    if (event->spontaneous())
        return;
    TovraEvent::getInstance().removeEventListener(
        TovraEvent::TIME_EVENT, this, &AddEventReminder::Tovra_Event_Handler);
    m_listening = false;
}

bool AddEventReminder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto tap = m_taps.constFind(watched);
        auto *w = qobject_cast<QWidget *>(watched);
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The tap counts on release and only inside the widget's own area, so sliding off before
        // letting go cancels it. Returning true keeps the release from reaching the widget itself.
        if (tap != m_taps.constEnd() && w && w->rect().contains(mouse->position().toPoint())) {
            (this->*tap.value())();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Messages of different meaning arrive under this one event type and are told apart by Action. A
// payload that is not an OptionDataClass is dropped, and so is an action not listed here.
void AddEventReminder::Tovra_Event_Handler(const TovraAbstractEvent &event)
{
    const auto *data = event.dataAs<OptionDataClass>();
    if (!data)
        return;
    const AppModel &model = AppModel::getInstance();
    const QString &action = data->Action;
    if (action == QuickCalendar::DATE_CHANGED) {
        // The end day follows the start day. The until date stays where it was, even if it was
        // derived from the day the form opened.
        m_startDay = m_endDay = data->SelectedDate;
        showStartDay();
    } else if (action == QuickCalendar::UNTIL_DATE_CHANGED) {
        m_until = data->SelectedDate;
        showUntil();
    } else if (action == QLatin1String("TIME_CHANGED")) {
        m_time = data->SelectedTime;
        // The whole time model has been replaced, so a new start may have brought a new end with
        // it: START_MODE redraws both fields of an event, any other mode just the end field.
        if (m_timeMode == START_MODE) {
            (m_event ? m_fromTime : m_atTime)
                ->setValue(QString(DateTimeControl::TIME), 0, 0, 0, m_time.eStartAt);
            if (m_event)
                m_toTime->setValue(QString(DateTimeControl::TIME), 0, 0, 0, m_time.eEndAt);
        } else if (m_event) {
            m_toTime->setValue(QString(DateTimeControl::TIME), 0, 0, 0, m_time.eEndAt);
        }
    } else if (action == RemindAtPopup::ALERT_BEFORE_CHANGED) {
        if (m_alertField)
            m_alertField->setText(model.strSelectedReminderOption);
    } else if (action == RepeatPopup::REPEAT_TYPE_CHANGED) {
        // The option is read from AppModel; the message only tells that it has changed.
        m_repeatField->setText(model.strSelectedRecurrenceOption);
        applyUntilRule();
    } else if (action == QLatin1String("WEEKLY_REPEAT_TYPE_CHANGED")) {
        SetRecurrenceOption_Handler();
    } else if (action == QLatin1String("GET_LOCATION")) {
        // This message brings the name and the id together, so no look-up is needed, unlike
        // LOCATION_CHANGED below.
        m_locationField->setText(data->Mode);
        m_locationId = data->selContextID;
    } else if (action == LocationDAO::LOCATION_CHANGED) {
        lookUpLocation(model.strSelectedLocation);
    }
}

void AddEventReminder::SetRecurrenceOption_Handler()
{
    const AppModel &model = AppModel::getInstance();
    m_repeatField->setText(
        repeatText(model.strSelectedRecurrenceOption, model.num, model.arrWeekDays));
}

// Weekly with Mon and Wed reads "Weekly - Mon,Wed", and without days just "Weekly". "Every < x >
// DayOfWeek" with num 2 and Fri reads "Every 2 Fri", and "Alternate DayOfWeek" with Fri reads
// "Alternate Fri".
QString AddEventReminder::repeatText(const QString &option, int num, const QStringList &weekDays)
{
    const QString days = weekDays.join(QLatin1Char(','));
    if (option == QLatin1String("Weekly"))
        return days.isEmpty() ? option : option + QStringLiteral(" - ") + days;
    QString text = option;
    if (option.startsWith(EVERY_X))
        text.replace(X_MARK, QString::number(num));
    if (isDayOfWeekOption(option))
        text.replace(DAY_OF_WEEK, days);
    return text;
}

void AddEventReminder::applyUntilRule()
{
    if (AppModel::getInstance().strSelectedRecurrenceOption == ONE_TIME) {
        m_untilRow->hide();
        // Cleared so that a later recurring choice starts from the default date again.
        m_until = QDateTime();
        return;
    }
    // A date already picked survives a switch from one recurring option to another. The default
    // counts from the day the form opened, not from the chosen start day.
    if (!m_until.isValid())
        m_until = oneYearOn(m_openedAt);
    showUntil();
    m_untilRow->show();
}

void AddEventReminder::showStartDay()
{
    const QDate d = Clock::toLocal(m_startDay).date();
    // The control is given the month counted from zero: 5 March 2024 goes in as 5, 2 and 2024.
    m_onDate->setValue(QString(DateTimeControl::DATE), d.day(), d.month() - 1, d.year());
}

void AddEventReminder::showUntil()
{
    const QDate d = Clock::toLocal(m_until).date();
    m_untilDate->setValue(QString(DateTimeControl::DATE), d.day(), d.month() - 1, d.year());
}

void AddEventReminder::lookUpLocation(const QString &name)
{
    // The picker's OK names no id: pair the name with the saved place of
    // that name, so a stored item never carries one place's name and
    // another's id. Without a match the row and the id stay as they are.
    if (name.isEmpty())
        return;
    // The form may be gone by the time the rows arrive; the guarded pointer is then null and the
    // callback leaves without touching it.
    QPointer<AddEventReminder> self(this);
    constexpr DataAccess::Dao dao { LocationDAO::TOAST_PREFIX };
    // Places marked as deleted are left out, and if several share the name, the one created first
    // is taken.
    dao.read(QStringLiteral("SELECT ULocationID, LocationName FROM Location "
                            "WHERE isDeleted = 0 AND LocationName = ? "
                            "ORDER BY CreatedDateTime ASC LIMIT 1"),
        { name }, [self](QList<QVariantMap> &rows) {
            if (!self || rows.isEmpty())
                return;
            self->m_locationField->setText(
                rows.first().value(QStringLiteral("LocationName")).toString());
            self->m_locationId = rows.first().value(QStringLiteral("ULocationID")).toString();
        });
}

// ---- Location mode ----------------------------------------------------------

void AddEventReminder::btnLoc_ClickHandler()
{
    dropFocus();
    m_locationMode = !m_locationMode;
    const bool dated = !m_locationMode;
    m_onRow->setVisible(dated);
    if (m_timeRow)
        m_timeRow->setVisible(dated);
    if (m_alertRow)
        m_alertRow->setVisible(dated);
    m_repeatRow->setVisible(dated);
    // Hidden whichever way the toggle goes. Back among the dated rows it stays hidden until the
    // next REPEAT_TYPE_CHANGED, and meanwhile datedItem takes a recurring item's until date from
    // RecurrenceClass.
    m_untilRow->hide();
    m_locationRow->setVisible(m_locationMode);
    if (m_locationMode) {
        // The icon shows the mode that a tap leads to, not the current one.
        m_toggle->setIcon(QPixmap::fromImage(CardIconModel::getInstance().getIcon("DATE")));
    } else {
        // Leaving location mode forgets the place, so the next visit starts without a choice.
        m_locationId.clear();
        m_locationField->setText(QString(SELECT_LOCATION));
        m_toggle->setIcon(QPixmap::fromImage(DDIconModel::getInstance().getIcon("Location")));
    }
}

// ---- Pickers ------------------------------------------------------------------

void AddEventReminder::dropFocus()
{
    // The title line ends its editing before anything else happens.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
}

// Leaves m_picker set only if the popup really opened; openStartTime and openEndTime rely on this
// when they go on to set up the chart. Being passed null just clears m_picker.
void AddEventReminder::openPicker(Popup *popup)
{
    m_picker = nullptr;
    if (!popup)
        return;
    popup->open(this, true);
    if (!popup->isOpen()) {
        // No stage to show it on.
        popup->deleteLater();
        return;
    }
    m_picker = popup;
}

void AddEventReminder::openStartDay()
{
    dropFocus();
    openPicker(UiRegistry::createPopup(QString(QuickCalendar::NAME),
        QVariantMap { { QStringLiteral("fromWeekView"), false },
            { QStringLiteral("untilDateType"), false } }));
}

void AddEventReminder::openUntilDay()
{
    dropFocus();
    openPicker(UiRegistry::createPopup(QString(QuickCalendar::NAME),
        QVariantMap { { QStringLiteral("fromWeekView"), false },
            { QStringLiteral("untilDateType"), true } }));
}

void AddEventReminder::openStartTime()
{
    dropFocus();
    // Noted for the TIME_CHANGED branch, which decides by it which fields to redraw.
    m_timeMode = QString(START_MODE);
    Popup *popup = UiRegistry::createPopup(QString(TimeChartPopup::NAME),
        QVariantMap { { QStringLiteral("eTimeMode"), QString(TimeChartPopup::START) } });
    openPicker(popup);
    if (auto *chart = qobject_cast<TimeChartPopup *>(m_picker.data())) {
        chart->eTimeMode = QString(TimeChartPopup::START);
        // The chart gets the address of the form's own time model, not a copy, so the pointer is
        // valid only as long as the form lives.
        chart->oTime = &m_time;
    }
}

// Works like openStartTime, but in END_MODE a new time redraws the end field alone.
void AddEventReminder::openEndTime()
{
    dropFocus();
    m_timeMode = QString(END_MODE);
    Popup *popup = UiRegistry::createPopup(QString(TimeChartPopup::NAME),
        QVariantMap { { QStringLiteral("eTimeMode"), QString(TimeChartPopup::END) } });
    openPicker(popup);
    if (auto *chart = qobject_cast<TimeChartPopup *>(m_picker.data())) {
        chart->eTimeMode = QString(TimeChartPopup::END);
        chart->oTime = &m_time;
    }
}

void AddEventReminder::openAlert()
{
    dropFocus();
    // Puts the field's text back into the shared choice, so that AppModel and this form agree when
    // the popup opens.
    if (m_alertField)
        AppModel::getInstance().strSelectedReminderOption = m_alertField->text();
    openPicker(UiRegistry::createPopup(QString(RemindAtPopup::NAME)));
}

void AddEventReminder::openRepeat()
{
    dropFocus();
    openPicker(UiRegistry::createPopup(QString(RepeatPopup::NAME)));
}

void AddEventReminder::openLocation()
{
    dropFocus();
    openPicker(UiRegistry::createPopup(QString(LOCATION_POPUP)));
}

// ---- Save and Cancel ------------------------------------------------------------

EventReminderChecks::Entries AddEventReminder::entries() const
{
    // The form's own state is laid over what withSharedChoices supplies, so that call has to come
    // first.
    EventReminderChecks::Entries e = EventReminderChecks::Entries::withSharedChoices();
    // This is the raw text, so an emptied title line arrives as its placeholder; title() would
    // give an empty string instead.
    e.title = acTitle.value(0).value(QStringLiteral("title")).toString();
    e.startDate = m_startDay;
    e.endDate = m_endDay;
    e.untilDate = m_until;
    // isHidden reflects the row's own state, whereas isVisible would also be false whenever a
    // parent is not shown.
    e.untilShown = !m_untilRow->isHidden();
    e.time = m_time;
    e.locationMode = m_locationMode;
    e.locationText = m_locationField->text();
    e.locationId = m_locationId;
    return e;
}

void AddEventReminder::save()
{
    using namespace EventReminderChecks;
    // Has to come before entries() is read, so that the check and the item both see the title as
    // it stands after editing.
    dropFocus();
    const Verdict verdict = check(Editor::New, m_event ? Kind::Event : Kind::Reminder, entries());
    // A refusal broadcasts nothing and leaves the form and m_item as they were.
    if (verdict.outcome == Outcome::Refused)
        return;
    if (verdict.outcome == Outcome::LocationItem) {
        m_item = locationItem();
    } else {
        AppModel &model = AppModel::getInstance();
        // Drops a count left over from an "Every < x >" choice, so it does not linger in the
        // shared model beside an option such as Monthly.
        if (!model.strSelectedRecurrenceOption.startsWith(EVERY_X))
            model.num = 0;
        m_item = datedItem(verdict);
    }
    // The form does not close itself; like cancel, it only announces the outcome and leaves the
    // rest to the listeners.
    send(m_event ? QStringLiteral("SAVE_EVENT") : QStringLiteral("SAVE_REMINDER"), &m_item);
}

void AddEventReminder::cancel()
{
    dropFocus();
    send(m_event ? QStringLiteral("CANCEL_EVENT") : QStringLiteral("CANCEL_REMINDER"), nullptr);
}

// Mode tells the listeners which of the four outcomes it is, saved or cancelled for either kind. A
// null item, as cancel passes, leaves evtRemDetails as OptionDataClass set it up.
void AddEventReminder::send(const QString &mode, const EventReminderObject *item)
{
    OptionDataClass data;
    data.Action = QString(m_event ? NEW_EVENT : NEW_REMINDER);
    data.Option = QString(NOTE_EDIT);
    data.Mode = mode;
    if (item)
        data.evtRemDetails = *item;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

// Sunday is 0 and Saturday is 6. It accepts a short name, even with blanks around it, or the name
// DateClass gives for the day. The short names must match exactly: Thur gives 4, but Thu gives -1,
// the answer for an unknown name.
int AddEventReminder::dayNumber(const QString &name)
{
    static const char *const shortNames[] = { "Sun", "Mon", "Tue", "Wed", "Thur", "Fri", "Sat" };
    const QString trimmed = name.trimmed();
    for (int i = 0; i < 7; ++i) {
        if (trimmed == QLatin1String(shortNames[i]) || name == DateClass::GetWeekDay(i))
            return i;
    }
    return -1;
}

// With the default time for hour 9 this gives 10:00:00 AM.
QString AddEventReminder::startTimeText(const EventTimeModel &time)
{
    return timeText(time.estart_hrs, time.estart_min, time.estart_sec, time.estart_time);
}

QString AddEventReminder::endTimeText(const EventTimeModel &time)
{
    return timeText(time.eend_hrs, time.eend_min, time.eend_sec, time.eend_time);
}

// Each word that DecodeString returns becomes one tag. Both kinds of item use these, and datedItem
// adds two more taken from the start day.
QList<TagClass> AddEventReminder::titleTags() const
{
    TringsClass trings;
    trings.Activity = acTitle.value(0).value(QStringLiteral("title")).toString();
    QList<TagClass> tags;
    for (const QString &word : trings.DecodeString(AppModel::getInstance().acStopWords.items()))
        tags.append({ word, TagClass::EXTRACTED_TRAIT });
    return tags;
}

// Takes the dates from the verdict, the times from m_time as text and the repeat choice from
// AppModel. Call it only with a verdict that was not refused, as save does.
EventReminderObject AddEventReminder::datedItem(const EventReminderChecks::Verdict &v) const
{
    const AppModel &model = AppModel::getInstance();
    const QString option = model.strSelectedRecurrenceOption;
    // The calendar day is taken in the clock's zone; for an instant near midnight another zone
    // could give the neighbouring day, and with it a different weekday or month.
    const QDate startDay = Clock::toLocal(m_startDay).date();

    EventReminderObject o;
    o.EventReminderType = m_event ? QStringLiteral("Event") : QStringLiteral("Reminder");
    o.EventReminderTitle = acTitle.value(0).value(QStringLiteral("title")).toString();
    o.StartDt = v.StartDt;
    o.StartTime = startTimeText(m_time);
    if (m_event) {
        o.EndDt = v.EndDt;
        o.EndTime = endTimeText(m_time);
        o.AlertBeforeType = model.strSelectedReminderOption;
        // With None chosen, Alert is false and ReminderDate is not filled in.
        o.Alert = o.AlertBeforeType != QLatin1String("None");
        if (o.Alert)
            o.ReminderDate = v.ReminderDate;
    } else {
        // A reminder has no length: it ends when it starts, and its alert falls on that same
        // moment.
        o.EndDt = o.StartDt;
        o.EndTime = o.StartTime;
        o.AlertBeforeType = QStringLiteral("On-Time");
        o.Alert = true;
        o.ReminderDate = o.StartDt;
    }
    o.FrequencyName = option;
    // The count is stored only for options that contain one; the others get 0 whatever the shared
    // model holds.
    o.FrequencyValue = option.startsWith(EVERY_X) ? model.num : 0;
    o.WeekNo = 0;

    o.WeekDays = QStringLiteral("");
    o.MonthWeekDay = QStringLiteral("");
    if (option == QLatin1String("Weekly")) {
        // WeekDays takes just the first day's full name, while SelectedWeekDays lists the
        // recognised days by number in the order chosen: Mon and Wed give Monday and "1,3".
        // Unknown names are skipped.
        o.WeekDays = firstFullDay(model.arrWeekDays);
        QStringList numbers;
        for (const QString &day : model.arrWeekDays) {
            const int n = dayNumber(day);
            if (n >= 0)
                numbers << QString::number(n);
        }
        o.SelectedWeekDays = numbers.join(QLatin1Char(','));
    } else if (isDayOfWeekOption(option)) {
        // These options keep a single day, the first one recognised: Fri gives Friday and "5".
        // With no day in the list, strSelectedDay is used instead.
        QStringList chosen = model.arrWeekDays;
        if (chosen.isEmpty())
            chosen << model.strSelectedDay;
        o.WeekDays = firstFullDay(chosen);
        const int n = dayNumber(o.WeekDays);
        o.SelectedWeekDays = n >= 0 ? QString::number(n) : QStringLiteral("");
    } else {
        // Monthly also records the weekday on which the start day falls, so a start on Friday 15
        // March 2024 stores Friday.
        if (option == QLatin1String("Monthly"))
            o.MonthWeekDay = DateClass::GetWeekDay(DateClass::weekDayIndex(startDay));
        // A reminder leaves the column without a value.
        o.SelectedWeekDays = m_event ? QStringLiteral("") : QString();
    }

    // A one-time item gets the midnight that begins its start day. A recurring one gets the form's
    // own date while the Until row is shown, and otherwise a date that RecurrenceClass derives
    // from the option and the start.
    if (option == ONE_TIME)
        o.UntillDt = QDateTime(startDay, QTime(0, 0), Clock::zone());
    else if (!m_untilRow->isHidden())
        o.UntillDt = m_until;
    else
        o.UntillDt = RecurrenceClass::getUntilDate(option, o.StartDt);

    o.ContextID = QStringLiteral("");
    o.acTags = titleTags();
    // The names of the start day's weekday and month become tags as well. GetFullMonthName is
    // given the month counted from zero, so March goes in as 2.
    o.acTags.append(
        { DateClass::GetWeekDay(DateClass::weekDayIndex(startDay)), TagClass::EXTRACTED_TRAIT });
    o.acTags.append(
        { DateClass::GetFullMonthName(startDay.month() - 1), TagClass::EXTRACTED_TRAIT });
    return o;
}

EventReminderObject AddEventReminder::locationItem() const
{
    EventReminderObject o;
    o.EventReminderType = m_event ? QStringLiteral("Event") : QStringLiteral("Reminder");
    o.EventReminderTitle = acTitle.value(0).value(QStringLiteral("title")).toString();
    // The place's name travels in SelectedWeekDays, the field that datedItem fills with day
    // numbers, and its id in ContextID. Dates, times and repeat fields are not filled in for such
    // an item.
    o.SelectedWeekDays = m_locationField->text();
    o.ContextID = m_locationId;
    o.acTags = titleTags();
    return o;
}
