/*
 * Keeps a picture in a box that presses, moves and pinches shift and scale, and paints the picture
 * into that box. Until the first left press or applied zoom, a resize lays the box out again; from
 * then on it moves only through input or a new picture. The first press also records the box's
 * size, which zoomStep then uses as the limit for shrinking.
 */
#include "com/components/attachment/GestureImage.h"

#include "bitmap/PictureFormat.h"
#include "ui/GestureArea.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

bool usable(qreal factor)
{
    return std::isfinite(factor) && factor > 0;
}

QRectF scaledAboutCentre(const QRectF &box, const QSizeF &size)
{
    QRectF out(QPointF(), size);
    out.moveCenter(box.center());
    return out;
}

} // namespace

GestureImage::GestureImage(QWidget *parent)
    : QWidget(parent)
{
    GestureArea::setGestureMode(true);
    auto *gestures = new GestureArea(this);
    connect(gestures, &GestureArea::pinched, this,
        [this](qreal factor, const QPointF &) { zoom(factor, factor); });
}

// The steps slow down fast pinches: 1.5 gives 1.25, 3 gives 2, and 10 gives about 2.67. Shrinking
// factors pass unchanged.
qreal GestureImage::dampedFactor(qreal s)
{
    if (s <= 1.2)
        return s;
    if (s <= 2)
        return s / 1.2;
    if (s <= 6)
        return s / 1.5;
    return 4 / 1.5;
}

GestureImage::ZoomStep GestureImage::zoomStep(
    const QSizeF &current, const std::optional<QSizeF> &fitted, qreal s, qreal t)
{
    using Kind = ZoomStep::Kind;
    if (!usable(s) || !usable(t))
        return {};
    if (fitted) {
        const qreal w = current.width();
        const qreal h = current.height();
        const qreal fw = fitted->width();
        const qreal fh = fitted->height();
        // The second comparison swaps the fitted sides, so a box of that size turned by a quarter
        // counts as well.
        const bool atOrBelow = (w <= fw && h <= fh) || (w <= fh && h <= fw);
        if (atOrBelow && s <= 1 && t <= 1)
            return {};
        // The undamped factor is tested: with 300 by 200 fitted, 330 by 220 on screen and s = 0.8,
        // the width would become 264, so the step is Fit.
        if (s * w < fw || s * h < fh)
            return { Kind::Fit, 1 };
    }
    return { Kind::Scale, dampedFactor(s) };
}

void GestureImage::setImage(const QImage &image)
{
    // A new picture is laid out afresh; a fitted size already taken stays.
    m_image = image;
    fitToComponent();
    update();
}

void GestureImage::setSource(const QString &path)
{
    setImage(PictureFormat::read(path));
}

void GestureImage::zoom(qreal s, qreal t)
{
    // A pinch ends the drag, so moves that follow it do not shift the box until the next left
    // press.
    m_dragging = false;
    const ZoomStep step = zoomStep(m_box.size(), m_fitted, s, t);
    switch (step.kind) {
    case ZoomStep::Kind::Ignore:
        return;
    case ZoomStep::Kind::Fit:
        // Set to the fitted size directly: no ratio of the current size, so
        // a box of no width or height divides by nothing.
        m_box = scaledAboutCentre(m_box, *m_fitted);
        break;
    case ZoomStep::Kind::Scale:
        m_box = scaledAboutCentre(m_box, m_box.size() * step.factor);
        break;
    }
    m_touched = true;
    update();
}

QSize GestureImage::sizeHint() const
{
    return m_image.isNull() ? QSize(320, 240) : m_image.size();
}

void GestureImage::paintEvent(QPaintEvent *)
{
    if (m_image.isNull() || m_box.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(m_box, m_image);
}

void GestureImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_touched)
        fitToComponent();
}

void GestureImage::mousePressEvent(QMouseEvent *event)
{
    // The component is as large as the viewer: a press anywhere on it is a
    // press on the picture.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Taken once: later presses, resizes and pictures leave the limit as it is.
    if (!m_fitted)
        m_fitted = m_box.size();
    m_touched = true;
    m_dragging = true;
    // A press at (120, 90) with the box's corner at (100, 50) keeps (20, 40); moving to (130, 95)
    // then puts the corner at (110, 55), so the picture does not jump to the finger.
    m_grabOffset = event->position() - m_box.topLeft();
    event->accept();
}

void GestureImage::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // No bounds: the picture may leave the screen.
    m_box.moveTopLeft(event->position() - m_grabOffset);
    update();
    event->accept();
}

void GestureImage::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    event->accept();
}

void GestureImage::fitToComponent()
{
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        m_box = QRectF();
        return;
    }
    // A 400 by 200 picture in a 300 by 300 component becomes 300 by 150 at (0, 75); smaller
    // pictures are enlarged too.
    const QSizeF size = QSizeF(m_image.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    m_box = QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}
