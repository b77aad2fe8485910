/*
 * Checks the skins as data, without drawing: for a skin and a state, look() yields the parts
 * shown, the opacity and the values the state changes. One parameterised test runs over rows of
 * LookCase, grouped by kind of control, and the shared part lists and value maps keep those rows
 * short. The two plain tests at the end cover what the rows don't: an unknown state and the label
 * size per device resolution.
 */
#include "skins/ButtonBarSkins.h"
#include "skins/Skins.h"

#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

// One expected look. In values, a double is compared as a number, while an entry of another type,
// such as an empty QVariant, only says that the state changes that key; 22.0 is checked, an int 22
// would not be.
struct LookCase
{
    const char *skin;
    const char *state;
    QStringList shown;
    qreal opacity;
    QVariantMap values; // every change the state makes
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LookCase.
void PrintTo(const LookCase &c, std::ostream *os)
{
    *os << c.skin << " in " << c.state;
}

const QStringList BOX { "box", "label" };
const QStringList BOX_MARKED { "box", "checkMark", "label" };
const QStringList CIRCLE { "circle" };
const QStringList CIRCLE_DOT { "circle", "dot" };
const QStringList FIELD { "shadow", "border", "background", "textDisplay" };
const QStringList FIELD_PROMPT { "shadow", "border", "background", "textDisplay", "promptDisplay" };
// The rows for bar buttons expect the same seven parts in each state; the states differ in values
// and opacity alone.
const QStringList BAR_BUTTON { "border", "fill", "pressedTint", "highlight", "gr", "img",
    "labelDisplay" };

const QVariantMap PRESSED_BOX { { "box.stop0Alpha", 0.6375 }, { "box.stop1Alpha", 0.85 } };

// Works on its own copy, so the shared map stays as it was. OVER_FILL with 0.22 gives three keys:
// the two fill colours and highlight.alpha.
QVariantMap withHighlight(QVariantMap values, qreal alpha)
{
    values.insert(QStringLiteral("highlight.alpha"), alpha);
    return values;
}

class SkinLookTest : public testing::TestWithParam<LookCase>
{
};

// Gives names such as CustomCheckBoxSkin_up. GoogleTest takes only letters, digits and underscores
// here and needs unique names, so a pair of skin and state may appear once per group.
std::string caseName(const testing::TestParamInfo<LookCase> &info)
{
    return std::string(info.param.skin) + "_" + info.param.state;
}

TEST_P(SkinLookTest, StateShowsItsPartsAtItsOpacity)
{
    const LookCase &c = GetParam();
    const Skin *skin = Skins::byName(QString::fromLatin1(c.skin));
    ASSERT_NE(skin, nullptr) << c.skin;
    // look() answers an unknown state with the first one, so a misspelt state would be checked
    // against the wrong look without this.
    ASSERT_TRUE(skin->table().hasState(QString::fromLatin1(c.state))) << c.state;
    const SkinLook look = skin->look(QString::fromLatin1(c.state));
    EXPECT_EQ(look.shownParts, c.shown) << c.skin << " " << c.state;
    EXPECT_DOUBLE_EQ(look.opacity, c.opacity) << c.skin << " " << c.state;
    // Colours are the implementer's: only which ones change is checked.
    QStringList changed = look.values.keys();
    // Both key lists are sorted and must then match: a change the row doesn't name fails just like
    // a missing one.
    QStringList expected = c.values.keys();
    changed.sort();
    expected.sort();
    EXPECT_EQ(changed, expected) << c.skin << " " << c.state;
    for (auto it = c.values.cbegin(); it != c.values.cend(); ++it) {
        if (it->typeId() == QMetaType::Double) {
            EXPECT_DOUBLE_EQ(look.number(it.key(), -1), it->toDouble()) << qPrintable(it.key());
        }
    }
}

// An empty QVariant marks a colour that has to change, whatever its new value.
const QVariantMap OVER_FILL { { "fill.color0", QVariant() }, { "fill.color1", QVariant() } };
const QVariantMap OVER_SELECTED_FILL { { "fill.color0", QVariant() } };
const QVariantMap DOWN_FILL { { "fill.color0", QVariant() }, { "fill.color1", QVariant() },
    { "pressedTint.alpha", 0.5 } };
const QVariantMap RADIO_OVER { { "face.color0", QVariant() }, { "face.color1", QVariant() },
    { "rim.color0", QVariant() } };
const QVariantMap RADIO_DOWN { { "face.color0", QVariant() }, { "face.color1", QVariant() },
    { "gloss.color0", QVariant() } };

// Selecting adds checkMark to the parts and leaves the values alone; over changes nothing on a
// check box.
INSTANTIATE_TEST_SUITE_P(CheckBoxes, SkinLookTest,
    testing::Values(LookCase { "CustomCheckBoxSkin", "up", BOX, 1, {} },
        LookCase { "CustomCheckBoxSkin", "over", BOX, 1, {} },
        LookCase { "CustomCheckBoxSkin", "down", BOX, 1, PRESSED_BOX },
        LookCase { "CustomCheckBoxSkin", "disabled", BOX, 0.5, {} },
        LookCase { "CustomCheckBoxSkin", "upAndSelected", BOX_MARKED, 1, {} },
        LookCase { "CustomCheckBoxSkin", "overAndSelected", BOX_MARKED, 1, {} },
        LookCase { "CustomCheckBoxSkin", "downAndSelected", BOX_MARKED, 1, PRESSED_BOX },
        LookCase { "CustomCheckBoxSkin", "disabledAndSelected", BOX_MARKED, 0.5, {} },
        LookCase { "CustomSmallCheckBoxSkin", "downAndSelected", BOX_MARKED, 1, PRESSED_BOX },
        LookCase { "CustomCheckBoxSkin_XXRes", "disabledAndSelected", BOX_MARKED, 0.5, {} }),
    caseName);

INSTANTIATE_TEST_SUITE_P(RadioButtons, SkinLookTest,
    testing::Values(LookCase { "CustomRadioButtonSkin", "up", CIRCLE, 1, {} },
        LookCase { "CustomRadioButtonSkin", "over", CIRCLE, 1, RADIO_OVER },
        LookCase { "CustomRadioButtonSkin", "down", CIRCLE, 1, RADIO_DOWN },
        LookCase { "CustomRadioButtonSkin", "disabled", CIRCLE, 0.5, {} },
        LookCase { "CustomRadioButtonSkin", "upAndSelected", CIRCLE_DOT, 1, {} },
        LookCase { "CustomRadioButtonSkin", "overAndSelected", CIRCLE_DOT, 1, RADIO_OVER },
        LookCase { "CustomRadioButtonSkin", "downAndSelected", CIRCLE_DOT, 1, RADIO_DOWN },
        LookCase { "CustomRadioButtonSkin_Large", "disabledAndSelected", CIRCLE_DOT, 0.5, {} }),
    caseName);

INSTANTIATE_TEST_SUITE_P(TextFields, SkinLookTest,
    testing::Values(LookCase { "TextInputSkin", "normal", FIELD, 1, {} },
        LookCase { "TextInputSkin", "disabled", FIELD, 0.5, {} },
        LookCase { "DataInputSkin", "normalWithPrompt", FIELD_PROMPT, 1, {} },
        LookCase { "TextAreaSkin", "disabledWithPrompt", FIELD_PROMPT, 0.5, {} }),
    caseName);

// On the selected button over changes just the first fill colour, while down changes both.
// disabledAndSelected also sets its own font sizes, 22 for the label and 24 for gr.
INSTANTIATE_TEST_SUITE_P(BarButtons, SkinLookTest,
    testing::Values(LookCase { "CustomButtonBarMiddleButtonSkin", "up", BAR_BUTTON, 1, {} },
        LookCase { "CustomButtonBarMiddleButtonSkin", "over", BAR_BUTTON, 1,
            withHighlight(OVER_FILL, 0.22) },
        LookCase { "CustomButtonBarMiddleButtonSkin", "down", BAR_BUTTON, 1,
            withHighlight(DOWN_FILL, 0.12) },
        LookCase { "CustomButtonBarMiddleButtonSkin", "disabled", BAR_BUTTON, 0.5, {} },
        LookCase { "CustomButtonBarMiddleButtonSkin", "upAndSelected", BAR_BUTTON, 1,
            withHighlight({}, 0.22) },
        LookCase { "CustomIconButtonBarMiddleButtonSkin", "overAndSelected", BAR_BUTTON, 1,
            withHighlight(OVER_SELECTED_FILL, 0.22) },
        LookCase { "CustomIconButtonBarMiddleButtonSkin", "downAndSelected", BAR_BUTTON, 1,
            withHighlight(DOWN_FILL, 0.12) },
        LookCase { "CustomIconButtonBarMiddleButtonSkin", "disabledAndSelected", BAR_BUTTON, 0.5,
            withHighlight({ { "labelDisplay.fontSize", 22.0 }, { "gr.fontSize", 24.0 } }, 0.22) }),
    caseName);

INSTANTIATE_TEST_SUITE_P(Bars, SkinLookTest,
    testing::Values(LookCase { "CustomButtonBarSkin", "normal", { "dataGroup" }, 1, {} },
        LookCase { "CustomIconButtonBarSkin", "disabled", { "dataGroup" }, 0.5, {} }),
    caseName);

TEST(SkinLook, UnknownStateFallsBackToTheFirst)
{
    const SkinLook look = Skins::byName(QStringLiteral("CustomCheckBoxSkin"))->look("pressed");
    EXPECT_EQ(look.state, QStringLiteral("up"));
    EXPECT_FALSE(look.shows(QStringLiteral("checkMark")));
}

TEST(BarButtonText, TwentyOnLowButInTheDisabledSelectedState)
{
    const ButtonBarButtonSkin &skin = Skins::customButtonBarMiddleButtonSkin();
    struct Case
    {
        const char *deviceRes;
        const char *state;
        int pixels;
    };
    // A size set by the state goes before the device's: disabledAndSelected gives 22 on LOW and on
    // HIGH. Otherwise LOW gives 20 and the other resolutions listed give 24.
    const Case cases[] {
        { "LOW", "up", 20 },
        { "LOW", "over", 20 },
        { "LOW", "down", 20 },
        { "LOW", "disabled", 20 },
        { "LOW", "upAndSelected", 20 },
        { "LOW", "overAndSelected", 20 },
        { "LOW", "downAndSelected", 20 },
        { "LOW", "disabledAndSelected", 22 },
        { "MEDIUM", "up", 24 },
        { "VERY_VERY_HIGH", "downAndSelected", 24 },
        { "HIGH", "disabledAndSelected", 22 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(skin.labelPixelSize(skin.look(c.state), c.deviceRes), c.pixels)
            << c.deviceRes << " " << c.state;
    }
}

} // namespace
