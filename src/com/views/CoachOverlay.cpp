#include "com/views/CoachOverlay.h"

#include "com/model/AppModel.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"
#include "ui/LayoutCheck.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QString kPictureRoot = QStringLiteral(":/assets/Images/coach/");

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
    if (!screen || (hints.flag && AppModel::getInstance().*hints.flag))
        return nullptr;
    auto *overlay = new CoachOverlay(screen, hints);
    overlay->raise();
    overlay->show();
    return overlay;
}

QString CoachOverlay::pictureFor(const QString &pictureBase, bool landscape)
{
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
    const QString wanted = pictureFor(m_hints.pictureBase, width() > height());
    if (wanted == m_picture)
        return;
    m_picture = wanted;
    // A picture that does not load leaves the layer alone; the hints are a
    // nicety, never worth a failure.
    m_pixmap = QPixmap(m_picture);
    update();
}

void CoachOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(0.75);
    painter.fillRect(rect(), Qt::black);
    painter.setOpacity(1.0);
    if (!m_pixmap.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), m_pixmap);
    }
}

// Touches stop here: nothing under the hints reacts while they are up.
void CoachOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void CoachOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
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
    if (m_hints.flag)
        AppModel::getInstance().*m_hints.flag = true;
    if (!m_hints.configKey.isEmpty())
        ConfigDAO().UpdateConfig(QStringLiteral("true"), m_hints.configKey);
    if (QWidget *screen = parentWidget())
        screen->removeEventFilter(this);
    hide();
    emit dismissed();
    deleteLater();
}
