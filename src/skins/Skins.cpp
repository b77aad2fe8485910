/*
 * Builds each skin once, as a function-local static, and hands out pointers and references that
 * hold until the program exits. The private list gathers them for lookup by name and for listing
 * the names, while the bar-button skins come from their own accessors, so the bar skins and the
 * list share the same objects.
 */
#include "skins/Skins.h"

#include "skins/ButtonBarSkins.h"
#include "skins/MobileButtonSkin.h"
#include "skins/TextSkins.h"
#include "skins/ToggleSkins.h"

#include <QList>

namespace {

// The sizes of each family's skins; everything else they share.
const CheckBoxSkin::Layout SMALL_BOX { 24, 3, 1.5, 8 };
const CheckBoxSkin::Layout BOX { 32, 4, 2, 10 };
const CheckBoxSkin::Layout XX_BOX { 56, 7, 3, 16 };

const TextSkin::Layout TEXT_INPUT { 4, 2, 1, QColor(0x9A, 0xA6, 0xB2), QColor(0xFF, 0xFF, 0xFF),
    QColor(0x8A, 0x96, 0xA2) };
// Square corners and no shadow, with a border of 1.5 against 1 for the other two layouts.
const TextSkin::Layout DATA_INPUT { 0, 0, 1.5, QColor(0x33, 0x47, 0x5B), QColor(0xF4, 0xF6, 0xF8),
    QColor(0x6B, 0x78, 0x86) };
// Differs from TEXT_INPUT in the radius alone, 6 against 4.
const TextSkin::Layout TEXT_AREA { 6, 2, 1, QColor(0x9A, 0xA6, 0xB2), QColor(0xFF, 0xFF, 0xFF),
    QColor(0x8A, 0x96, 0xA2) };

QList<const Skin *> all()
{
    static const CheckBoxSkin customCheckBox(QStringLiteral("CustomCheckBoxSkin"), BOX);
    static const CheckBoxSkin customSmallCheckBox(
        QStringLiteral("CustomSmallCheckBoxSkin"), SMALL_BOX);
    static const CheckBoxSkin customCheckBoxXX(QStringLiteral("CustomCheckBoxSkin_XXRes"), XX_BOX);
    static const RadioButtonSkin customRadio(QStringLiteral("CustomRadioButtonSkin"), 32);
    static const RadioButtonSkin customRadioLarge(
        QStringLiteral("CustomRadioButtonSkin_Large"), 56);
    // The accessor runs first, so the button skin is complete before the bar skin that receives it
    // and, as statics are destroyed in reverse order, outlives it.
    static const CustomButtonBarSkin customButtonBar(Skins::customButtonBarMiddleButtonSkin());
    static const CustomIconButtonBarSkin customIconButtonBar(
        Skins::customIconButtonBarMiddleButtonSkin());
    static const TextSkin textInput(QStringLiteral("TextInputSkin"), TEXT_INPUT);
    static const TextSkin dataInput(QStringLiteral("DataInputSkin"), DATA_INPUT);
    static const TextSkin textArea(QStringLiteral("TextAreaSkin"), TEXT_AREA);
    static const MobileButtonSkin mobileButton;
    // The list is made anew on each call, but its pointers lead to the same statics. A skin left
    // out here cannot be found by byName, even if a style sheet rule names it.
    return { &customCheckBox, &customSmallCheckBox, &customCheckBoxXX, &customRadio,
        &customRadioLarge, &customButtonBar, &customIconButtonBar, &textInput, &dataInput,
        &textArea, &mobileButton, &Skins::customButtonBarMiddleButtonSkin(),
        &Skins::customIconButtonBarMiddleButtonSkin() };
}

} // namespace

const Skin *Skins::byName(const QString &name)
{
    for (const Skin *skin : all()) {
        // The comparison is case-sensitive, and the earlier entry would win if two skins had the
        // same name.
        if (skin->name() == name)
            return skin;
    }
    return nullptr;
}

QStringList Skins::names()
{
    QStringList names;
    for (const Skin *skin : all())
        names << skin->name();
    return names;
}

const CustomButtonBarMiddleButtonSkin &Skins::customButtonBarMiddleButtonSkin()
{
    static const CustomButtonBarMiddleButtonSkin skin;
    return skin;
}

const CustomIconButtonBarMiddleButtonSkin &Skins::customIconButtonBarMiddleButtonSkin()
{
    static const CustomIconButtonBarMiddleButtonSkin skin;
    return skin;
}
