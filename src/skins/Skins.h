#pragma once

#include <QString>
#include <QStringList>

class ButtonBarSkin;
class CheckBoxSkin;
class CustomButtonBarMiddleButtonSkin;
class CustomIconButtonBarMiddleButtonSkin;
class MobileButtonSkin;
class RadioButtonSkin;
class Skin;
class TextSkin;

// The app's skins, one of each, made on first use. Code does not pick skins
// by name: the style sheet does (SkinStyleSheet).
namespace Skins {

const Skin *byName(const QString &name);
// The eleven control skins and the two bar-button skins.
QStringList names();

const CustomButtonBarMiddleButtonSkin &customButtonBarMiddleButtonSkin();
const CustomIconButtonBarMiddleButtonSkin &customIconButtonBarMiddleButtonSkin();

} // namespace Skins
