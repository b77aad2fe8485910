#pragma once

#include "skins/ButtonBarSkins.h"
#include "skins/SkinnedControl.h"

#include <QList>
#include <QString>
#include <QWidget>

class ButtonBarSkin;
class QButtonGroup;
class QHBoxLayout;

// A row of buttons made from a list of items, one button per item, every one
// made by the skin's middleButton factory. The skin comes from the skin style
// sheet by the bar's style name.
class ButtonBar : public QWidget, public SkinnedControl
{
    Q_OBJECT
public:
    explicit ButtonBar(QWidget *parent = nullptr);
    // A bar dressed by this skin whatever its style name.
    explicit ButtonBar(const ButtonBarSkin &skin, QWidget *parent = nullptr);

    const ButtonBarSkin &skin() const { return *m_skin; }
    // Picks the skin anew from the style sheet and remakes the buttons.
    void setStyleName(const QString &styleName) override;
    QString styleName() const;

    QList<ButtonBarItem> items() const { return m_items; }
    void setItems(const QList<ButtonBarItem> &items);
    QList<ButtonBarButton *> buttons() const { return m_buttons; }

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);

    QString skinKind() const override { return QStringLiteral("ButtonBar"); }
    // "normal" or "disabled".
    QString skinState() const override;
    // The whole bar's opacity in its current state.
    qreal barOpacity() const;
    qreal skinOpacity() const override { return barOpacity(); }

Q_SIGNALS:
    void selectedIndexChanged(int index);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    const ButtonBarSkin *m_skin = nullptr;
    bool m_fixedSkin = false;
    QHBoxLayout *m_layout = nullptr;
    QButtonGroup *m_group = nullptr;
    QList<ButtonBarItem> m_items;
    QList<ButtonBarButton *> m_buttons;
    int m_selected = -1;
};
