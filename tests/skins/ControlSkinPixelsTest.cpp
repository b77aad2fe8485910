/*
 * Draws standard Qt controls that SkinStyle::dress has given a skin, and judges the pixels: one
 * state against another, or the number of pixels in a given theme colour. The state name that
 * SkinStyle::stateOf reads from a control is checked beside the picture. The usual path is to
 * create a control, dress it, size it, set its state and render it. The theme is one shared
 * object, so a test that changes its colours affects later drawing until TearDown puts the saved
 * copy back.
 */
#include "SkinPixels.h"
#include "skins/SkinStyle.h"
#include "skins/SkinStyleSheet.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test restores the theme it changes.
class ControlSkinPixels : public testing::Test
{
protected:
    void TearDown() override { SkinStyleSheet::theme() = saved; }

    // Takes ownership of a raw control. It is dressed before sizeHint is asked, as the hint can
    // depend on the skin; the default QSize is invalid and means the hint is used.
    template <class Control> std::unique_ptr<Control> dressed(Control *control, QSize size = {})
    {
        SkinStyle::dress(control);
        control->resize(size.isValid() ? size : control->sizeHint());
        return std::unique_ptr<Control>(control);
    }

    SkinTheme saved = SkinStyleSheet::theme();
};

// The box is sized before its state is set, so boxes of different states have the same size and
// can be compared pixel by pixel. The down flag gives the pressed look without a mouse event.
std::unique_ptr<QCheckBox> checkBox(bool checked, bool enabled, bool down = false)
{
    auto box = std::make_unique<QCheckBox>(QStringLiteral("Don't show again"));
    SkinStyle::dress(box.get());
    box->resize(box->sizeHint());
    box->setChecked(checked);
    box->setEnabled(enabled);
    box->setDown(down);
    return box;
}

TEST_F(ControlSkinPixels, DisabledSelectedCheckBoxShowsItsMarkAtHalfOpacity)
{
    const QImage selected = renderOnWhite(*checkBox(true, true));
    const QImage disabledSelected = renderOnWhite(*checkBox(true, false));
    const QImage disabledPlain = renderOnWhite(*checkBox(false, false));
    const QRgb symbol = SkinStyleSheet::theme().symbolColor.rgb();
    // The mark is the symbol colour, solid, and is there when disabled too.
    EXPECT_GT(countPixels(selected, symbol), 20);
    // A mark lost in the disabled state would make these two images equal.
    EXPECT_NE(disabledSelected, disabledPlain);
    // Box, mark and label, all at half opacity.
    EXPECT_LE(halfOpacityDeviation(selected, disabledSelected), 3);
    EXPECT_EQ(
        SkinStyle::stateOf(checkBox(true, false).get()), QStringLiteral("disabledAndSelected"));
}

TEST_F(ControlSkinPixels, PressingAnUnselectedCheckBoxLightensTheBoxButShowsNoMark)
{
    const QImage up = renderOnWhite(*checkBox(false, true));
    const QImage down = renderOnWhite(*checkBox(false, true, true));
    const QRgb symbol = SkinStyleSheet::theme().symbolColor.rgb();
    EXPECT_NE(up, down);
    EXPECT_EQ(countPixels(down, symbol), 0);
    EXPECT_EQ(SkinStyle::stateOf(checkBox(false, true, true).get()), QStringLiteral("down"));
}

TEST_F(ControlSkinPixels, ChromeTintsTheBoxButNotTheMark)
{
    const QImage plain = renderOnWhite(*checkBox(true, true));
    SkinStyleSheet::theme().chromeColor = QColor(0xE0, 0x90, 0x90);
    const QImage tinted = renderOnWhite(*checkBox(true, true));
    const QRgb symbol = SkinStyleSheet::theme().symbolColor.rgb();
    EXPECT_NE(plain, tinted);
    // Counts solid pixels of the mark only; edge pixels blended with the box behind them take on
    // the tint and don't match the symbol colour.
    EXPECT_EQ(countPixels(tinted, symbol), countPixels(plain, symbol));
}

