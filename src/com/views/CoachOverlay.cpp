/*
 * Lays a dark, touch-blocking layer of hints over a screen: a picture, and for each mark a ring
 * around live controls, a caption and an arrow between them. Mark positions are computed afresh at
 * each paint, so they follow the controls. The picture is read on another thread whenever the
 * orientation changes, and painting picks it up once it is ready. The layer follows its parent's
 * size through an event filter. A single tap shows a toast, while a double tap records the hints
 * as seen and removes the layer.
 */
#include "com/views/CoachOverlay.h"

#include "bitmap/PictureFormat.h"
#include "com/model/AppModel.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/LayoutCheck.h"

#include <QChildEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QImageReader>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QtMath>

namespace {

const QString kPictureRoot = QStringLiteral(":/assets/Images/coach/");

// The pictures are drawn for a 720 pixel short side; the marks match them.
constexpr qreal kDrawnShortSide = 720;
// These sizes are in pixels of the 720 wide drawing and are multiplied by short side / 720. On a
// 1080 pixel short side the scale is 1.5, so captions become 54 pixels high and the line step
// 64.5, rounded to 65.
constexpr qreal kPen = 5;
constexpr qreal kCaptionPx = 36;
constexpr qreal kLineStep = 43;
constexpr qreal kGap = 10;
constexpr qreal kHead = 19;

// The widget a path of object names leads to under the screen, the first
// one shown where names repeat; null when there is none.
QWidget *widgetAt(QWidget *screen, const QString &path)
{
    // Each name is searched at any depth below the widgets found so far, so
    // "HomeScreenHeader/drawer" works even with unnamed containers in between.
    QList<QWidget *> level { screen };
    for (const QString &name : path.split(QLatin1Char('/'))) {
        QList<QWidget *> next;
        for (QWidget *w : std::as_const(level))
            next += w->findChildren<QWidget *>(name);
        level = next;
    }
    // Visibility is judged relative to the screen, so controls are found even while the screen
    // itself is not yet shown.
    for (QWidget *w : std::as_const(level))
        if (w->isVisibleTo(screen))
            return w;
    return nullptr;
}

} // namespace

CoachOverlay::CoachOverlay(QWidget *screen, Hints hints)
    : QWidget(screen)
    , m_hints(std::move(hints))
{
    setObjectName(QStringLiteral("coachOverlay"));
    LayoutCheck::markOverlay(this);
    if (screen) {
        screen->installEventFilter(this);
        followParent();
    }
    matchOrientation();
}

CoachOverlay::~CoachOverlay() = default;

CoachOverlay *CoachOverlay::showIfDue(QWidget *screen, const Hints &hints)
{
    // The flag points to a bool member of AppModel that is true once the hints were hidden.
    // Without a flag they show every time. The screen owns the new layer, which also deletes
    // itself when dismissed, so callers should hold it in a QPointer.
    if (!screen || (hints.flag && AppModel::getInstance().*hints.flag))
        return nullptr;
    auto *overlay = new CoachOverlay(screen, hints);
    overlay->raise();
    overlay->show();
    return overlay;
}

QString CoachOverlay::pictureFor(const QString &pictureBase, bool landscape)
{
    // "Home_2" upright gives ":/assets/Images/coach/Home_2_Port.png".
    return kPictureRoot + pictureBase
        + (landscape ? QStringLiteral("_Land.png") : QStringLiteral("_Port.png"));
}

void CoachOverlay::setHints(Hints hints)
{
    m_hints = std::move(hints);
    matchOrientation();
}

bool CoachOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        followParent();
    if (watched == parent() && event->type() == QEvent::ChildAdded) {
        // A part the screen adds later (a recorder, an editor) would be
        // stacked over the hints it came after; a layer over the whole
        // screen (a panel, a pop-up) stays above them.
        const QPointer<QWidget> child = qobject_cast<QWidget *>(
            static_cast<QChildEvent *>(event)->child());
        // The event can arrive while the child is still being constructed, before it could be
        // marked as an overlay. The zero timer postpones the test until control is back in the
        // event loop, and the QPointer covers a child deleted meanwhile.
        if (child && child != this)
            QTimer::singleShot(0, this, [this, child] {
                if (child && !LayoutCheck::isOverlay(child))
                    raise();
            });
    }
    return QWidget::eventFilter(watched, event);
}

