/*
 * Shows one month as a grid of reusable day cells and turns a tapped day into an answer broadcast
 * on the event bus. Taps and swipes arrive from the gesture area; those that move the month go
 * through step() to SetDate(), which recomputes the cells from the shown month, the selected day
 * and today. A picked day comes back as an event that dateSelected() resolves against the month on
 * display, so the grid and m_shownMonth must change together. The listener is added on opening and
 * dropped on closing, when the cells are emptied too; the next opening fills them again.
 */
#include "com/components/popups/calendar/QuickCalendar.h"

#include "clock/Clock.h"
#include "com/components/popups/DialogLook.h"
#include "com/components/renderers/DateRenderer.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "com/model/Class/SelectedDateDataClass.h"
#include "com/model/icon/DDIconModel.h"
#include "com/utils/DateClass.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

constexpr int MARGIN = 6;
constexpr int GAP = 1;
// A heading row and at most six weeks.
constexpr int MOST_ROWS = 7;

const char *const WEEKDAY_HEADINGS[] { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };

// Sunday 0 ... Saturday 6.
int weekDay(const QDate &date)
{
    // Qt counts Monday 1 to Sunday 7, so the remainder turns Sunday into 0 and leaves the other
    // days as they are.
    return date.dayOfWeek() % 7;
}

// The stored date is converted to local time before its day is taken, since the same instant can
// fall on another day in another zone. Without a valid selection, today stands in, so the
// constructor still has a month to show.
QDate selectedDay()
{
    const QDateTime selected = AppModel::getInstance().SelectedDate;
    return selected.isValid() ? Clock::toLocal(selected).date() : Clock::now().date();
}

QuickDateClass cell(int day, const QString &status)
{
    QuickDateClass c;
    c.lDate = day;
    c.Status = status;
    return c;
}

} // namespace

// The child widgets are handed over to Qt's parent ownership, so the destructor has none to
// delete. Building ends with a first SetDate(), which needs m_today and m_shownMonth set before
// it.
QuickCalendar::QuickCalendar(QWidget *parent)
    : Popup(NAME, parent)
    , m_header(new QWidget(this))
    , m_btnPrevious(new QLabel(m_header))
    , m_monthLabel(new QLabel(m_header))
    , m_btnNext(new QLabel(m_header))
    , m_grid(new QWidget(this))
    , m_gridLayout(new QGridLayout(m_grid))
    , m_gestures(new GestureArea(this))
{
    setClosesOnOutsideTap(true);
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QuickCalendar { background: #FFFFFF; }"
                                 "QWidget#header { background: #FFFFFF; }"
                                 "QLabel#monthLabel { color: #333333; }"));

    m_header->setObjectName(QStringLiteral("header"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    m_btnPrevious->setObjectName(QStringLiteral("btnPrevious"));
    m_btnNext->setObjectName(QStringLiteral("btnNext"));
    m_monthLabel->setObjectName(QStringLiteral("monthLabel"));
    m_monthLabel->setTextFormat(Qt::PlainText);
    m_monthLabel->setAlignment(Qt::AlignCenter);
    for (QLabel *arrow : { m_btnPrevious, m_btnNext })
        arrow->setAlignment(Qt::AlignCenter);

    // The label keeps only its text's width: taps beside it step the month.
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(MARGIN, 0, MARGIN, 0);
    row->setSpacing(0);
    row->addWidget(m_btnPrevious);
    row->addStretch(1);
    row->addWidget(m_monthLabel);
    row->addStretch(1);
    row->addWidget(m_btnNext);

    m_grid->setObjectName(QStringLiteral("grid"));
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(GAP);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(MARGIN, 0, MARGIN, MARGIN);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_grid, 0, Qt::AlignHCenter | Qt::AlignTop);

    connect(m_gestures, &GestureArea::tapped, this, &QuickCalendar::tapped);
    connect(m_gestures, &GestureArea::swiped, this, &QuickCalendar::swiped);

    // Today's mark stays where it was when the calendar was made; only the
    // refusal of past days looks at the clock again, at the tap.
    m_today = Clock::now().date();
    m_shownMonth = selectedDay();
    // Kept on day 1 because addMonths() shortens a day the target month lacks: stepping from the
    // 31st through a shorter month would otherwise lose the day.
    m_shownMonth = QDate(m_shownMonth.year(), m_shownMonth.month(), 1);
    SetDate();
}

QuickCalendar::~QuickCalendar()
{
    // Covers a calendar destroyed without having been closed, so that the bus keeps no listener
    // pointing at it.
    TovraEvent::getInstance().removeEventListeners(this);
}

void QuickCalendar::registerWithUi()
{
    UiRegistry::registerPopup(NAME, [](const QVariant &data) {
        auto *popup = new QuickCalendar;
        // Data that is no map gives an empty one, and a missing flag reads as false, which leaves
        // the plain "DATE_CHANGED" answer.
        const QVariantMap fields = data.toMap();
        popup->untilDateType = fields.value(QStringLiteral("untilDateType")).toBool();
        popup->fromWeekView = fields.value(QStringLiteral("fromWeekView")).toBool();
        return popup;
    });
}

