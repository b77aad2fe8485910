/*
 * Tests the chips that offer clue options, placed in a horizontal ListRenderer on a real Stage so
 * that painting, width, scrolling and taps are seen as the list produces them. Each test first
 * calls openRowOn(), which pushes a named screen and fills the row, and then reaches single chips
 * through chip(). Turning the stage drives the width and scroll checks, with events processed
 * before the results are read. The kept scroll position and the event listeners live in
 * process-wide singletons, so the fixture resets them around each test.
 */
#include "com/components/renderers/voice/ListenInClueOptionRenderer.h"

#include "com/events/TovraEvent.h"
#include "com/model/AppModel.h"
#include "com/model/Class/OptionDataClass.h"
#include "ui/ListRenderer.h"
#include "ui/Screen.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

QVariantMap source(const char *label, bool selected)
{
    return { { "label", label }, { "selected", selected } };
}

// Five chips in a sideways list on a screen of a phone-sized stage.
class ListenInClueOptionRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        AppModel::getInstance().deviceRes = "HIGH";
        AppModel::getInstance().voiceRecHorPos = 0;
        // Starts in portrait; the widths expected further down are worked out from these two
        // numbers.
        stage = std::make_unique<Stage>(DeviceProfile { "test", QSize(720, 1280), 160 });
        stage->show();
    }

    void TearDown() override
    {
        AppModel::getInstance().voiceRecHorPos = 0;
        // The tap test's handler refers to a local of its test body, so it must be off the shared
        // dispatcher before another test broadcasts.
        TovraEvent::getInstance().removeEventListeners(&listener);
        // The row belongs to a screen of the stage, so the pointer is cleared before the stage
        // goes and cannot be left dangling.
        row = nullptr;
        stage.reset();
    }

    void openRowOn(const QString &screenName)
    {
        stage->screens()->pushScreen([screenName] { return new Screen(screenName); });
        QWidget *screen = stage->screens()->activeScreen();
        row = new ListRenderer(Qt::Horizontal, screen);
        row->setItemExtent(10); // wrong on purpose: the chips size themselves
        row->setItemRenderer(
            [](QWidget *parent) { return new ListenInClueOptionRenderer(parent); });
        items = QVariantList { source("Web", true), source("Images", false), source("Video", false),
            source("News", false), source("Related Search", false) };
        // The list is passed by address, which is why items is a member that lives on after this
        // function returns.
        row->setList(&items);
        row->setGeometry(0, 0, stage->width(), 80);
        row->show();
        QApplication::processEvents();
    }

    // The cast holds because the factory in openRowOn() makes this one type. A null from
    // rendererAt() stays null, which callers can assert on.
    ListenInClueOptionRenderer *chip(int index) const
    {
        return static_cast<ListenInClueOptionRenderer *>(row->rendererAt(index));
    }

    std::unique_ptr<Stage> stage;
    ObservableList<QVariant> items;
    ListRenderer *row = nullptr;
    QObject listener;
};

TEST_F(ListenInClueOptionRendererTest, SelectedAndUnselectedChipsShowTheTabStyles)
{
    openRowOn("NoteList");
    struct Case
    {
        int index;
        const char *label;
        QRgb background;
        QRgb text;
    };
    // The colours carry no alpha; QColor::fromRgb ignores that part and yields an opaque colour,
    // so they can be compared with grabbed pixels.
    const Case cases[] { { 0, "Web", 0x0094A7, 0xFEFEFE }, { 1, "Images", 0xD6D0D0, 0x0094A7 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ListenInClueOptionRenderer *shown = chip(c.index);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->label(), c.label);
        const QImage picture = shown->grab().toImage();
        // Three pixels below the top edge the sample lies above the centred label and hits the
        // plain background.
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, 3), QColor::fromRgb(c.background));
        // The label sits in the middle: some text pixel lies on the centre line.
        bool textAtCentre = false;
        // One exact match is enough: smoothed glyph edges blend with the background, so many text
        // pixels differ slightly from the pure colour.
        for (int x = 0; x < picture.width(); ++x)
            textAtCentre = textAtCentre
                || picture.pixelColor(x, picture.height() / 2) == QColor::fromRgb(c.text);
        EXPECT_TRUE(textAtCentre);
    }
}

