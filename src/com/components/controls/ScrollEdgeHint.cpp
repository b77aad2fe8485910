#include "com/components/controls/ScrollEdgeHint.h"

#include "ui/LayoutCheck.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace {

// The hint's width against the row's height: wide enough to read as a fade,
// narrow enough to leave most of a cut label in sight.
constexpr qreal kWidthPerHeight = 0.7;

} // namespace

void ScrollEdgeHint::attach(
    QAbstractScrollArea *area, const QColor &background, const QColor &arrow, int band)
{
    // One pair an area: rows made again for a list ask again.
    if (area->findChild<ScrollEdgeHint *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new ScrollEdgeHint(area, Qt::LeftEdge, background, arrow, band);
    new ScrollEdgeHint(area, Qt::RightEdge, background, arrow, band);
}

ScrollEdgeHint::ScrollEdgeHint(QAbstractScrollArea *area, Qt::Edge edge, const QColor &background,
    const QColor &arrow, int band)
    : QWidget(area)
    , m_area(area)
    , m_viewport(area->viewport())
    , m_edge(edge)
    , m_background(background)
    , m_arrow(arrow)
    , m_band(band)
{
    setObjectName(edge == Qt::LeftEdge ? QStringLiteral("scrollHintLeft")
                                       : QStringLiteral("scrollHintRight"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // A layer over the row's end, on purpose.
    LayoutCheck::markOverlay(this);
    QScrollBar *bar = area->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &ScrollEdgeHint::follow);
    connect(bar, &QScrollBar::rangeChanged, this, &ScrollEdgeHint::follow);
    // The viewport is placed after its area has heard of its own resize.
    m_viewport->installEventFilter(this);
    area->installEventFilter(this);
    follow();
}

bool ScrollEdgeHint::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport still has events while its area is being taken down,
    // when the area is no longer one to ask for anything.
    const QEvent::Type type = event->type();
    if ((watched == m_area && type == QEvent::Show)
        || (watched == m_viewport && (type == QEvent::Resize || type == QEvent::Move)))
        follow();
    return QWidget::eventFilter(watched, event);
}

void ScrollEdgeHint::follow()
{
    const QScrollBar *bar = m_area->horizontalScrollBar();
    const bool more
        = m_edge == Qt::LeftEdge ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
    const QRect view = m_viewport->geometry();
    const int band = m_band > 0 ? qMin(view.height(), m_band) : view.height();
    const int width = qMin(view.width() / 3, qRound(band * kWidthPerHeight));
    setGeometry(m_edge == Qt::LeftEdge
            ? QRect(view.left(), view.top(), width, view.height())
            : QRect(view.right() - width + 1, view.top(), width, view.height()));
    setVisible(more && width > 0);
    raise();
}

void ScrollEdgeHint::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool left = m_edge == Qt::LeftEdge;
    // Solid at the row's end, clear towards its middle.
    QLinearGradient fade(left ? width() : 0, 0, left ? 0 : width(), 0);
    QColor clear = m_background;
    clear.setAlpha(0);
    fade.setColorAt(0, clear);
    fade.setColorAt(0.55, m_background);
    fade.setColorAt(1, m_background);
    p.fillRect(rect(), fade);

    const qreal h = height();
    const qreal band = m_band > 0 ? qMin(h, qreal(m_band)) : h;
    const qreal half = band * 0.18;
    const qreal tip = left ? width() * 0.3 : width() * 0.7;
    const qreal back = left ? tip + half * 0.8 : tip - half * 0.8;
    QPainterPath arrow;
    arrow.moveTo(back, h / 2 - half);
    arrow.lineTo(tip, h / 2);
    arrow.lineTo(back, h / 2 + half);
    p.setPen(QPen(m_arrow, qMax(2.0, band / 16), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(arrow);
}
