#pragma once

#include "skins/Skin.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// Text inputs and text areas: a shadow, a bordered frame and a background
// under the control's own text, and the prompt over them while the field is
// empty. The three text skins share the table and differ in this layout
// (and in the control they dress).
class TextSkin : public Skin
{
public:
    static constexpr int MIN_HEIGHT = 40;

    struct Layout
    {
        qreal radius;
        int shadowOffset; // pixels the shadow shows below the frame
        qreal borderWidth;
        QColor border;
        QColor background;
        QColor prompt;
    };

    static const SkinTable &stateTable();
    static QString stateName(bool enabled, bool showsPrompt);

    TextSkin(QString name, Layout layout);

    const Layout &layout() const { return m_layout; }
    // The three rectangles and, in the prompt states, the prompt in textArea.
    void paint(QPainter &painter, const SkinLook &look, const QRect &control, const QRect &textArea,
        const QString &prompt, const QFont &font, Qt::Alignment alignment) const;

private:
    void paintParts(QPainter &painter, const SkinLook &look, const QRect &control,
        const QRect &textArea, const QString &prompt, const QFont &font,
        Qt::Alignment alignment) const;

    Layout m_layout;
};
