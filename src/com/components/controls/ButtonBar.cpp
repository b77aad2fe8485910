#include "com/components/controls/ButtonBar.h"

#include "skins/ButtonBarSkins.h"
#include "skins/SkinStyleSheet.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>

namespace {

const char *const STYLE_NAME_PROPERTY = "styleName";

// The sheet has to supply a ButtonBarSkin for the name; callers keep its address, so the skin must
// outlive the bar.
const ButtonBarSkin &sheetSkin(const QString &styleName)
{
    const auto *skin = dynamic_cast<const ButtonBarSkin *>(
        SkinStyleSheet::skinFor(QStringLiteral("ButtonBar"), styleName));
    Q_ASSERT(skin);
    return *skin;
}

} // namespace

ButtonBar::ButtonBar(QWidget *parent)
    : QWidget(parent)
    , m_skin(&sheetSkin({}))
    , m_layout(new QHBoxLayout(this))
    , m_group(new QButtonGroup(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, &ButtonBar::setSelectedIndex);
}

// The delegated constructor picks the sheet's default skin first; no button exists yet, so
// swapping the pointer needs no rebuild.
ButtonBar::ButtonBar(const ButtonBarSkin &skin, QWidget *parent)
    : ButtonBar(parent)
{
    m_skin = &skin;
    m_fixedSkin = true;
}

void ButtonBar::setStyleName(const QString &styleName)
{
    // Stored before the early returns, so styleName() gives the name back even when a fixed skin
    // ignores it.
    setProperty(STYLE_NAME_PROPERTY, styleName);
    if (m_fixedSkin)
        return;
    const ButtonBarSkin *skin = &sheetSkin(styleName);
    if (skin == m_skin)
        return;
    m_skin = skin;
    rebuild();
}

QString ButtonBar::styleName() const
{
    return property(STYLE_NAME_PROPERTY).toString();
}

void ButtonBar::setItems(const QList<ButtonBarItem> &items)
{
    m_items = items;
    // A selection past the new end is cleared without a signal: with index 2 chosen, a list of two
    // items leaves -1. A smaller index stays selected even if its item differs.
    if (m_selected >= m_items.size())
        m_selected = -1;
    rebuild();
}

void ButtonBar::setSelectedIndex(int index)
{
    // The range is that of the existing buttons, so items must be set before one can be selected;
    // any index outside it means no selection.
    if (index < -1 || index >= m_buttons.size())
        index = -1;
    // Clicking the selected button again ends here, so the signal reports real changes only.
    if (index == m_selected)
        return;
    m_selected = index;
    if (index < 0) {
        // An exclusive group never lets its last checked button go.
        m_group->setExclusive(false);
        for (ButtonBarButton *button : std::as_const(m_buttons))
            button->setChecked(false);
        m_group->setExclusive(true);
    } else {
        m_buttons.at(index)->setChecked(true);
    }
    Q_EMIT selectedIndexChanged(index);
}

QString ButtonBar::skinState() const
{
    return isEnabled() ? QStringLiteral("normal") : QStringLiteral("disabled");
}

qreal ButtonBar::barOpacity() const
{
    return m_skin->look(skinState()).opacity;
}

void ButtonBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Each button draws with barOpacity(), so the bar's own state change must reach all of
        // them.
        for (ButtonBarButton *button : std::as_const(m_buttons))
            button->update();
    }
    QWidget::changeEvent(event);
}

void ButtonBar::rebuild()
{
    // A deleted button leaves the group and the layout by itself, which frees its id for the new
    // one.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (int i = 0; i < m_items.size(); ++i) {
        ButtonBarButton *button = m_skin->middleButton(this);
        button->setItem(m_items.at(i));
        button->setChecked(i == m_selected);
        m_group->addButton(button, i);
        m_layout->addWidget(button, 1);
        m_buttons << button;
        button->show();
    }
}