// Depends on its arguments alone, so it can be called without a pop-up. A month of 31 days that
// starts on a Saturday gives 7 headings, 6 days before, 31 days and 5 days after: 49 cells, or
// seven rows. A 28-day month starting on a Sunday needs no filling and gives 35.
QList<QuickDateClass> QuickCalendar::monthCells(
    const QDate &month, const QDate &selected, const QDate &today)
{
    QList<QuickDateClass> cells;
    if (!month.isValid())
        return cells;
    const QDate first(month.year(), month.month(), 1);
    for (const char *heading : WEEKDAY_HEADINGS) {
        // Headings carry day number 0 and put their text in lDay, so they sit in the same list as
        // the days and take up the first grid row.
        QuickDateClass c = cell(0, DateRenderer::DAYS);
        c.lDay = QLatin1String(heading);
        cells << c;
    }
    const int lead = weekDay(first);
    const int previousLength = first.addMonths(-1).daysInMonth();
    // With a lead of 3 after a month of 30 days this runs over 28, 29 and 30. A lead of 0 starts
    // beyond the end and adds nothing.
    for (int day = previousLength - lead + 1; day <= previousLength; ++day)
        cells << cell(day, DateRenderer::PREV_DATES);
    const int length = first.daysInMonth();
    for (int day = 1; day <= length; ++day) {
        const QDate date(first.year(), first.month(), day);
        QString status = DateRenderer::DATE;
        // Today is tested first, so a day that is both today and selected gets today's mark.
        if (date == today)
            status = DateRenderer::CURRENT_DATE;
        else if (date == selected)
            status = DateRenderer::SELECTED_DATE;
        cells << cell(day, status);
    }
    const int last = weekDay(QDate(first.year(), first.month(), length));
    for (int day = 1; day <= 6 - last; ++day)
        cells << cell(day, DateRenderer::NEXT_DATES);
    return cells;
}

void QuickCalendar::SetDate()
{
    // Must come first: the loop below appends to m_renderers, which would otherwise still hold the
    // cells of the previous month.
    clearGrid();
    if (!m_shownMonth.isValid())
        return;
    m_monthLabel->setText(DateClass::GetFullMonthName(m_shownMonth.month() - 1) + QLatin1Char(' ')
        + QString::number(m_shownMonth.year()).rightJustified(4, QLatin1Char('0')));
    m_cells = monthCells(m_shownMonth, selectedDay(), m_today);
    // Cells are reused: the tap that steps the month or picks a day is still
    // being delivered to one of them.
    while (m_pool.size() < m_cells.size()) {
        auto *renderer = new DateRenderer(m_grid);
        // A cell's place follows from its index in the pool and stays the same afterwards: index
        // 15 is row 2, column 1. The pool grows to the longest month shown so far and is not cut
        // back.
        m_gridLayout->addWidget(renderer, int(m_pool.size()) / 7, int(m_pool.size()) % 7);
        m_pool << renderer;
    }
    for (int i = 0; i < m_cells.size(); ++i) {
        m_pool.at(i)->setData(m_cells.at(i));
        m_pool.at(i)->show();
        m_renderers << m_pool.at(i);
    }
    applySizes();
}

void QuickCalendar::clearGrid()
{
    for (DateRenderer *renderer : std::as_const(m_pool))
        renderer->hide();
    // The widgets stay alive in the pool; just the lists describing the shown month are emptied.
    // onOpened() takes an empty m_cells as its sign to rebuild.
    m_renderers.clear();
    m_cells.clear();
}

void QuickCalendar::btnPrevious_Click(const QString &unit)
{
    step(unit == MONTH ? -1 : -12);
}

void QuickCalendar::btnNext_Click(const QString &unit)
{
    step(unit == MONTH ? 1 : 12);
}

void QuickCalendar::step(int months)
{
    m_shownMonth = m_shownMonth.addMonths(months);
    SetDate();
}

void QuickCalendar::tapped(const QPointF &position)
{
    // The header is handled first and ends the tap there, so a tap on the month's name itself does
    // nothing. The position is in the pop-up's coordinates while the label lies in the header's,
    // hence the mapping before the two are compared.
    const QPoint at = position.toPoint();
    if (m_header->geometry().contains(at)) {
        const QRect label(m_monthLabel->mapTo(this, QPoint(0, 0)), m_monthLabel->size());
        if (at.x() < label.left())
            btnPrevious_Click(MONTH);
        else if (at.x() > label.right())
            btnNext_Click(MONTH);
        return;
    }
    // childAt() gives the innermost visible widget, which may lie inside a cell, so the search
    // climbs through the parents until it meets a renderer or the pop-up.
    for (QWidget *w = childAt(at); w && w != this; w = w->parentWidget()) {
        if (auto *renderer = qobject_cast<DateRenderer *>(w)) {
            renderer->tap();
            return;
        }
    }
}

