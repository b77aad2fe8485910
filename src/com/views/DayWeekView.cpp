#include "com/views/DayWeekView.h"

#include "clock/Clock.h"
#include "com/components/ScreenHeader.h"
#include "com/components/controls/BusyIndicator.h"
#include "com/components/controls/ButtonBar.h"
#include "com/components/controls/NavigationDropdownMenu.h"
#include "com/components/popups/calendar/QuickCalendar.h"
#include "com/components/popups/edit/EventReminderPopup.h"
#include "com/components/popups/edit/TodoPopup.h"
#include "com/components/renderers/WeekViewDetail.h"
#include "com/events/TovraAbstractEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/ItemRow.h"
#include "com/model/DataModel/DayWeekDAO.h"
#include "com/model/ReadableSize.h"
#include "com/model/ResolutionManager.h"
#include "com/utils/DateClass.h"
#include "com/utils/WeekExpansion.h"
#include "ui/ScrollNearEnd.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

WeekScroll::WeekScroll(QWidget *parent)
    : MyScroller(parent)
    , m_content(new QWidget)
    , m_column(new QVBoxLayout(m_content))
{
    setObjectName(QStringLiteral("weekDayList"));
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // This stretch keeps a short week packed at the top. moreRows inserts in front of it, so it
    // must stay the last item of the column.
    m_column->addStretch(1);
    setWidget(m_content);
    growNearScrollEnd(verticalScrollBar(), this, [this] { moreRows(); });
}

void WeekScroll::setDP(const QVariantList &rows)
{
    try {
        // moreRows continues from the number of widgets already made, so the old ones must be gone
        // before the new rows are set; otherwise the new week would start in the middle.
        removeDP(0);
        m_rows = rows;
        moreRows();
        verticalScrollBar()->setValue(0);
    } catch (const std::exception &) {
        // A row that cannot be drawn leaves the rows drawn before it.
    }
}

bool WeekScroll::moreRows()
{
    // The next batch ends 16 rows further on or at the last row. With 40 rows, successive calls
    // stop at 16, 32 and 40, and a fourth call finds 40 >= 40 and returns false.
    const qsizetype end = std::min(m_rows.size(), m_renderers.size() + ROWS_AT_A_TIME);
    if (m_renderers.size() >= end)
        return false;
    for (qsizetype i = m_renderers.size(); i < end; ++i) {
        auto *line = new WeekViewDetail(m_content);
        line->setData(m_rows.at(i));
        // The height is read after setData, so that it is the height of the filled row, and then
        // fixed so that the column cannot stretch or squeeze it.
        line->setFixedHeight(line->sizeHint().height());
        m_column->insertWidget(m_column->count() - 1, line);
        m_renderers.append(line);
    }
    // One batch may still leave the view unfilled, and then there is nothing to scroll that would
    // ask for more, so the batches go on until the view is full or the rows run out.
    growWhileUnfilled(this, Qt::Vertical, this, [this] { moreRows(); });
    return true;
}

void WeekScroll::removeDP(int)
{
    for (WeekViewDetail *line : std::as_const(m_renderers))
        delete line;
    m_renderers.clear();
    m_rows.clear();
}

void DayWeekView::registerWithUi()
{
    UiRegistry::registerScreen(NAME, [] { return new DayWeekView; });
    // The openers hold no screen: a tap makes its own DayWeekDAO, and the answer reaches the
    // screen as a message that openPopupFor handles.
    WeekViewDetail::setItemOpeners([](const QString &id) { DayWeekDAO().openEvtRem(id); },
        [](const QString &id) { DayWeekDAO().openTodo(id); });
}

// The frame settings registered under NAME must exist before a screen is made, since the pointer
// is dereferenced here.
DayWeekView::DayWeekView(QWidget *parent)
    : BrowseScreen(*BrowseFrameSettings::of(NAME), parent)
    , m_btnBar(new ButtonBar(this))
    , m_weekDayList(new WeekScroll(this))
{
    const AppModel &model = AppModel::getInstance();
    scrHead()->screenName = HEADER_NAME;
    navigationDdMenu()->screenName = HEADER_NAME;
    hgLoading()->setSide(busySideFor(model.deviceRes));

    m_btnBar->setObjectName(QStringLiteral("btnBar"));
    m_caption.label = LOADING_CAPTION;
    showBarItems();
    // btnBar_clickHandler ends by setting the index to -1, which comes back through this signal;
    // the test keeps that reset from counting as a tap.
    connect(m_btnBar, &ButtonBar::selectedIndexChanged, this, [this](int index) {
        if (index >= 0)
            btnBar_clickHandler(index);
    });
    column()->addWidget(m_btnBar);
    // The frame's no-data label is not used here; the list fills the rest.
    column()->removeWidget(labNoData());
    column()->addWidget(m_weekDayList, 1);

    showWeekOf(Clock::now());
    childrenBuilt();
}

