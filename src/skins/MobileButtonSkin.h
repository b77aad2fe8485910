#pragma once

#include "skins/Skin.h"
#include "skins/SkinTheme.h"

#include <QRect>

class QPainter;

// The runtime's own push button, but for its background: after the standard
// background, the whole button area is painted over with the chrome colour,
// flat and opaque, so the face is one colour in every state.
class MobileButtonSkin : public Skin
{
public:
    static const SkinTable &stateTable();

    MobileButtonSkin();

    void paintFace(QPainter &painter, const QRect &buttonArea, const SkinTheme &theme) const;
};