void CoachOverlay::followParent()
{
    if (const QWidget *screen = parentWidget())
        setGeometry(screen->rect());
}

void CoachOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    matchOrientation();
}

void CoachOverlay::matchOrientation()
{
    // A square layer counts as upright. A resize that keeps the orientation returns below and
    // keeps the picture, which paintEvent() stretches to the new size.
    const QString wanted = pictureFor(m_hints.pictureBase, width() > height());
    if (wanted == m_picture)
        return;
    m_picture = wanted;
    m_pixmap = QPixmap();
    // Read and sized for the layer on a thread of its own: the screen under
    // the hints comes first. A picture that does not load leaves the layer
    // alone; the hints are a nicety, never worth a failure.
    const QSize size = this->size();
    // Replacing a future from std::async waits for its thread, so turning the screen during a read
    // finishes the old read first. The thread produces a QImage because a QPixmap belongs to the
    // GUI thread.
    m_reading = std::async(std::launch::async, [this, wanted, size] {
        QImageReader reader(wanted);
        PictureFormat::choose(reader);
        if (size.width() > 0 && size.height() > 0)
            reader.setScaledSize(size);
        QImage image = reader.read();
        // The destructor waits for this thread, so the layer is still there.
        QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
        return image;
    });
}

void CoachOverlay::waitForPicture()
{
    // get() blocks until the read is done and empties the future, so a second call does nothing.
    if (m_reading.valid())
        m_pixmap = QPixmap::fromImage(m_reading.get());
}

QRect CoachOverlay::targetRect(const Mark &mark) const
{
    QWidget *screen = parentWidget();
    QRect united;
    if (!screen)
        return united;
    for (const QString &path : mark.targets) {
        // Subtracting pos() turns screen coordinates into those of this layer. Targets that are
        // absent or hidden are skipped, and several found ones share one ring. The result is null
        // when none is found.
        if (const QWidget *w = widgetAt(screen, path))
            united |= QRect(w->mapTo(screen, QPoint(0, 0)) - pos(), w->size());
    }
    return united;
}

QRect CoachOverlay::ringOf(int mark) const
{
    if (mark < 0 || mark >= m_hints.marks.size())
        return {};
    const QRect target = targetRect(m_hints.marks.at(mark));
    if (target.isNull())
        return {};
    // Inside the control's cell, so that neighbours' rings stay apart.
    const int dx = qMax(2, target.width() / 20);
    const int dy = qMax(2, target.height() / 8);
    // A control of 200 by 80 is inset by 10 on each side, giving a ring of 180 by 60.
    return target.adjusted(dx, dy, -dx, -dy);
}

QFont CoachOverlay::captionFont() const
{
    QFont font(QStringLiteral("Comic Neue"));
    font.setBold(true);
    const qreal scale = qMin(width(), height()) / kDrawnShortSide;
    font.setPixelSize(qMax(12, qRound(kCaptionPx * scale)));
    return font;
}

QRect CoachOverlay::captionOf(int mark) const
{
    if (mark < 0 || mark >= m_hints.marks.size())
        return {};
    const Mark &m = m_hints.marks.at(mark);
    const QFontMetrics metrics(captionFont());
    const qreal scale = qMin(width(), height()) / kDrawnShortSide;
    int w = 0;
    for (const QString &line : m.caption)
        w = qMax(w, metrics.horizontalAdvance(line));
    // One font height plus a step per further line: two lines at scale 1 take the font height plus
    // 43.
    const int h = metrics.height() + qRound(kLineStep * scale) * int(qMax(0, m.caption.size() - 1));
    // The positions are fractions of the layer's width and height, and mark the caption's centre.
    const QPointF at = width() > height() ? m.landscape : m.portrait;
    QRect box(0, 0, w, h);
    box.moveCenter(QPoint(qRound(at.x() * width()), qRound(at.y() * height())));
    // Kept whole on the screen.
    box.moveLeft(qBound(2, box.left(), qMax(2, width() - 2 - box.width())));
    // The inner qMax keeps the upper bound from falling below 2 when the caption is larger than
    // the screen; it then starts at 2.
    box.moveTop(qBound(2, box.top(), qMax(2, height() - 2 - box.height())));
    return box;
}

