/*
 * Fills a push button's area with one opaque colour from the theme. SkinStyle calls paintFace
 * after the standard panel is drawn, and the table has states and parts but no overrides, so a
 * state changes nothing in this fill.
 */
#include "skins/MobileButtonSkin.h"

#include <QPainter>

const SkinTable &MobileButtonSkin::stateTable()
{
    // The standard look's states; it draws their differences itself.
    static const SkinTable table {
        {
            { QStringLiteral("up"), {} },
            { QStringLiteral("down"), {} },
            { QStringLiteral("disabled"), {} },
        },
        {
            { QStringLiteral("background"), {} },
            { QStringLiteral("face"), {} },
            { QStringLiteral("labelDisplay"), {} },
        },
        {},
    };
    return table;
}

MobileButtonSkin::MobileButtonSkin()
    : Skin(QStringLiteral("Mobile_Button_skin"), stateTable())
{
}

void MobileButtonSkin::paintFace(
    QPainter &painter, const QRect &buttonArea, const SkinTheme &theme) const
{
    QColor flat = theme.chromeColor;
    // Any transparency in the chrome colour is dropped, or the standard panel would show through.
    flat.setAlpha(255);
    painter.fillRect(QRect(buttonArea.topLeft(), buttonArea.size()), flat);
}
