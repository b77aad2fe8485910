/*
 * Draws one cell of a date grid, either a day heading or a day number, and broadcasts the number
 * when tapped. The Status of the stored QuickDateClass decides text, colours, weight and whether a
 * tap counts, so setData is the one place that changes a cell's kind.
 */
#include "com/components/renderers/DateRenderer.h"

#include "com/events/TovraEvent.h"
#include "com/model/Class/SelectedDateDataClass.h"

#include <QPainter>

namespace {

// QColor ignores the alpha bits of a QRgb, so these values without an alpha byte still draw
// opaque.
constexpr QRgb HEADING_BACKGROUND = 0x888888;
constexpr QRgb DAY_BACKGROUND = 0xCDCDCD;
constexpr QRgb HEADING_TEXT = 0xFEFEFE;
constexpr QRgb GREYED_TEXT = 0xAEAEAE;
constexpr QRgb TODAY_TEXT = 0x0666FF;

} // namespace

DateRenderer::DateRenderer(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(m_side, m_side);
}

void DateRenderer::setData(const QuickDateClass &cell)
{
    m_cell = cell;
    setObjectName(
        m_cell.Status == DAYS ? m_cell.lDay : m_cell.Status + QString::number(m_cell.lDate));
    update();
}

QString DateRenderer::text() const
{
    return m_cell.Status == DAYS ? m_cell.lDay : QString::number(m_cell.lDate);
}

bool DateRenderer::isTappable() const
{
    return m_cell.Status == DATE || m_cell.Status == SELECTED_DATE || m_cell.Status == CURRENT_DATE;
}

QColor DateRenderer::background() const
{
    return QColor(m_cell.Status == DAYS ? HEADING_BACKGROUND : DAY_BACKGROUND);
}

QColor DateRenderer::textColor() const
{
    if (m_cell.Status == DAYS)
        return QColor(HEADING_TEXT);
    if (m_cell.Status == CURRENT_DATE)
        return QColor(TODAY_TEXT);
    if (m_cell.Status == DATE)
        return QColor(NORMAL_TEXT);
    return QColor(GREYED_TEXT);
}

bool DateRenderer::isBold() const
{
    return m_cell.Status == CURRENT_DATE;
}

int DateRenderer::sideFor(const QString &deviceRes)
{
    if (deviceRes == QLatin1String("LOW"))
        return 45;
    if (deviceRes == QLatin1String("MEDIUM"))
        return 50;
    if (deviceRes == QLatin1String("VERY_VERY_HIGH"))
        return 115;
    // Every other density, HIGH and VERY_HIGH among them.
    return 85;
}

void DateRenderer::setSide(int px)
{
    m_side = qMax(1, px);
    setFixedSize(m_side, m_side);
    updateGeometry();
}

bool DateRenderer::tap()
{
    // A cell of a grid that is gone or hidden is not there to be tapped.
    if (!isTappable() || !isVisible())
        return false;
    SelectedDateDataClass picked;
    // Only Date is set here, to the day number as text.
    picked.Date = text();
    TovraEvent::getInstance().broadcast(TovraEvent::DATE_SELECTED, picked);
    return true;
}

void DateRenderer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), background());
    QFont f = font();
    // Two fifths of the side, so 85 gives 170 / 5 = 34; the floor of 8 takes over for sides under
    // 20.
    f.setPixelSize(qMax(8, m_side * 2 / 5));
    f.setBold(isBold());
    p.setFont(f);
    p.setPen(textColor());
    p.drawText(rect(), Qt::AlignCenter, text());
}
