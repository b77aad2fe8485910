/*
 * Lays a short list of actions over the host screen and broadcasts the type of the row tapped.
 * There are no rows until setMenuOptions() builds them and subscribes the menu to HIDE_MENU on
 * AppModel. A tap closes the menu through that event, while a touch outside or a turn while open
 * calls hideMenu() directly. Since hideMenu() also ends the subscription, setMenuOptions() is
 * needed again before the next open(). The menus at the end supply only a name and a list of
 * options.
 */
#include "com/components/controls/OptionDropdownMenu.h"

#include "com/events/AppModelEvent.h"
#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "ui/LayoutCheck.h"
#include "ui/Stage.h"

#include <QVBoxLayout>

namespace {

// The type, not the label, is what rowTapped() broadcasts.
MenuOptionData option(const char *label, const char *icon, const char *type)
{
    return { QLatin1StringView(label), QLatin1StringView(icon), QLatin1StringView(type) };
}

} // namespace

OptionDropdownMenu::OptionDropdownMenu(
    const QString &name, const QList<MenuOptionData> &options, QWidget *host)
    : QFrame(host)
    , m_options(options)
    , m_column(new QVBoxLayout(this))
    , m_outside(new OutsideTouchWatch(this))
{
    setObjectName(name);
    // Dropped down over its host's screen.
    LayoutCheck::markOverlay(this);
    Dropdown::setPanelLook(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Holds the menu to the size its rows ask for, so it grows and shrinks with them.
    m_column->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_outside, &OutsideTouchWatch::touchedOutside, this, &OptionDropdownMenu::hideMenu);
    hide();
}

void OptionDropdownMenu::setAnchor(QWidget *anchor)
{
    m_outside->setAnchor(anchor);
}

QWidget *OptionDropdownMenu::anchor() const
{
    return m_outside->anchor();
}

void OptionDropdownMenu::setMenuOptions()
{
    // A repeated call would otherwise overwrite the id of the earlier listener, which could then
    // no longer be removed.
    unsubscribe();
    m_hideMenuListener = AppModel::getInstance().addEventListener(
        QString(AppModelEvent::HIDE_MENU), this, [this](const AppModelEvent &) { hideMenu(); });
    m_listData = m_options;
    rebuildRows();
}

void OptionDropdownMenu::rebuildRows()
{
    // Old rows leave the layout and hide at once, because deleteLater() keeps them alive until the
    // event loop runs again.
    for (MenuOptionRenderer *old : std::as_const(m_rowWidgets)) {
        m_column->removeWidget(old);
        old->hide();
        // Its own tap may be what led here.
        old->deleteLater();
    }
    m_rowWidgets.clear();
    for (const MenuOptionData &data : std::as_const(m_listData)) {
        auto *row = new MenuOptionRenderer(data, this);
        connect(row, &MenuOptionRenderer::optionTapped, this, &OptionDropdownMenu::rowTapped);
        m_column->addWidget(row);
        m_rowWidgets.append(row);
    }
    // The layout is worked out now, so that adjustSize() measures the new rows.
    m_column->activate();
    adjustSize();
}

void OptionDropdownMenu::open()
{
    if (m_open)
        return;
    // A turn of the device while closed is taken in before the menu shows.
    updateLayout();
    // Still false during the layout pass, so a turn noticed there does not hide the menu and drop
    // its subscription just as it opens.
    m_open = true;
    show();
    raise();
    m_outside->setActive(true);
}

void OptionDropdownMenu::close()
{
    m_open = false;
    m_outside->setActive(false);
    hide();
}

void OptionDropdownMenu::hideMenu()
{
    close();
    unsubscribe();
}

void OptionDropdownMenu::unsubscribe()
{
    // Zero stands for no subscription, so calling this twice does nothing more.
    if (m_hideMenuListener == 0)
        return;
    AppModel::getInstance().removeEventListener(m_hideMenuListener);
    m_hideMenuListener = 0;
}

void OptionDropdownMenu::rowTapped(const QString &type)
{
    // Every open option drop-down closes before the host hears the word.
    AppModel::getInstance().dispatchEvent(QString(AppModelEvent::HIDE_MENU));
    OptionDataClass data;
    data.Action = OPTION_CLICKED;
    data.Mode = NOTE_EDIT;
    data.Option = type;
    TovraEvent::getInstance().broadcast(TovraEvent::TOVRA_EVENT, data);
}

void OptionDropdownMenu::followStage()
{
    Dropdown::followStage(this, m_followedStage, [this] { updateLayout(); });
}

void OptionDropdownMenu::updateLayout()
{
    m_orientation.remember();
    Stage *stage = Dropdown::stageOf(this);
    if (!stage)
        return;
    followStage();
    m_orientation.read(*stage);
    // Only an open menu is hidden by a turn; a closed one keeps its subscription.
    if (m_open && m_orientation.changed())
        hideMenu();
}

// menuOptions() runs before the base class is built, so it must not rely on the object's state.
AttachDropdownMenu::AttachDropdownMenu(QWidget *host)
    : OptionDropdownMenu(QStringLiteral("AttachDropdownMenu"), menuOptions(), host)
{
}

QList<MenuOptionData> AttachDropdownMenu::menuOptions()
{
    return {
        option("Attach Picture", "Picture", "Attach Picture"),
        option("Attach Video", "Video", "Attach Video"),
        option("Attach Audio", "Audio", "Attach Audio"),
        option("Attach File", "Attach", "Attach File"),
    };
}

CreateNoteDropdownMenu::CreateNoteDropdownMenu(QWidget *host)
    : OptionDropdownMenu(QStringLiteral("CreateNoteDropdownMenu"), menuOptions(), host)
{
}

QList<MenuOptionData> CreateNoteDropdownMenu::menuOptions()
{
    return {
        option("Add Event", "Event", "Event"),
        option("Add Todo List", "ToDolist", "ToDo List"),
        option("Change Notebook", "MoveToNotebook", "MoveToNotebook"),
        option("Add Weblink", "WebLink", "WebLink"),
    };
}

ContextDropdownMenu::ContextDropdownMenu(QWidget *host)
    : OptionDropdownMenu(QStringLiteral("ContextDropdownMenu"), menuOptions(), host)
{
}

// Label and type read the same here but are separate values; the host depends on the type.
QList<MenuOptionData> ContextDropdownMenu::menuOptions()
{
    return {
        option("Show All", "Play", "Show All"),
        option("Show Events", "Event", "Show Events"),
        option("Show Reminders", "Reminder", "Show Reminders"),
        option("Show Todo Lists", "ToDolist", "Show Todo Lists"),
    };
}