DayWeekView::~DayWeekView() = default;

// Steps back to Sunday by the weekday number modulo 7. Wednesday 2025-06-04 is day 3 and gives
// 2025-06-01; a Sunday is day 7, 7 % 7 is 0, and it stays where it is.
QDateTime DayWeekView::weekOf(const QDateTime &at)
{
    // QDate counts Monday 1 .. Sunday 7.
    return at.addDays(-(at.date().dayOfWeek() % 7));
}

// Takes a share of the screen's height for the header and a fixed number of pixels less for the
// week bar. A 1080 x 1920 phone of the highest class gets 0.076 * 1920 = 145.92, rounded to 146,
// and a bar of 146 - 40 = 106. A square screen counts as portrait.
DayWeekView::BarHeights DayWeekView::barHeightsFor(
    const QSize &screen, const QString &deviceType, const QString &deviceRes, qreal dpi)
{
    const bool landscape = screen.width() > screen.height();
    const bool tablet = deviceType == ResolutionManager::TABLET;
    const bool dpi160 = dpi == 160;
    double share;
    int less;
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH) {
        if (landscape) {
            share = tablet ? 0.12 : 0.125;
            less = tablet ? 50 : 40;
        } else {
            share = tablet ? 0.072 : 0.076;
            less = tablet ? 35 : 40;
        }
    } else if (deviceRes == ResolutionManager::VERY_HIGH || deviceRes == ResolutionManager::HIGH) {
        if (landscape)
            share = tablet ? 0.135 : 0.14;
        else
            share = tablet ? 0.072 : 0.076;
        less = landscape ? 35 : 25;
    } else {
        // LOW, MEDIUM and any class not named above end here, and this is the one branch where a
        // density of exactly 160 changes the result.
        if (landscape)
            share = tablet ? (dpi160 ? 0.1 : 0.135) : (dpi160 ? 0.125 : 0.14);
        else
            share = tablet ? (dpi160 ? 0.062 : 0.072) : (dpi160 ? 0.07 : 0.076);
        less = dpi160 ? 10 : 15;
    }
    const int header = int(std::lround(screen.height() * share));
    // On "LOW" the week's buttons are at least a finger's target.
    const int least = deviceRes == ResolutionManager::LOW ? ReadableSize::LOW_TARGET_PX : 0;
    return { header, qMax(least, header - less) };
}

int DayWeekView::busySideFor(const QString &deviceRes)
{
    if (deviceRes == ResolutionManager::LOW)
        return 36;
    if (deviceRes == ResolutionManager::MEDIUM)
        return 44;
    if (deviceRes == ResolutionManager::HIGH)
        return 48;
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return 54;
    return 62;
}

void DayWeekView::showWeekOf(const QDateTime &at)
{
    // The three dates must change together: dtWeekFstDate is stepped from, StartDate goes into the
    // query and is matched with its answer, and strWeekStartDate is what the expansion parses.
    dtWeekFstDate = weekOf(at);
    const QDate sunday = dtWeekFstDate.date();
    StartDate = DateClass::GetFormattedDate(sunday);
    strWeekStartDate
        = QStringLiteral("%1/%2/%3").arg(sunday.year()).arg(sunday.month()).arg(sunday.day());
}

void DayWeekView::ShowEvents()
{
    // A failed query answers nothing; the busy indicator must not stay for
    // it, unless a newer week is loading meanwhile.
    const QString asked = StartDate;
    // The callback may run after the screen is gone, so it holds a guarded pointer and not a bare
    // this.
    QPointer<DayWeekView> self(this);
    DayWeekDAO().getEventsReminderForDayWeek(StartDate, [self, asked] {
        if (self && self->StartDate == asked)
            self->hgLoading()->hide();
    });
}

void DayWeekView::loadWeek(bool showBusy)
{
    if (showBusy) {
        hgLoading()->show();
        hgLoading()->raise();
    }
    ShowEvents();
}

void DayWeekView::runFirstQuery()
{
    loadWeek(true);
}

void DayWeekView::runListQuery()
{
    // Reloads without the busy indicator; the present rows stay in view until the answer replaces
    // them.
    loadWeek(false);
}

