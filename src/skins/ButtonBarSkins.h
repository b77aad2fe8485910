#pragma once

#include "skins/Skin.h"

#include <QAbstractButton>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class ButtonBarButton;
class QPainter;
class QWidget;

// One entry of a bar's list: what its button shows.
struct ButtonBarItem
{
    QString label;
    QImage icon;
};

// The skin of the buttons of a bar: background rectangles (a border, a
// two-colour gradient, a tint the pressed states show and a highlight whose
// opacity the states set) under a row of picture and label.
class ButtonBarButtonSkin : public Skin
{
public:
    static constexpr int MIN_SIDE = 21;
    static const SkinTable &stateTable();

    explicit ButtonBarButtonSkin(QString name);

    // The picture shown before the label; null: none, and it takes no room.
    virtual QImage pictureFor(const ButtonBarItem *item, const QString &deviceRes) const;
    // The item's label; empty without an item.
    virtual QString labelFor(const ButtonBarItem *item) const;
    // Pixels of the label's text in a state on a density class.
    int labelPixelSize(const SkinLook &look, const QString &deviceRes) const;

    QSize sizeFor(const ButtonBarItem *item, const QString &deviceRes, const QFont &font) const;
    void paint(QPainter &painter, const SkinLook &look, const QRect &rect,
        const ButtonBarItem *item, const QString &deviceRes, const QFont &font) const;

private:
    void paintParts(QPainter &painter, const SkinLook &look, const QRect &rect,
        const ButtonBarItem *item, const QString &deviceRes, const QFont &font) const;
};

// Label only.
class CustomButtonBarMiddleButtonSkin : public ButtonBarButtonSkin
{
public:
    CustomButtonBarMiddleButtonSkin();
};

// A picture and the label: the header's share picture for "Share ", the
// skin's own user figure for "My Profile " and "Search", else the item's icon.
class CustomIconButtonBarMiddleButtonSkin : public ButtonBarButtonSkin
{
public:
    CustomIconButtonBarMiddleButtonSkin();

    QImage pictureFor(const ButtonBarItem *item, const QString &deviceRes) const override;

    // The user figure in its three sizes.
    const QImage &user32() const;
    const QImage &user48() const;
    const QImage &user64() const;
};

// A bar's skin: lays its buttons out in a row and makes each of them, the
// first and the last included, with middleButton. The whole bar dims while
// disabled.
class ButtonBarSkin : public Skin
{
public:
    static const SkinTable &stateTable();

    ButtonBarSkin(QString name, const ButtonBarButtonSkin &buttonSkin);

    const ButtonBarButtonSkin &buttonSkin() const { return m_buttonSkin; }
    // The one factory of the bar's buttons.
    virtual ButtonBarButton *middleButton(QWidget *parent) const;

private:
    const ButtonBarButtonSkin &m_buttonSkin;
};

// The bars' button skins are handed in: each is one of the app's skins
// (Skins), shared with whoever draws a bar button alone.
class CustomButtonBarSkin : public ButtonBarSkin
{
public:
    explicit CustomButtonBarSkin(const CustomButtonBarMiddleButtonSkin &buttonSkin);
};

class CustomIconButtonBarSkin : public ButtonBarSkin
{
public:
    explicit CustomIconButtonBarSkin(const CustomIconButtonBarMiddleButtonSkin &buttonSkin);
};

// The density group of the pictures the bar buttons pick: 0 for "LOW" and
// "MEDIUM", 1 for "HIGH" and "VERY_HIGH", 2 for any other class.
int barPictureGroup(const QString &deviceRes);

// A button of a bar: a toggle that the bar marks selected when its item is
// the chosen one. Its skin is fixed when it is made; the bar's skin makes it
// (ButtonBarSkin::middleButton), so it is declared here with the skins.
// Inside a bar (a SkinnedControl) it is drawn at the bar's opacity.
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
