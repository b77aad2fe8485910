#include "com/views/NoteCoachOverlay.h"

#include "com/model/AppModel.h"
#include "com/model/DataModel/ConfigDAO.h"
#include "com/vemtik/nativeExtension/Android/ToastNotification.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QString kPictureRoot = QStringLiteral(":/assets/Images/coach/");

} // namespace

NoteCoachOverlay::NoteCoachOverlay(QWidget *screen, const QString &kind)
    : QWidget(screen)
    , m_kind(kind == VIEW ? QString(VIEW) : QString(EDIT))
{
    setObjectName(QStringLiteral("coachOverlay"));
    if (screen) {
        screen->installEventFilter(this);
        followParent();
    }
    matchOrientation();
}

NoteCoachOverlay::~NoteCoachOverlay() = default;

NoteCoachOverlay *NoteCoachOverlay::showIfDue(QWidget *screen, bool newNote)
{
    if (!screen)
        return nullptr;
    const AppModel &model = AppModel::getInstance();
    if (newNote ? model.coachNoteEdit : model.coachNoteView)
        return nullptr;
    auto *overlay = new NoteCoachOverlay(screen, newNote ? EDIT : VIEW);
    overlay->raise();
    overlay->show();
    return overlay;
}

QString NoteCoachOverlay::pictureFor(const QString &kind, bool landscape)
{
    return kPictureRoot
        + (kind == VIEW ? QStringLiteral("Note_View_") : QStringLiteral("Note_Edit_"))
        + (landscape ? QStringLiteral("Land.png") : QStringLiteral("Port.png"));
}

bool NoteCoachOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        followParent();
    return QWidget::eventFilter(watched, event);
}

void NoteCoachOverlay::followParent()
{
    if (const QWidget *screen = parentWidget())
        setGeometry(screen->rect());
}

void NoteCoachOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    matchOrientation();
}

void NoteCoachOverlay::matchOrientation()
{
    const QString wanted = pictureFor(m_kind, width() > height());
    if (wanted == m_picture)
        return;
    m_picture = wanted;
    // A picture that does not load leaves the layer alone; the hints are a
    // nicety, never worth a failure.
    m_pixmap = QPixmap(m_picture);
    update();
}

void NoteCoachOverlay::paintEvent(QPaintEvent *)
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
void NoteCoachOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void NoteCoachOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_dismissed && rect().contains(event->position().toPoint()))
        ToastNotification::ShowToastMessage(TAP_TOAST);
}

void NoteCoachOverlay::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_dismissed)
        dismiss();
}

void NoteCoachOverlay::dismiss()
{
    m_dismissed = true;
    ToastNotification::ShowToastMessage(HIDE_DOUBLE_TAP_MSG);
    AppModel &model = AppModel::getInstance();
    if (m_kind == VIEW) {
        model.coachNoteView = true;
        ConfigDAO().UpdateConfig(QStringLiteral("true"), CONFIG_VIEW);
    } else {
        model.coachNoteEdit = true;
        ConfigDAO().UpdateConfig(QStringLiteral("true"), CONFIG_EDIT);
    }
    if (QWidget *screen = parentWidget())
        screen->removeEventFilter(this);
    hide();
    emit dismissed();
    deleteLater();
}