void DayWeekView::setEventsForWeek()
{
    // The rows and the week start must be of the same week, which the StartDate test in
    // onScreenMessage ensures for answers from the query.
    const WeekExpansion::Week week
        = WeekExpansion::expand(arrWeekEvents, WeekExpansion::weekStartFromText(strWeekStartDate));
    m_weekDayList->removeDP(0);
    m_weekDayList->setDP(week.rows);
    m_caption.label = week.caption;
    showBarItems();
    hgLoading()->hide();
}

void DayWeekView::showBarItems()
{
    // Run once with the loading caption and again after each expanded answer. Between a step and
    // its answer the bar still shows the former range.
    m_btnBar->setItems({
        { PREVIOUS_CAPTION.toString(), QImage() },
        { m_caption.label, QImage() },
        { NEXT_CAPTION.toString(), QImage() },
    });
    // The range needs the room; the steps are single marks.
    if (auto *row = qobject_cast<QHBoxLayout *>(m_btnBar->layout()))
        row->setStretch(Caption, 3);
}

void DayWeekView::btnBar_clickHandler(int index)
{
    try {
        if (index == PreviousWeek || index == NextWeek) {
            showWeekOf(dtWeekFstDate.addDays(index == PreviousWeek ? -7 : 7));
            loadWeek(true);
        } else if (index == Caption) {
            // With fromWeekView set, the chosen day is expected back as a WEEK_CHANGED event,
            // which onWeekDateEvent takes; nothing is loaded here.
            auto *calendar = new QuickCalendar;
            calendar->fromWeekView = true;
            calendar->open(this, true);
        }
    } catch (const std::exception &) {
        // The screen stays as it was.
    }
    // Clearing the selection makes the next tap on the same item a change again, so that the user
    // can step several weeks in one direction.
    m_btnBar->setSelectedIndex(-1);
}

void DayWeekView::onWeekDateEvent(const TovraAbstractEvent &event)
{
    const auto *data = event.dataAs<OptionDataClass>();
    if (!data || data->Action != QuickCalendar::WEEK_CHANGED || !data->SelectedDate.isValid())
        return;
    // Any day of a week will do, since showWeekOf moves it back to that week's Sunday.
    showWeekOf(data->SelectedDate);
    loadWeek(true);
}

void DayWeekView::onScreenMessage(const OptionDataClass &data)
{
    if (data.Mode == DayWeekDAO::GET_DAY_WEEK_EVENTS_REMINDERS) {
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        // The answer of a week left meanwhile would show under the newer
        // week's caption.
        if (data.selContextID != StartDate)
            return;
        // The rows are copied back to front, so the last row of the answer is the first one to be
        // expanded.
        arrWeekEvents.clear();
        for (auto row = data.resultArr.crbegin(); row != data.resultArr.crend(); ++row)
            arrWeekEvents.append(*row);
        setEventsForWeek();
    } else if (data.Mode == DayWeekDAO::OPEN_EVENT_REMINDER_POPUP
        || data.Mode == DayWeekDAO::OPEN_TODO_POPUP) {
        openPopupFor(data);
    }
}

void DayWeekView::openPopupFor(const OptionDataClass &data)
{
    if (data.resultArr.isEmpty())
        return;
    // The lookup is for one item, so the first row is used. An empty answer has opened nothing.
    const ItemRow row = ItemRow::of(data.resultArr.first());
    if (data.Mode == DayWeekDAO::OPEN_EVENT_REMINDER_POPUP) {
        auto *popup = new EventReminderPopup;
        popup->dataObj = row.toVariant();
        popup->open(this, true);
    } else {
        auto *popup = new TodoPopup;
        popup->dataObj = row;
        popup->open(this, true);
    }
}

void DayWeekView::resizeEvent(QResizeEvent *event)
{
    BrowseScreen::resizeEvent(event);
    try {
        const AppModel &model = AppModel::getInstance();
        const Stage *stage = Stage::current();
        // Without a stage the density counts as 160, which picks the smaller shares in the last
        // branch of barHeightsFor.
        const BarHeights heights
            = barHeightsFor(size(), model.deviceType, model.deviceRes, stage ? stage->dpi() : 160);
        scrHead()->setFixedHeight(qMax(1, heights.header));
        m_btnBar->setFixedHeight(qMax(1, heights.weekBar));
    } catch (const std::exception &) {
        // The heights stay as they were.
    }
    // The indicator lies over the screen outside the column, so it has to be centred by hand after
    // each resize.
    BusyIndicator *busy = hgLoading();
    const QSize side = busy->size();
    busy->move(rect().center() - QPoint(side.width() / 2, side.height() / 2));
}
