/*
 * Checks that a button can take taps over a larger area than it paints. One button goes through
 * the stages in order: its natural size is measured, a least side enlarges it, its pixels and an
 * off-face tap are examined, and a side of 0 brings the first size back.
 */
#include "com/components/controls/TargetButton.h"

#include "com/model/ReadableSize.h"
#include "skins/SkinPixels.h"
#include "skins/SkinStyle.h"
#include "skins/SkinStyleSheet.h"
#include "support/FingerTarget.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(TargetButtonTest, AGrownButtonDrawsItsOwnFaceInTheMiddleAndTakesTapsAllOver)
{
    auto button = std::make_unique<TargetButton>(QStringLiteral("Edit"));
    SkinStyle::dress(button.get());
    const QSize face = button->sizeHint();
    // The natural height must be below the target, or setting the least side would have nothing to
    // enlarge.
    ASSERT_LT(face.height(), ReadableSize::LOW_TARGET_PX);

    button->setLeastSide(ReadableSize::LOW_TARGET_PX);
    button->resize(button->sizeHint());
    EXPECT_TRUE(FingerTarget::isAFingersTarget(button.get()));
    // Only the height grows; the width keeps its natural value.
    EXPECT_EQ(button->width(), face.width());
    EXPECT_EQ(button->face().size(), face);
    EXPECT_EQ(button->face().center(), button->rect().center());

    // Only the face is drawn: the room above and below it stays clear.
    QColor chrome = SkinStyleSheet::theme().chromeColor;
    chrome.setAlpha(255);
    const QImage drawn = renderOnWhite(*button);
    const QRect inFace = button->face();
    // Counts pixels beyond the face that are not white, so even one stray border or shadow pixel
    // fails the test.
    int outside = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (!inFace.contains(x, y) && drawn.pixel(x, y) != QColor(Qt::white).rgb())
                ++outside;
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(drawn.pixel(inFace.left() + 1, inFace.top() + 1), chrome.rgb());

    EXPECT_EQ(FingerTarget::clicksOffTheContent(button.get()), 1);
    // Confirms that the tap counted above landed outside the painted face, so the click came from
    // the added room.
    EXPECT_FALSE(button->face().contains(FingerTarget::offTheContent(button.get())));

    // With no side the button is a plain one, its face its whole widget.
    button->setLeastSide(0);
    button->resize(button->sizeHint());
    EXPECT_EQ(button->size(), face);
    EXPECT_EQ(button->face(), button->rect());
}

} // namespace
