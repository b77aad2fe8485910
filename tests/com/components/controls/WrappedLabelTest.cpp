#include "com/components/controls/WrappedLabel.h"

#include <QLabel>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

const QString kLong = QStringLiteral(
    "Pick up the parcel at the post office before six, then the dry cleaning and bread");

// A plain label set up the same way answers what the kept heights must be.
int plainHeight(const WrappedLabel &kept, int width)
{
    QLabel plain;
    plain.setTextFormat(kept.textFormat());
    plain.setWordWrap(kept.wordWrap());
    plain.setFont(kept.font());
    plain.setContentsMargins(kept.contentsMargins());
    plain.setMargin(kept.margin());
    plain.setIndent(kept.indent());
    plain.setAlignment(kept.alignment());
    plain.setText(kept.text());
    return plain.heightForWidth(width);
}

TEST(WrappedLabelTest, EachWidthAskedAgainAndAgainGetsThePlainLabelsHeight)
{
    WrappedLabel label;
    QFont font = label.font();
    font.setPixelSize(20);
    label.setFont(font);
    label.setText(kLong);
    // More widths than are kept, asked round in turns, so that kept and
    // dropped ones are both asked again.
    const std::vector<int> widths { 60, 120, 240, 480, 900, 120, 60, 33, 240, 480, 60 };
    for (int round = 0; round < 3; ++round) {
        for (int width : widths)
            EXPECT_EQ(label.heightForWidth(width), plainHeight(label, width)) << width;
    }
    EXPECT_GT(label.heightForWidth(60), label.heightForWidth(900));
}

TEST(WrappedLabelTest, AChangeToWhatTheHeightDependsOnIsMeasuredAfresh)
{
    struct Change
    {
        const char *what;
        std::function<void(WrappedLabel &)> apply;
    };
    const std::vector<Change> changes {
        { "shorter text", [](WrappedLabel &l) { l.setText(QStringLiteral("Bread")); } },
        { "text with line breaks",
            [](WrappedLabel &l) { l.setText(QStringLiteral("One\nTwo\nThree")); } },
        { "larger font",
            [](WrappedLabel &l) {
                QFont f = l.font();
                f.setPixelSize(34);
                l.setFont(f);
            } },
        { "bold font",
            [](WrappedLabel &l) {
                QFont f = l.font();
                f.setBold(true);
                l.setFont(f);
            } },
        { "contents margins", [](WrappedLabel &l) { l.setContentsMargins(30, 12, 30, 12); } },
        { "margin", [](WrappedLabel &l) { l.setMargin(9); } },
        { "indent", [](WrappedLabel &l) { l.setIndent(70); } },
        { "no wrapping", [](WrappedLabel &l) { l.setWordWrap(false); } },
        { "rich text",
            [](WrappedLabel &l) {
                l.setTextFormat(Qt::RichText);
                l.setText(QStringLiteral("<b>Bold</b> and a long tail of plain words to wrap"));
            } },
    };
    for (const Change &change : changes) {
        WrappedLabel label;
        QFont font = label.font();
        font.setPixelSize(18);
        label.setFont(font);
        label.setText(kLong);
        for (int width : { 100, 250 })
            label.heightForWidth(width);
        change.apply(label);
        for (int width : { 100, 250 })
            EXPECT_EQ(label.heightForWidth(width), plainHeight(label, width))
                << change.what << " at " << width;
    }
}

// A column wider than the label's maximum lays it out at that maximum: its
// height is the one it wraps to there, or the column cuts its last lines.
TEST(WrappedLabelTest, AWidthBeyondItsMaximumGetsTheHeightAtTheMaximum)
{
    WrappedLabel label;
    QFont font = label.font();
    font.setPixelSize(20);
    label.setFont(font);
    label.setText(kLong);
    label.setMaximumWidth(240);
    EXPECT_EQ(label.heightForWidth(900), plainHeight(label, 240));
    EXPECT_GT(label.heightForWidth(900), plainHeight(label, 900));
    EXPECT_EQ(label.heightForWidth(120), plainHeight(label, 120));
}

} // namespace
