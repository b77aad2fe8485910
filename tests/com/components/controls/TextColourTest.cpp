/*
 * Checks that a colour given to a label through TextColour::keep survives style sheets set on its
 * parent, whether before the first drawing, after it, or both. Each case builds a fresh holder and
 * label, keeps the colour, applies its sheets around a first drawing, then compares both the
 * palette and the drawn pixels.
 */
#include "com/components/controls/TextColour.h"

#include "support/DrawnColour.h"

#include <QLabel>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A grey of 70 in each channel, distinct from both black and the red that one of the sheets asks
// for.
const QColor kText = QColor::fromRgb(0x464646);

// A style sheet above a label polishes it with a palette of its own; the kept
// colour must be the one drawn wherever the sheet comes from and whenever.
struct Case
{
    const char *name;
    std::function<void(QWidget &holder)> before; // before the label is shown
    std::function<void(QWidget &holder)> after; // once it has been drawn
};

TEST(TextColourTest, TheLabelDrawsItsColourUnderEveryStyleSheetAboveIt)
{
    const QString sheet = QStringLiteral("QWidget { background: white; }");
    const QString labelRule
        = QStringLiteral("QWidget { background: white; } QLabel { color: red; }");
    const auto none = [](QWidget &) {};
    const Case cases[] = {
        { "no sheet", none, none },
        { "a sheet above before it shows", [&](QWidget &h) { h.setStyleSheet(sheet); }, none },
        { "a sheet above after it shows", none, [&](QWidget &h) { h.setStyleSheet(sheet); } },
        { "a sheet naming every label", [&](QWidget &h) { h.setStyleSheet(labelRule); }, none },
        { "a sheet changed once shown", [&](QWidget &h) { h.setStyleSheet(sheet); },
            [&](QWidget &h) { h.setStyleSheet(labelRule); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget holder;
        // With no sheet, nothing else paints the ground white, so the palette has to do it for the
        // darkest pixel to be the text's.
        holder.setAutoFillBackground(true);
        QPalette ground = holder.palette();
        ground.setColor(QPalette::Window, Qt::white);
        holder.setPalette(ground);
        auto *column = new QVBoxLayout(&holder);
        auto *label = new QLabel(QStringLiteral("Weekend by the sea"), &holder);
        QFont font = label->font();
        // Large bold strokes have pixels fully covered by the text colour; at thin edges smoothing
        // would blend it with white.
        font.setPixelSize(24);
        font.setBold(true);
        label->setFont(font);
        column->addWidget(label);
        // Called before any sheet is set, so the colour has to hold against sheets that arrive
        // later.
        TextColour::keep(label, kText);
        c.before(holder);
        holder.resize(320, 60);
        holder.show();
        (void)darkestDrawnColour(&holder);
        c.after(holder);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), kText);
        // The palette alone would not prove what is painted, as a sheet's own colour rule can
        // override it when drawing.
        EXPECT_EQ(darkestDrawnColour(&holder), kText);
    }
}

} // namespace
