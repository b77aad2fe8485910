#pragma once

#include "com/model/Class/QuickDateClass.h"
#include "ui/GestureArea.h"
#include "ui/Popup.h"

#include <QDate>
#include <QList>

class DateRenderer;
class QGridLayout;
class QLabel;
class TovraAbstractEvent;

// The month calendar date picker: one month as a grid of days under a
// header with the month's name. A tap on a day answers with that day at
// 23:59:59 local time and closes; what the answer is for comes from the two
// flags the opener sets before opening:
//   fromWeekView  "WEEK_CHANGED" on "WEEK_DATE_EVENT", past days allowed
//                 (wins over untilDateType);
//   untilDateType "UNTIL_DATE_CHANGED" on "TIME_EVENT";
//   neither       "DATE_CHANGED" on "TIME_EVENT".
// Except for the week, a day before today is refused with a toast and the
// calendar stays open. Taps left and right of the month's name, and swipes
// (sideways a month, up and down a year), move the shown month.
class QuickCalendar : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "QuickCalendar" };

    static constexpr QLatin1StringView MONTH { "MONTH" };
    static constexpr QLatin1StringView YEAR { "YEAR" };

    static constexpr QLatin1StringView CALENDAR { "CALENDAR" };
    static constexpr QLatin1StringView WEEK_CHANGED { "WEEK_CHANGED" };
    static constexpr QLatin1StringView DATE_CHANGED { "DATE_CHANGED" };
    static constexpr QLatin1StringView UNTIL_DATE_CHANGED { "UNTIL_DATE_CHANGED" };
    static constexpr QLatin1StringView PAST_DAY_REFUSED {
        "Please select a present or future date..."
    };

    explicit QuickCalendar(QWidget *parent = nullptr);
    ~QuickCalendar() override;

    // "QuickCalendar" by name; the data, a map, may carry the two flags by
    // their names.
    static void registerWithUi();

    // Set by the opener before opening.
    bool untilDateType = false;
    bool fromWeekView = false;

    // "MONTH" steps one month; any other unit one year, keeping the month.
    void btnPrevious_Click(const QString &unit);
    void btnNext_Click(const QString &unit);

    // Builds the grid of the shown month again.
    void SetDate();

    // The first day of the shown month.
    QDate shownMonth() const { return m_shownMonth; }
    // The cells of a month's grid: seven headings, the closing days of the
    // month before, the month's days, the opening days of the month after;
    // a whole number of weeks, never padded to six.
    static QList<QuickDateClass> monthCells(
        const QDate &month, const QDate &selected, const QDate &today);

    const QList<QuickDateClass> &cells() const { return m_cells; }
    QList<DateRenderer *> renderers() const { return m_renderers; }
    QWidget *header() const { return m_header; }
    QLabel *monthLabel() const { return m_monthLabel; }
    QLabel *btnPrevious() const { return m_btnPrevious; }
    QLabel *btnNext() const { return m_btnNext; }
    QWidget *grid() const { return m_grid; }
    // The side cells have on this stage: the density's, less where seven
    // would not fit the pop-up.
    int cellSide() const { return m_side; }

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void dateSelected(const TovraAbstractEvent &event);
    void tapped(const QPointF &position);
    void swiped(GestureArea::Direction direction);
    void step(int months);
    void clearGrid();
    void applySizes();

    QWidget *m_header = nullptr;
    QLabel *m_btnPrevious = nullptr;
    QLabel *m_monthLabel = nullptr;
    QLabel *m_btnNext = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    GestureArea *m_gestures = nullptr;
    QDate m_shownMonth;
    QDate m_today;
    QList<QuickDateClass> m_cells;
    // The cells of the shown month, first of the pool; the rest are hidden.
    QList<DateRenderer *> m_renderers;
    QList<DateRenderer *> m_pool;
    int m_side = 0;
    // The images the arrows show, by cache key.
    qint64 m_previousIcon = 0;
    qint64 m_nextIcon = 0;
};
