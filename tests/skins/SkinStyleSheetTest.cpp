/*
 * Checks how a control is matched to a skin: by its widget class together with a style name, with
 * a default for the class when the name doesn't fit. Rules refer to skins by name, so the first
 * test checks that each of those names can be resolved. The last test covers ButtonBar, which
 * exposes a skin of its own and must bring its buttons along when the style name changes.
 */
#include "skins/SkinStyleSheet.h"

#include "com/components/controls/ButtonBar.h"
#include "skins/ButtonBarSkins.h"
#include "skins/Skin.h"
#include "skins/SkinStyle.h"
#include "skins/Skins.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(SkinStyleSheet, EveryNamedSkinExistsOnce)
{
    const QStringList names = Skins::names();
    EXPECT_EQ(names.size(), 13);
    // A set drops duplicates, so one repeated name among 13 would leave 12 here.
    EXPECT_EQ(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
    for (const SkinStyleSheet::Rule &rule : SkinStyleSheet::rules())
        EXPECT_NE(Skins::byName(rule.skin), nullptr) << qPrintable(rule.skin);
}

TEST(SkinStyleSheet, ControlGetsItsSkinByKindAndStyleName)
{
    struct Case
    {
        std::function<QWidget *()> make;
        const char *styleName;
        const char *skin; // "" : no skin
    };
    // Style names are case-sensitive and belong to a kind: "BIG" picks the large radio button skin
    // but leaves a check box with its default, as does "tileoption".
    const Case cases[] {
        { [] { return new QCheckBox; }, "", "CustomCheckBoxSkin" },
        { [] { return new QCheckBox; }, "tileOption_BIG", "CustomCheckBoxSkin_XXRes" },
        { [] { return new QCheckBox; }, "tileOption", "CustomSmallCheckBoxSkin" },
        // A style name of another kind, or none the sheet knows: the default.
        { [] { return new QCheckBox; }, "BIG", "CustomCheckBoxSkin" },
        { [] { return new QCheckBox; }, "tileoption", "CustomCheckBoxSkin" },
        { [] { return new QRadioButton; }, "", "CustomRadioButtonSkin" },
        { [] { return new QRadioButton; }, "BIG", "CustomRadioButtonSkin_Large" },
        { [] { return new QRadioButton; }, "tileOption_BIG", "CustomRadioButtonSkin" },
        { [] { return new QLineEdit; }, "", "TextInputSkin" },
        { [] { return new QLineEdit; }, "dataInput", "DataInputSkin" },
        { [] { return new QTextEdit; }, "dataInput", "TextAreaSkin" },
        { [] { return new QPlainTextEdit; }, "", "TextAreaSkin" },
        { [] { return new QPushButton; }, "", "Mobile_Button_skin" },
        { [] { return new ButtonBar; }, "", "CustomButtonBarSkin" },
        { [] { return new ButtonBar; }, "iconBar", "CustomIconButtonBarSkin" },
        { [] { return new QLabel; }, "BIG", "" },
        // A control that draws itself is left alone, whatever its kind.
        { [] { return new QPlainTextEdit; }, "ownDrawing", "" },
        { [] { return new QLineEdit; }, "ownDrawing", "" },
    };
    for (const Case &c : cases) {
        std::unique_ptr<QWidget> control(c.make());
        SkinStyle::dress(control.get());
        // Set after dressing, so the lookup has to follow a name that arrives late.
        SkinStyleSheet::setStyleName(control.get(), QString::fromLatin1(c.styleName));
        const Skin *skin = SkinStyleSheet::skinFor(control.get());
        // A null skin becomes an empty name, which matches the rows that expect none.
        EXPECT_EQ(skin ? skin->name() : QString(), QString::fromLatin1(c.skin))
            << control->metaObject()->className() << " " << c.styleName;
    }
}

TEST(SkinStyleSheet, BarTakesItsSkinAnewWithItsStyleName)
{
    ButtonBar bar;
    // The buttons are made here under the default skin; the style name set below has to replace or
    // re-skin them.
    bar.setItems({ { QStringLiteral("Notes"), {} }, { QStringLiteral("Share "), {} } });
    EXPECT_EQ(bar.skin().name(), QStringLiteral("CustomButtonBarSkin"));
    SkinStyleSheet::setStyleName(&bar, QStringLiteral("iconBar"));
    EXPECT_EQ(bar.skin().name(), QStringLiteral("CustomIconButtonBarSkin"));
    // Without this count an empty list would pass the loop unnoticed.
    ASSERT_EQ(bar.buttons().size(), 2);
    for (const ButtonBarButton *button : bar.buttons())
        EXPECT_EQ(button->skin().name(), QStringLiteral("CustomIconButtonBarMiddleButtonSkin"));
}

} // namespace
