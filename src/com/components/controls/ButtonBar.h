#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class ButtonBarButtonSkin;
class ButtonBarSkin;
class QButtonGroup;
class QHBoxLayout;

// One entry of a bar's list: what its button shows.
struct ButtonBarItem
{
    QString label;
    QImage icon;
};

// A button of a bar: a toggle that the bar marks selected when its item is
// the chosen one. Its skin is fixed when it is made.
class ButtonBarButton : public QAbstractButton
{
    Q_OBJECT
public:
    ButtonBarButton(const ButtonBarButtonSkin &skin, QWidget *parent = nullptr);

    const ButtonBarButtonSkin &skin() const { return m_skin; }

    // The bar's item for this button; none until the bar hands it one.
    const ButtonBarItem *item() const { return m_item ? &*m_item : nullptr; }
    void setItem(std::optional<ButtonBarItem> item);

    // The state the skin draws now: the button's own flags; a bar that is
    // disabled as a whole dims all of it once, through its own state.
    QString skinState() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const ButtonBarButtonSkin &m_skin;
    std::optional<ButtonBarItem> m_item;
};

// A row of buttons made from a list of items, one button per item, every one
// made by the skin's middleButton factory. The skin comes from the skin style
// sheet by the bar's style name.
class ButtonBar : public QWidget
{
    Q_OBJECT
public:
    explicit ButtonBar(QWidget *parent = nullptr);
    // A bar dressed by this skin whatever its style name.
    explicit ButtonBar(const ButtonBarSkin &skin, QWidget *parent = nullptr);

    const ButtonBarSkin &skin() const { return *m_skin; }
    // Picks the skin anew from the style sheet and remakes the buttons.
    void setStyleName(const QString &styleName);
    QString styleName() const;

    QList<ButtonBarItem> items() const { return m_items; }
    void setItems(const QList<ButtonBarItem> &items);
    QList<ButtonBarButton *> buttons() const { return m_buttons; }

    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);

    // "normal" or "disabled".
    QString skinState() const;
    // The whole bar's opacity in its current state.
    qreal barOpacity() const;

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
