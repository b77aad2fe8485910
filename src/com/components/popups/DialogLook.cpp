#include "com/components/popups/DialogLook.h"

#include "com/model/ResolutionManager.h"

#include <QPainter>

namespace DialogLook {

namespace {

// Font sizes "as laid out", for the classes the size table leaves alone.
constexpr int LAID_OUT_HEAD_FONT = 24;
constexpr int LAID_OUT_MESSAGE_FONT = 22;

} // namespace

Sizes sizesFor(const QString &density, int shorterSide)
{
    if (density == ResolutionManager::VERY_VERY_HIGH)
        return { 95, 32, 2, 38, 100, 36 };
    if (density == ResolutionManager::VERY_HIGH)
        return { 75, 28, 1, 28, 0, LAID_OUT_HEAD_FONT };
    if (density == ResolutionManager::HIGH)
        return { 65, 26, 1, LAID_OUT_MESSAGE_FONT, 0, LAID_OUT_HEAD_FONT };
    // MEDIUM and LOW.
    return { shorterSide <= 600 ? 50 : 60, 24, 1, LAID_OUT_MESSAGE_FONT, 0, LAID_OUT_HEAD_FONT };
}

void setPixelFont(QWidget *widget, int px, bool bold)
{
    QFont f = widget->font();
    f.setPixelSize(px);
    f.setBold(bold);
    widget->setFont(f);
}

void ElidedHeadLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = contentsRect();
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignCenter, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
}

} // namespace DialogLook
