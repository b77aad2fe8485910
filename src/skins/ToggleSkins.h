#pragma once

#include "skins/Skin.h"
#include "skins/SkinTheme.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// The label and focus of a check box as its painter needs them.
struct ToggleFace
{
    QString label;
    QFont font;
    QColor labelColor { 0x22, 0x22, 0x22 };
    bool focused = false;
};

// Check boxes: the box with its gradient, the check mark over it in the
// selected states, the label after it. The three check-box skins share the
// table and differ in this layout.
class CheckBoxSkin : public Skin
{
public:
    struct Layout
    {
        int box; // side of the box, pixels
        qreal radius;
        qreal stroke;
        int spacing; // box to label
    };

    static const SkinTable &stateTable();

    CheckBoxSkin(QString name, Layout layout);

    const Layout &layout() const { return m_layout; }
    // The box, at the left of the control and centred in its height.
    QRect boxRect(const QRect &control) const;
    QSize sizeFor(const QSize &labelSize) const;
    void paint(QPainter &painter, const SkinLook &look, const QRect &control,
        const ToggleFace &face, const SkinTheme &theme) const;

private:
    void paintParts(QPainter &painter, const SkinLook &look, const QRect &control,
        const ToggleFace &face, const SkinTheme &theme) const;

    Layout m_layout;
};

// Radio buttons: a circle of four ellipses with the dot over the innermost in
// the selected states. No label, no tinting. The two radio skins share the
// table and differ in the circle's size.
class RadioButtonSkin : public Skin
{
public:
    static const SkinTable &stateTable();

    RadioButtonSkin(QString name, int diameter);

    int diameter() const { return m_diameter; }
    QRect circleRect(const QRect &control) const;
    void paint(QPainter &painter, const SkinLook &look, const QRect &control, bool focused) const;

private:
    void paintParts(
        QPainter &painter, const SkinLook &look, const QRect &control, bool focused) const;

    int m_diameter;
};
