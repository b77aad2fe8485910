/*
 * Gives the drop-down menus their pictures, panel and row look, stage tracking and outside-press
 * detection. The look helpers set palette, font and margins on widgets the menu already owns,
 * while paintRow draws the parts that change with the pressed state. The icon source is the one
 * piece of state shared by the whole process. OutsideTouchWatch filters the application's events
 * while active and emits touchedOutside for a press that hits neither its widget nor its anchor.
 */
#include "com/components/controls/DropdownSupport.h"

#include "com/model/icon/DDIconModel.h"
#include "ui/Stage.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace {

const QColor BORDER(0xC8, 0xCE, 0xD4);
const QColor PRESSED(0xD5, 0xE5, 0xF4);
const QColor LINE(0xE1, 0xE5, 0xE9);
const QColor TEXT(0x22, 0x22, 0x22);

// A local static is built on first use, so a source can be set at any point of start-up.
std::function<QImage(const QString &)> &iconSource()
{
    static std::function<QImage(const QString &)> source;
    return source;
}

// A null or hidden widget covers nothing, so an unset anchor never hides an outside press.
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
    // A menu not yet on a stage changes nothing, so the call has to be repeated once it is.
    // Repeating it on the same stage adds no second connection.
    if (!stage || stage == followed)
        return;
    if (followed)
        QObject::disconnect(followed, &Stage::stageResized, menu, nullptr);
    followed = stage;
    // The menu is the connection's context object, so onResize is not run after the menu is
    // destroyed.
    QObject::connect(stage, &Stage::stageResized, menu, onResize);
}

void Dropdown::setPanelLook(QFrame *menu)
{
    menu->setFrameShape(QFrame::Box);
    menu->setFrameShadow(QFrame::Plain);
    menu->setLineWidth(1);
    menu->setAutoFillBackground(true);
    QPalette colours = menu->palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, BORDER);
    menu->setPalette(colours);
}

QFont Dropdown::captionFont(const QWidget *menu, int px)
{
    QFont font = menu->font();
    font.setFamily(QStringLiteral("calibri"));
    font.setPixelSize(px);
    return font;
}

void Dropdown::styleRow(QWidget *row, QLabel *caption, const QFont &font, int rowHeight, int indent)
{
    row->setFixedHeight(rowHeight);
    caption->setFont(font);
    QPalette text = caption->palette();
    text.setColor(QPalette::WindowText, TEXT);
    caption->setPalette(text);
    // Whole pixels: a row 50 high with indent 10 gets 22 on the left, 12 on the right and 12
    // between. The row must already have its layout.
    const int edge = rowHeight / 4;
    row->layout()->setContentsMargins(edge + indent, 0, edge, 0);
    row->layout()->setSpacing(edge);
}

void Dropdown::paintRow(QAbstractButton *row, int lineLength)
{
    QPainter p(row);
    if (row->isDown())
        p.fillRect(row->rect(), PRESSED);
    // A line of 280 in a row 300 wide starts at 10; a longer one is cut to the row's width. Zero
    // or less draws none.
    const int length = std::min(lineLength, row->width());
    if (length > 0)
        p.fillRect((row->width() - length) / 2, row->height() - 1, length, 1, LINE);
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
    // The second press of a quick pair arrives as a double click, not as a press, and must count
    // too.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || target->window() != m_watched->window())
        return QObject::eventFilter(watched, event);
    // The same press again on a parent of the widget that first had it.
    if (event == m_lastPress && m_lastTarget && m_lastTarget != target
        && target->isAncestorOf(m_lastTarget))
        return QObject::eventFilter(watched, event);
    // The event pointer is only compared, never read, since the event is gone after its delivery.
    m_lastPress = event;
    m_lastTarget = target;
    const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
    if (!covers(m_watched, at) && !covers(m_anchor, at))
        Q_EMIT touchedOutside();
    return QObject::eventFilter(watched, event);
}