QLineF CoachOverlay::arrowOf(int mark) const
{
    const QRect ring = ringOf(mark);
    if (ring.isNull())
        return {};
    const QRect caption = captionOf(mark);
    const qreal scale = qMin(width(), height()) / kDrawnShortSide;
    // From the caption's near edge to the ring's near edge.
    const bool below = caption.center().y() > ring.center().y();
    const QPointF from(caption.center().x(),
        below ? caption.top() - kGap * scale : caption.bottom() + kGap * scale);
    const QPointF to(
        ring.center().x(), below ? ring.bottom() + kGap * scale : ring.top() - kGap * scale);
    const QLineF shaft(from, to);
    // At scale 1, a ring ending at 200 and a caption starting at 400 give a shaft from 390 to 210.
    // Its length of 180 exceeds the 38 pixels of two heads, so it is drawn; a shorter one is left
    // out.
    return shaft.length() > 2 * kHead * scale ? shaft : QLineF();
}

void CoachOverlay::paintMark(QPainter &painter, int mark) const
{
    const QRect ring = ringOf(mark);
    // Without a visible target the whole mark goes, caption included.
    if (ring.isNull())
        return;
    const Mark &m = m_hints.marks.at(mark);
    const qreal scale = qMin(width(), height()) / kDrawnShortSide;
    QPen pen(Qt::white, qMax<qreal>(2, kPen * scale), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(ring));

    const QRect caption = captionOf(mark);
    const QLineF shaft = arrowOf(mark);
    if (!shaft.isNull()) {
        painter.drawLine(shaft);
        const qreal angle = qDegreesToRadians(shaft.angle());
        for (const qreal side : { -0.45, 0.45 }) {
            // Adding pi points back along the shaft, and 0.45 radians to either side spreads the
            // two strokes. The sine is negated below because QLineF angles run counter-clockwise
            // while y grows downwards.
            const qreal a = angle + M_PI + side;
            painter.drawLine(shaft.p2(), shaft.p2() + QPointF(qCos(a), -qSin(a)) * kHead * scale);
        }
    }

    painter.setFont(captionFont());
    const QFontMetrics metrics(painter.font());
    int baseline = caption.top() + metrics.ascent();
    for (const QString &line : m.caption) {
        const int x = caption.center().x() - metrics.horizontalAdvance(line) / 2;
        painter.drawText(QPoint(x, baseline), line);
        baseline += qRound(kLineStep * scale);
    }
}

void CoachOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(0.75);
    painter.fillRect(rect(), Qt::black);
    painter.setOpacity(1.0);
    // The zero wait only asks whether the picture is ready, so painting never stalls on it. Until
    // then the marks appear on the plain dark layer.
    if (m_reading.valid() && m_reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        waitForPicture();
    if (!m_pixmap.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), m_pixmap);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_hints.marks.size(); ++i)
        paintMark(painter, i);
}

// Touches stop here: nothing under the hints reacts while they are up.
void CoachOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void CoachOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A double tap ends with one more release after dismiss() has run; the flag keeps that one
    // from showing the tap toast again.
    if (!m_dismissed && rect().contains(event->position().toPoint()))
        ToastNotification::ShowToastMessage(TAP_TOAST);
}

void CoachOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_dismissed)
        dismiss();
}

void CoachOverlay::dismiss()
{
    m_dismissed = true;
    ToastNotification::ShowToastMessage(HIDE_DOUBLE_TAP_MSG);
    // The flag silences the hints for this run, and the config entry below records the same under
    // its key.
    if (m_hints.flag)
        AppModel::getInstance().*m_hints.flag = true;
    if (!m_hints.configKey.isEmpty())
        ConfigDAO().UpdateConfig(QStringLiteral("true"), m_hints.configKey);
    if (QWidget *screen = parentWidget())
        screen->removeEventFilter(this);
    hide();
    emit dismissed();
    // Deletion is deferred because this runs inside the layer's own mouse event.
    deleteLater();
}
