#pragma once

#include "com/model/Class/QuickDateClass.h"

#include <QColor>
#include <QWidget>

// One square cell of the month calendar: a weekday heading or a day. The
// cell's status chooses its colours; a tap on a day of the shown month is
// sent on "DATE_SELECTED" as a SelectedDateDataClass carrying the cell's
// text. The cell takes no mouse input itself: the calendar's gesture area
// tells taps from swipes and hands it the taps.
class DateRenderer : public QWidget
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView DAYS { "Days" };
    static constexpr QLatin1StringView PREV_DATES { "PrevDates" };
    static constexpr QLatin1StringView DATE { "Date" };
    static constexpr QLatin1StringView SELECTED_DATE { "SelectedDate" };
    static constexpr QLatin1StringView CURRENT_DATE { "CurrentDate" };
    static constexpr QLatin1StringView NEXT_DATES { "NextDates" };

    // The text of a plain day, which the calendar leaves to its own look.
    static constexpr QRgb NORMAL_TEXT = 0x333333;

    explicit DateRenderer(QWidget *parent = nullptr);

    void setData(const QuickDateClass &cell);
    const QuickDateClass &data() const { return m_cell; }

    // The heading's weekday, else the day number.
    QString text() const;
    // A day of the shown month.
    bool isTappable() const;
    QColor background() const;
    QColor textColor() const;
    bool isBold() const;

    // The side of a cell by density class (AppModel.deviceRes).
    static int sideFor(const QString &deviceRes);
    void setSide(int px);
    int side() const { return m_side; }

    // Sends the tap when the cell is a day and is on screen; true if sent.
    bool tap();

    QSize sizeHint() const override { return { m_side, m_side }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QuickDateClass m_cell;
    int m_side = 85;
};