void QuickCalendar::swiped(GestureArea::Direction direction)
{
    // The grid follows the finger: swiping left or up brings later dates, right or down earlier
    // ones.
    switch (direction) {
    case GestureArea::Direction::Left:
        btnNext_Click(MONTH);
        break;
    case GestureArea::Direction::Right:
        btnPrevious_Click(MONTH);
        break;
    case GestureArea::Direction::Up:
        btnNext_Click(YEAR);
        break;
    case GestureArea::Direction::Down:
        btnPrevious_Click(YEAR);
        break;
    }
}

void QuickCalendar::dateSelected(const TovraAbstractEvent &event)
{
    // The channel also carries the lists other pickers are sent.
    const auto *picked = event.dataAs<SelectedDateDataClass>();
    if (!picked)
        return;
    // The event gives just a day number; month and year come from the month on display. Text that
    // is no number becomes day 0, which makes the date invalid, as does 31 in a month of 30 days,
    // and the event is ignored.
    bool isNumber = false;
    const int day = picked->Date.toInt(&isNumber);
    const QDate date(m_shownMonth.year(), m_shownMonth.month(), isNumber ? day : 0);
    if (!date.isValid())
        return;

    OptionDataClass answer;
    answer.Mode = CALENDAR;
    answer.SelectedDate = QDateTime(date, QTime(23, 59, 59), Clock::zone());
    // Answered before the check for past days, which is how the week view may go back in time.
    if (fromWeekView) {
        answer.Action = WEEK_CHANGED;
        TovraEvent::getInstance().broadcast(TovraEvent::WEEK_DATE_EVENT, answer);
        close();
        return;
    }
    if (date < Clock::now().date()) {
        ToastNotification::ShowToastMessage(PAST_DAY_REFUSED);
        return;
    }
    answer.Action = untilDateType ? UNTIL_DATE_CHANGED : DATE_CHANGED;
    TovraEvent::getInstance().broadcast(TovraEvent::TIME_EVENT, answer);
    close();
}

void QuickCalendar::onOpened()
{
    // A kept calendar opened again: closing emptied it.
    if (m_cells.isEmpty())
        SetDate();
    TovraEvent::getInstance().addEventListener(
        TovraEvent::DATE_SELECTED, this, &QuickCalendar::dateSelected);
}

void QuickCalendar::onClosed()
{
    TovraEvent::getInstance().removeEventListeners(this);
    if (Stage *s = stage())
        s->clearKeyboardFocus();
    m_monthLabel->clear();
    clearGrid();
}

// The side is the smallest of the density's size, a seventh of the free width and a seventh of the
// free height. On a stage of 720 by 1280 the width is 576, so byWidth is (576 - 12 - 6) / 7 = 79,
// and a nominal 80 is cut to 79. The height always counts seven rows, so cells keep their size
// when stepping between months of five and six weeks.
void QuickCalendar::updateLayout(const QSize &stageSize)
{
    const int width = stageSize.width() * 4 / 5;
    setFixedWidth(width);
    const int nominal = DateRenderer::sideFor(AppModel::getInstance().deviceRes);
    const int arrowHeight = m_btnPrevious->pixmap().height();
    const auto headerFor = [arrowHeight](int side) { return qMax(arrowHeight + 16, side * 3 / 4); };
    const int byWidth = (width - 2 * MARGIN - 6 * GAP) / 7;
    const int byHeight
        = (stageSize.height() * 9 / 10 - headerFor(nominal) - MARGIN - (MOST_ROWS - 1) * GAP)
        / MOST_ROWS;
    m_side = qMax(1, qMin(nominal, qMin(byWidth, byHeight)));
    m_header->setFixedHeight(headerFor(m_side));
    applySizes();
    // The new cell and header sizes must have reached the layout before sizeHint() is read, or the
    // height would be that of the previous pass.
    layout()->activate();
    setFixedHeight(qMin(sizeHint().height(), stageSize.height()));
}

void QuickCalendar::applySizes()
{
    // This runs in every layout pass: a new pixmap, even of the same arrow,
    // asks the header for another pass, so each is set only when it changes.
    DDIconModel &icons = DDIconModel::getInstance();
    const auto setArrow = [](QLabel *arrow, const QImage &icon, qint64 *shown) {
        if (*shown == icon.cacheKey())
            return;
        *shown = icon.cacheKey();
        arrow->setPixmap(QPixmap::fromImage(icon));
    };
    setArrow(m_btnPrevious, icons.getIcon(QStringLiteral("Previous")), &m_previousIcon);
    setArrow(m_btnNext, icons.getIcon(QStringLiteral("Next")), &m_nextIcon);
    // Before the first updateLayout() m_side is still 0, as during construction, and the density's
    // size serves instead.
    const int side = m_side > 0 ? m_side : DateRenderer::sideFor(AppModel::getInstance().deviceRes);
    DialogLook::setPixelFont(m_monthLabel, qMax(12, side * 2 / 5), true);
    for (DateRenderer *renderer : std::as_const(m_pool))
        renderer->setSide(side);
}
