#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <optional>

class GestureArea;

// The picture of the full-screen viewer: one finger drags it anywhere, a
// pinch zooms it about its centre. A pinch never leaves it smaller than the
// size it had at the first press (its fitted size); before that press there
// is no lower limit.
//
// The component fills the viewer and draws its picture in a box of its own,
// centred and fitted at first; dragging and zooming move and scale that box,
// which may leave the component partly or wholly.
//
// Making one switches the app's touch input to gesture mode (see
// GestureArea::setGestureMode); taps elsewhere keep working.
class GestureImage : public QWidget
{
    Q_OBJECT
public:
    explicit GestureImage(QWidget *parent = nullptr);

    // One zoom update's effect on a picture of the current on-screen size.
    struct ZoomStep
    {
        enum class Kind { Ignore, Fit, Scale };
        Kind kind = Kind::Ignore;
        qreal factor = 1; // for Scale: uniform, about the centre
    };
    // s and t are the horizontal and vertical factors relative to the
    // previous update; without a fitted size every update scales. A factor
    // that is 0, negative or not finite is ignored.
    static ZoomStep zoomStep(
        const QSizeF &current, const std::optional<QSizeF> &fitted, qreal s, qreal t);
    // The damped factor of s: s up to 1.2, s / 1.2 up to 2, s / 1.5 up to 6,
    // 4 / 1.5 above.
    static qreal dampedFactor(qreal s);

    void setImage(const QImage &image);
    // Loads the picture from a file; an unreadable one shows nothing.
    void setSource(const QString &path);
    const QImage &image() const { return m_image; }

    // The picture's on-screen box, in the component's coordinates.
    QRectF pictureBox() const { return m_box; }
    std::optional<QSizeF> fittedSize() const { return m_fitted; }
    bool isDragging() const { return m_dragging; }

    // One zoom update, as a pinch reports it (Qt's pinch gives one factor,
    // used for both).
    void zoom(qreal s, qreal t);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void fitToComponent();

    QImage m_image;
    QRectF m_box;
    std::optional<QSizeF> m_fitted;
    // Until the first press or zoom the box follows the component's size.
    bool m_touched = false;
    bool m_dragging = false;
    QPointF m_grabOffset;
};
