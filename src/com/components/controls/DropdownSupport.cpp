/*
 * Gives menus their pictures, keeps their resize handler tied to one stage, and reports presses
 * outside them. The picture source is one setting shared by the whole process. The press watch
 * filters events of the application itself, and only while it is active.
 */
#include "com/components/controls/DropdownSupport.h"

#include "com/model/icon/DDIconModel.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace {

std::function<QImage(const QString &)> &iconSource()
{
    static std::function<QImage(const QString &)> source;
    return source;
}

// A missing or hidden widget covers nothing, so a press where a hidden anchor would be counts as
// outside.
bool covers(const QWidget *widget, const QPoint &global)
{
    if (!widget || !widget->isVisible())
        return false;
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(global);
}

} // namespace

QImage Dropdown::icon(const QString &key)
{
    if (iconSource())
        return iconSource()(key);
    return DDIconModel::getInstance().getIcon(key);
}

void Dropdown::setIconSource(std::function<QImage(const QString &)> source)
{
    iconSource() = std::move(source);
}

Stage *Dropdown::stageOf(const QWidget *widget)
{
    return Stage::containing(widget);
}

void Dropdown::followStage(
    QWidget *menu, QPointer<Stage> &followed, const std::function<void()> &onResize)
{
    Stage *stage = stageOf(menu);
    // A menu that is on no stage at the moment keeps the stage it followed before.
    if (!stage || stage == followed)
        return;
    if (followed)
        QObject::disconnect(followed, &Stage::stageResized, menu, nullptr);
    followed = stage;
    QObject::connect(stage, &Stage::stageResized, menu, onResize);
}

void OrientationMemory::read(const Stage &stage)
{
    // A square stage counts as portrait.
    current = QString(stage.width() > stage.height() ? LANDSCAPE : PORTRAIT);
}

OutsideTouchWatch::OutsideTouchWatch(QWidget *watched)
    : QObject(watched)
    , m_watched(watched)
{
}

void OutsideTouchWatch::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool OutsideTouchWatch::eventFilter(QObject *watched, QEvent *event)
{
    // The second press of a quick pair arrives as a double click, so both types count.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    // The application filter also sees events sent to objects that are not widgets, such as the
    // native window; those are passed over.
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || target->window() != m_watched->window())
        return QObject::eventFilter(watched, event);
    // The same press again on a parent of the widget that first had it.
    if (event == m_lastPress && m_lastTarget && m_lastTarget != target
        && target->isAncestorOf(m_lastTarget))
        return QObject::eventFilter(watched, event);
    // Kept only to be compared by address; the event is gone once its delivery ends.
    m_lastPress = event;
    m_lastTarget = target;
    const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
    if (!covers(m_watched, at) && !covers(m_anchor, at))
        Q_EMIT touchedOutside();
    return QObject::eventFilter(watched, event);
}
