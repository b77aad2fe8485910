/*
 * Paints one flat, tappable label cell and works out its sizes from the density class and the
 * stage. setData fills in the label and the selected flag, paintEvent turns them into colours, and
 * a tap passes the label to the callback given at construction. The cell does not select itself:
 * its look changes when a new record is set.
 */
#include "com/components/renderers/recommendation/ReccomOptionRenderer.h"

#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kAccent(0x00, 0x94, 0xA7);
const QColor kSelectedText(0xFE, 0xFE, 0xFE);
const QColor kIdle(0xD6, 0xD0, 0xD0);
constexpr int kMargins = 12;

} // namespace

// The values are height, firstWidth and font; a density class not named here gets the last set.
ReccomOptionRenderer::Sizes ReccomOptionRenderer::sizesFor(const QString &deviceRes)
{
    if (deviceRes == ResolutionManager::LOW)
        return { 50, 185, 23 };
    if (deviceRes == ResolutionManager::MEDIUM)
        return { 60, 200, 25 };
    if (deviceRes == ResolutionManager::VERY_HIGH)
        return { 85, 240, 30 };
    if (deviceRes == ResolutionManager::VERY_VERY_HIGH)
        return { 110, 270, 38 };
    return { 75, 220, 28 };
}

double ReccomOptionRenderer::optionWidth(const QSize &stage)
{
    // A landscape stage 1012 wide gives (1012 - 12) / 5 = 200; a square stage counts as portrait.
    const double usable = stage.width() - kMargins;
    return stage.width() > stage.height() ? usable / 5 : usable * 0.28;
}

ReccomOptionRenderer::ReccomOptionRenderer(Tapped tapped, QWidget *parent)
    : ListItemRenderer(parent)
    , m_tapped(std::move(tapped))
{
    setObjectName(QStringLiteral("ReccomOptionRenderer"));
    QFont font(QStringLiteral("calibri"));
    font.setPixelSize(sizesFor(AppModel::getInstance().deviceRes).font);
    setFont(font);
}

void ReccomOptionRenderer::setData(const QVariant &data)
{
    const QVariantMap record = data.toMap();
    m_label = record.value(QStringLiteral("label")).toString();
    m_selected = record.value(QStringLiteral("selected")).toBool();
    update();
}

void ReccomOptionRenderer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // One pixel stays unfilled at each side, which keeps neighbouring options apart.
    painter.fillRect(rect().adjusted(1, 0, -1, 0), m_selected ? kAccent : kIdle);
    painter.setPen(m_selected ? kSelectedText : kAccent);
    painter.drawText(rect(), Qt::AlignCenter, m_label);
}

void ReccomOptionRenderer::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Calling an empty std::function would throw, and an empty label names no source.
    if (m_tapped && !m_label.isEmpty() && rect().contains(event->position().toPoint()))
        m_tapped(m_label);
}