TEST_F(ControlSkinPixels, RadioButtonShowsNoTextInAnyState)
{
    for (const bool checked : { false, true }) {
        for (const bool enabled : { true, false }) {
            auto radio = std::make_unique<QRadioButton>(QStringLiteral("Every week"));
            SkinStyle::dress(radio.get());
            // Measured with the text set; the same hint after clearing the text shows that the
            // label takes no room.
            const QSize circleOnly = radio->sizeHint();
            radio->setText(QString());
            EXPECT_EQ(radio->sizeHint(), circleOnly);
            radio->setText(QStringLiteral("Every week"));
            radio->setChecked(checked);
            radio->setEnabled(enabled);
            // Makes the widget four circles wide. With a circle of 20 the widget is 80 wide and
            // the centred circle covers 30 to 50, so 0 to 20 and 50 to 80 must stay white.
            radio->resize(circleOnly.width() * 4, circleOnly.height());
            const QImage image = renderOnWhite(*radio);
            // The circle is centred; the room a label would take stays empty.
            const QImage left = image.copy(0, 0, circleOnly.width(), image.height());
            const QImage right = image.copy(
                circleOnly.width() * 5 / 2, 0, circleOnly.width() * 3 / 2, image.height());
            EXPECT_EQ(countNonWhite(left), 0) << checked << enabled;
            EXPECT_EQ(countNonWhite(right), 0) << checked << enabled;
            EXPECT_GT(countNonWhite(image), 0);
        }
    }
}

TEST_F(ControlSkinPixels, MobileButtonFaceIsOneFlatColourInEveryState)
{
    struct Case
    {
        const char *name;
        std::function<void(QPushButton &)> arrange;
        QColor chrome;
    };
    // The theme's chrome is copied into the rows here, before the loop starts to overwrite it.
    const Case cases[] {
        { "up", [](QPushButton &) {}, SkinStyleSheet::theme().chromeColor },
        { "down", [](QPushButton &b) { b.setDown(true); }, SkinStyleSheet::theme().chromeColor },
        { "disabled", [](QPushButton &b) { b.setEnabled(false); },
            SkinStyleSheet::theme().chromeColor },
        { "checked",
            [](QPushButton &b) {
                b.setCheckable(true);
                b.setChecked(true);
            },
            SkinStyleSheet::theme().chromeColor },
        { "default", [](QPushButton &b) { b.setDefault(true); }, QColor(0x5A, 0x7D, 0x2B) },
        // A translucent chrome is still laid on opaque.
        { "translucent chrome", [](QPushButton &) {}, QColor(0x20, 0x40, 0xA0, 0x40) },
    };
    for (const Case &c : cases) {
        SkinStyleSheet::theme().chromeColor = c.chrome;
        auto button = dressed(new QPushButton, QSize(160, 48));
        c.arrange(*button);
        // Starts transparent instead of white, so a face that let the page through would show as
        // alpha below 255.
        QImage image(button->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QColor flat = c.chrome;
        flat.setAlpha(255);
        // 160 by 48 is 7680 pixels, the whole button. countPixels ignores alpha, which is why
        // opacity is checked separately on the next line.
        EXPECT_EQ(countPixels(image, flat.rgba()), 160 * 48) << c.name;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255) << c.name;
        // Checked, default and translucent buttons report up. Comparing with a QByteArray compares
        // the text; two const char pointers would compare addresses.
        EXPECT_EQ(SkinStyle::stateOf(button.get()),
            QString::fromLatin1(c.name == QByteArray("down") ? "down"
                    : c.name == QByteArray("disabled")       ? "disabled"
                                                             : "up"));
    }
}

