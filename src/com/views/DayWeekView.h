#pragma once

#include "com/components/controls/MyScroller.h"
#include "com/model/Class/QuickDateClass.h"
#include "com/views/BrowseFrame.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSize>
#include <QStringList>
#include <QVariantList>

class ButtonBar;
class QVBoxLayout;
class WeekViewDetail;

// The week list: one WeekViewDetail per week row, touch scrolled, no
// horizontal scrolling, transparent. Rows differ in height (a day's last row
// keeps space below it), so it lays them out in a column of its own. A busy
// week holds hundreds of rows: they are made a screenful at a time, more as
// the list nears its end or while the made ones leave the view unfilled.
class WeekScroll : public MyScroller
{
    Q_OBJECT
public:
    // Rows made at once; more than a screenful at every density.
    static constexpr int ROWS_AT_A_TIME = 16;

    explicit WeekScroll(QWidget *parent = nullptr);

    // Replaces every row and scrolls back to the top.
    void setDP(const QVariantList &rows);
    QVariantList getDP() const { return m_rows; }
    // Empties the list; the number is not used.
    void removeDP(int unused);

    // The rows made so far, in order.
    QList<WeekViewDetail *> renderers() const { return m_renderers; }
    // Makes the next rows; false when every row is made.
    bool moreRows();

private:
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QVariantList m_rows;
    QList<WeekViewDetail *> m_renderers;
};

// One week, Sunday to Saturday, as the week list under a bar that steps a
// week back or forward and whose middle item, the week's range, opens the
// month calendar to jump to the week of any day. A tap on a row opens the
// item's edit pop-up over the screen.
class DayWeekView : public BrowseScreen
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "DayWeekView" };
    static constexpr QLatin1StringView HEADER_NAME { "My Schedule" };
    // The middle item before the first answer.
    static constexpr QLatin1StringView LOADING_CAPTION { "Loading..." };
    static constexpr QStringView PREVIOUS_CAPTION { u"\u25C0" };
    static constexpr QStringView NEXT_CAPTION { u"\u25B6" };
    enum BarItem { PreviousWeek = 0, Caption = 1, NextWeek = 2 };

    // Also hands the week rows the item lookups their taps make.
    static void registerWithUi();

    explicit DayWeekView(QWidget *parent = nullptr);
    ~DayWeekView() override;

    // The Sunday of the week holding at, at the same time of day.
    static QDateTime weekOf(const QDateTime &at);
    // The header and week bar heights of a screen of that size.
    struct BarHeights
    {
        int header = 0;
        int weekBar = 0;
    };
    static BarHeights barHeightsFor(
        const QSize &screen, const QString &deviceType, const QString &deviceRes, qreal dpi);
    // The busy indicator's side for the density class.
    static int busySideFor(const QString &deviceRes);

    // Loads the shown week; the answer comes on the bus.
    void ShowEvents();
    // Expands arrWeekEvents against the shown week.
    void setEventsForWeek();
    // A tap on the week bar's item.
    void btnBar_clickHandler(int index);

    QDate weekStart() const { return dtWeekFstDate.date(); }
    ButtonBar *btnBar() const { return m_btnBar; }
    WeekScroll *weekDayList() const { return m_weekDayList; }
    // The middle item's range, as the last expanded answer set it.
    QString caption() const { return m_caption.label; }

    QDateTime dtWeekFstDate;
    QString StartDate; // "2025-06-01"
    QString strWeekStartDate; // "2025/6/1"
    QVariantList arrWeekEvents;
    const QStringList arr_RowData { "SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT" };

protected:
    void runFirstQuery() override;
    void runListQuery() override;
    void onScreenMessage(const OptionDataClass &data) override;
    void onWeekDateEvent(const TovraAbstractEvent &event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showWeekOf(const QDateTime &at);
    void loadWeek(bool showBusy);
    void showBarItems();
    void openPopupFor(const OptionDataClass &data);

    ButtonBar *m_btnBar = nullptr;
    WeekScroll *m_weekDayList = nullptr;
    QuickDateClass m_caption;
};