TEST_F(ListenInClueOptionRendererTest, WidthFollowsTheStageOnEveryTurn)
{
    openRowOn("NoteList");
    // (720 - 12) * 0.28 in portrait, (1280 - 12) / 5 in landscape.
    EXPECT_EQ(row->itemExtent(), 198);
    EXPECT_EQ(chip(0)->width(), 198);
    stage->setOrientation(Qt::Horizontal);
    QApplication::processEvents();
    // The fraction is cut off, not rounded: 1268 / 5 is 253.6 and gives 253, just as 708 * 0.28 is
    // 198.24 and gives 198.
    EXPECT_EQ(row->itemExtent(), 253);
    stage->setOrientation(Qt::Vertical);
    QApplication::processEvents();
    EXPECT_EQ(row->itemExtent(), 198);

    // A square takes the portrait rule: 1188 * 0.28 is 332.64, cut to 332. The landscape rule
    // would have given 237.
    EXPECT_EQ(ListenInClueOptionRenderer::chipWidth(QSize(1200, 1200)), 332)
        << "a square stage is not wider than tall";

    // Off the display a chip stops following the stage, and follows again
    // once it is back.
    ListenInClueOptionRenderer *first = chip(0);
    EXPECT_TRUE(first->followsStage());
    row->hide();
    EXPECT_FALSE(first->followsStage());
    row->show();
    EXPECT_TRUE(first->followsStage());
}

TEST_F(ListenInClueOptionRendererTest, OnlyOnTheHomeScreenALayoutPassPutsTheRowAtTheKeptPosition)
{
    for (const char *screen : { "Homescreen", "NoteList" }) {
        SCOPED_TRACE(screen);
        AppModel::getInstance().voiceRecHorPos = 0;
        openRowOn(screen);
        // Five chips of 198 need at least 990 pixels against a row of 720, which leaves room to
        // scroll past 40.
        ASSERT_GT(row->scrollBar()->maximum(), 40) << "portrait: the row scrolls sideways";
        AppModel::getInstance().voiceRecHorPos = 40;
        // The bar is put at 7, away from the kept 40, so the result tells which of the two won.
        // Turning there and back forces layout passes and ends in portrait, where both positions
        // are within the scroll range again.
        row->scrollBar()->setValue(7);
        stage->setOrientation(Qt::Horizontal);
        stage->setOrientation(Qt::Vertical);
        QApplication::processEvents();
        EXPECT_EQ(row->scrollBar()->value(), QString(screen) == "Homescreen" ? 40 : 7);
        // Takes the screen away before the next round; openRowOn() then points row at a new list.
        stage->screens()->popScreen();
    }
}

TEST_F(ListenInClueOptionRendererTest, ATapBroadcastsItsLabelAndAFailingListenerIsIgnored)
{
    openRowOn("NoteList");
    QStringList heard;
    TovraEvent::getInstance().addEventListener(
        TovraEvent::CLUE_OPTION_SELECTED, &listener, [&](const TovraAbstractEvent &e) {
            const auto *data = e.dataAs<OptionDataClass>();
            // The "?" would reveal an event whose data is not an OptionDataClass.
            heard << (data ? data->Action : QStringLiteral("?"));
            if (heard.size() == 2)
                throw std::runtime_error("listener failed");
        });
    QTest::mouseClick(chip(2), Qt::LeftButton);
    EXPECT_EQ(heard, QStringList { "Video" });
    // Calls tap() directly, so an escaping exception would reach this check instead of passing
    // through Qt's event delivery, which does not support it. The listener records the label
    // before it throws, so the second label is still heard.
    EXPECT_NO_THROW(chip(4)->tap());
    EXPECT_EQ(heard, (QStringList { "Video", "Related Search" }));
}

} // namespace