TEST_F(ControlSkinPixels, MobileButtonKeepsTheStandardLabel)
{
    auto button = dressed(new QPushButton(QStringLiteral("Done")), QSize(160, 48));
    const QImage image = renderOnWhite(*button);
    EXPECT_LT(countPixels(image, SkinStyleSheet::theme().chromeColor.rgb()), 160 * 48);
}

TEST_F(ControlSkinPixels, TextFieldStateFollowsItsTextAndPrompt)
{
    struct Case
    {
        bool area;
        const char *text;
        const char *prompt;
        bool enabled;
        const char *state;
    };
    // The prompt counts only while the field is empty and a prompt is set: a field with "5
    // minutes" is normal in spite of its placeholder. Disabling changes the first part of the name
    // and keeps the WithPrompt ending.
    const Case cases[] {
        { false, "", "Alert", true, "normalWithPrompt" },
        { false, "", "Alert", false, "disabledWithPrompt" },
        { false, "5 minutes", "Alert", true, "normal" },
        { false, "", "", false, "disabled" },
        { true, "", "Write here", true, "normalWithPrompt" },
        { true, "line", "Write here", false, "disabled" },
    };
    for (const Case &c : cases) {
        std::unique_ptr<QWidget> field;
        if (c.area) {
            auto *area = new QPlainTextEdit(QString::fromLatin1(c.text));
            area->setPlaceholderText(QString::fromLatin1(c.prompt));
            field.reset(area);
        } else {
            auto *edit = new QLineEdit(QString::fromLatin1(c.text));
            edit->setPlaceholderText(QString::fromLatin1(c.prompt));
            field.reset(edit);
        }
        SkinStyle::dress(field.get());
        field->setEnabled(c.enabled);
        EXPECT_EQ(SkinStyle::stateOf(field.get()), QString::fromLatin1(c.state))
            << c.area << " '" << c.text << "' '" << c.prompt << "' " << c.enabled;
    }
}

TEST_F(ControlSkinPixels, DisabledFieldShowsItsPromptAtHalfOpacity)
{
    for (const bool area : { false, true }) {
        const auto make = [area](const QString &prompt, bool enabled) -> std::unique_ptr<QWidget> {
            std::unique_ptr<QWidget> field;
            if (area) {
                auto *edit = new QPlainTextEdit;
                edit->setPlaceholderText(prompt);
                field.reset(edit);
            } else {
                auto *edit = new QLineEdit;
                edit->setPlaceholderText(prompt);
                field.reset(edit);
            }
            SkinStyle::dress(field.get());
            field->setEnabled(enabled);
            field->resize(240, area ? 90 : field->sizeHint().height());
            return field;
        };
        const QImage prompt = renderOnWhite(*make(QStringLiteral("Repeat"), true));
        const QImage noPrompt = renderOnWhite(*make(QString(), true));
        const QImage disabledPrompt = renderOnWhite(*make(QStringLiteral("Repeat"), false));
        // Makes sure the prompt is drawn at all, since two pictures without it would also pass the
        // comparison below.
        EXPECT_NE(prompt, noPrompt) << "area " << area;
        EXPECT_LE(halfOpacityDeviation(prompt, disabledPrompt), 3) << "area " << area;
    }
}

TEST_F(ControlSkinPixels, DisabledFieldDimsItsOwnTextWithTheSkin)
{
    auto edit = dressed(new QLineEdit(QStringLiteral("Home")), QSize(240, 44));
    // The same widget is drawn before and after disabling, so size and text can't differ between
    // the pictures.
    const QImage enabled = renderOnWhite(*edit);
    edit->setEnabled(false);
    EXPECT_LE(halfOpacityDeviation(enabled, renderOnWhite(*edit)), 3);
    EXPECT_GE(edit->height(), 40);
    // No size is passed, so this is the height a field asks for by itself, not the 44 set above.
    EXPECT_GE(dressed(new QLineEdit)->sizeHint().height(), 40);
}

} // namespace
