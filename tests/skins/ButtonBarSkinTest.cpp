#include "SkinPixels.h"
#include "com/components/controls/ButtonBar.h"
#include "com/model/AppModel.h"
#include "com/model/icon/HeaderIconModel.h"
#include "skins/ButtonBarSkins.h"
#include "skins/Skins.h"
#include "support/FingerTarget.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// A bar skin that counts what its factory makes.
class CountingBarSkin : public ButtonBarSkin
{
public:
    explicit CountingBarSkin(const ButtonBarButtonSkin &buttons)
        : ButtonBarSkin(QStringLiteral("CountingBarSkin"), buttons)
    {
    }
    ButtonBarButton *middleButton(QWidget *parent) const override
    {
        ButtonBarButton *button = ButtonBarSkin::middleButton(parent);
        made << button;
        return button;
    }
    // Mutable because middleButton is const yet adds to it; the order is the order of making,
    // which the test compares with bar.buttons().
    mutable QList<ButtonBarButton *> made;
};

class ButtonBarSkinTest : public testing::Test
{
protected:
    void SetUp() override { model.deviceRes = QStringLiteral("HIGH"); }
    void TearDown() override { model.deviceRes = savedRes; }

    AppModel &model = AppModel::getInstance();
    // Read while the fixture is built, before SetUp writes HIGH; it must stay below model, since
    // members are initialised in declaration order.
    const QString savedRes = model.deviceRes;
};

// The labels are equal so that buttons can be compared pixel by pixel, and so that a selection has
// to be told apart by index and not by label.
const QList<ButtonBarItem> THREE_ALIKE { { QStringLiteral("Notes"), {} },
    { QStringLiteral("Notes"), {} }, { QStringLiteral("Notes"), {} } };

TEST_F(ButtonBarSkinTest, EveryButtonComesFromTheOneFactory)
{
    for (const ButtonBarButtonSkin *buttons :
        { static_cast<const ButtonBarButtonSkin *>(&Skins::customButtonBarMiddleButtonSkin()),
            static_cast<const ButtonBarButtonSkin *>(
                &Skins::customIconButtonBarMiddleButtonSkin()) }) {
        CountingBarSkin skin(*buttons);
        ButtonBar bar(skin);
        bar.setItems({ { QStringLiteral("My Profile "), {} }, { QStringLiteral("Search"), {} },
            { QStringLiteral("Share "), {} }, { QStringLiteral("Notes"), {} } });
        ASSERT_EQ(skin.made.size(), 4);
        EXPECT_EQ(bar.buttons(), skin.made);
        EXPECT_EQ(bar.findChildren<QAbstractButton *>().size(), 4);
        for (int i = 0; i < 4; ++i) {
            // Compares addresses: each button must refer to the very skin object given to the
            // factory, not to a copy.
            EXPECT_EQ(&bar.buttons().at(i)->skin(), buttons);
            EXPECT_EQ(bar.buttons().at(i)->item()->label, bar.items().at(i).label);
        }
    }
}

TEST_F(ButtonBarSkinTest, FirstAndLastButtonsLookLikeTheMiddleOne)
{
    for (const char *styleName : { "", "iconBar" }) {
        ButtonBar bar;
        bar.setStyleName(QString::fromLatin1(styleName));
        bar.setItems(THREE_ALIKE);
        bar.resize(300, 60);
        bar.show();
        const QList<ButtonBarButton *> buttons = bar.buttons();
        ASSERT_EQ(buttons.size(), 3);
        // Images of different sizes compare unequal, so a layout difference is caught here and not
        // mistaken for a different look.
        ASSERT_EQ(buttons.at(0)->size(), buttons.at(1)->size());
        ASSERT_EQ(buttons.at(2)->size(), buttons.at(1)->size());
        const QImage middle = buttons.at(1)->grab().toImage();
        EXPECT_EQ(buttons.at(0)->grab().toImage(), middle) << styleName;
        EXPECT_EQ(buttons.at(2)->grab().toImage(), middle) << styleName;
    }
}

TEST_F(ButtonBarSkinTest, DisabledBarIsAtHalfOpacityOnce)
{
    ButtonBar bar;
    bar.setItems({ { QStringLiteral("Day"), {} }, { QStringLiteral("Week"), {} },
        { QStringLiteral("Month"), {} } });
    bar.setSelectedIndex(1);
    bar.resize(300, 60);
    bar.show();
    const QImage enabled = renderOnWhite(bar);
    bar.setEnabled(false);
    EXPECT_EQ(bar.skinState(), QStringLiteral("disabled"));
    // Qt disables the children along with the bar, so isEnabled() is false on this button too, yet
    // its state must stay upAndSelected; the bar alone does the dimming.
    EXPECT_EQ(bar.buttons().at(1)->skinState(), QStringLiteral("upAndSelected"));
    // A black channel goes from 0 to 128 at half opacity; dimmed by bar and button both, it would
    // reach 192, far beyond the tolerance of 3.
    EXPECT_LE(halfOpacityDeviation(enabled, renderOnWhite(bar)), 3);

    // A button disabled on its own dims by its own state.
    bar.setEnabled(true);
    bar.buttons().at(1)->setEnabled(false);
    EXPECT_EQ(bar.buttons().at(1)->skinState(), QStringLiteral("disabledAndSelected"));
}

TEST_F(ButtonBarSkinTest, ClickSelectsOneItem)
{
    ButtonBar bar;
    bar.setItems(THREE_ALIKE);
    bar.resize(300, 60);
    bar.show();
    QList<int> changes;
    QObject::connect(&bar, &ButtonBar::selectedIndexChanged, [&](int i) { changes << i; });
    QTest::mouseClick(bar.buttons().at(2), Qt::LeftButton);
    QTest::mouseClick(bar.buttons().at(0), Qt::LeftButton);
    EXPECT_EQ(changes, (QList<int> { 2, 0 }));
    // Only the ending is compared, as the part before it depends on whether the pointer still
    // counts as over the button.
    EXPECT_EQ(bar.buttons().at(0)->skinState().endsWith(QLatin1String("AndSelected")), true);
    EXPECT_FALSE(bar.buttons().at(2)->isChecked());
    bar.setSelectedIndex(-1);
    EXPECT_FALSE(bar.buttons().at(0)->isChecked());
}

// On "LOW" a bar at its own height makes every button a finger's target,
// with either bar skin, and a tap at a button's edge, off its label, picks it
// once.
TEST_F(ButtonBarSkinTest, AtLowEveryButtonIsAFingersTargetAndItsEdgeTakesTheTap)
{
    model.deviceRes = QStringLiteral("LOW");
    for (const QString &style : { QString(), QStringLiteral("iconBar") }) {
        SCOPED_TRACE(style.toStdString());
        ButtonBar bar;
        bar.setStyleName(style);
        bar.setItems({ { QStringLiteral("Notes"), {} }, { QStringLiteral("Events"), {} },
            { QStringLiteral("To-dos"), {} } });
        bar.resize(qMax(300, bar.sizeHint().width()), bar.sizeHint().height());
        bar.show();
        QList<int> picks;
        QObject::connect(&bar, &ButtonBar::selectedIndexChanged, [&](int i) { picks << i; });
        for (ButtonBarButton *button : bar.buttons())
            EXPECT_TRUE(FingerTarget::isAFingersTarget(button));
        EXPECT_EQ(FingerTarget::clicksOffTheContent(bar.buttons().at(1)), 1);
        EXPECT_EQ(picks, QList<int> { 1 });
    }
}

TEST_F(ButtonBarSkinTest, IconButtonPicksItsPictureByExactLabel)
{
    const CustomIconButtonBarMiddleButtonSkin &skin = Skins::customIconButtonBarMiddleButtonSkin();
    const HeaderIconModel &header = HeaderIconModel::getInstance();
    QImage own(20, 20, QImage::Format_ARGB32);
    own.fill(QColor(0x12, 0x34, 0x56));
    struct Case
    {
        const char *label; // nullptr: a button without an item
        const char *deviceRes;
        QImage expected;
        const char *what;
    };
    const Case cases[] {
        { "Share ", "LOW", header.share_160(), "share_160" },
        { "Share ", "MEDIUM", header.share_160(), "share_160" },
        { "Share ", "HIGH", header.share_240_h(), "share_240_h" },
        { "Share ", "VERY_HIGH", header.share_240_h(), "share_240_h" },
        { "Share ", "VERY_VERY_HIGH", header.share_320_xx(), "share_320_xx" },
        { "Share", "HIGH", own, "own icon" },
        { " Share ", "HIGH", own, "own icon" },
        { "share ", "HIGH", own, "own icon" },
        { "My Profile ", "LOW", skin.user32(), "user32" },
        { "My Profile ", "VERY_HIGH", skin.user48(), "user48" },
        { "My Profile ", "VERY_VERY_HIGH", skin.user64(), "user64" },
        { "My Profile", "HIGH", own, "own icon" },
        { "Search", "MEDIUM", skin.user32(), "user32" },
        { "Search", "HIGH", skin.user48(), "user48" },
        { "Search", "VERY_VERY_HIGH", skin.user64(), "user64" },
        { "Search ", "HIGH", own, "own icon" },
        { "Notes", "LOW", own, "own icon" },
        { nullptr, "HIGH", QImage(), "none" },
    };
    for (const Case &c : cases) {
        std::optional<ButtonBarItem> item;
        if (c.label)
            item = ButtonBarItem { QString::fromLatin1(c.label), own };
        const ButtonBarItem *itemPtr = item ? &*item : nullptr;
        const QImage picture = skin.pictureFor(itemPtr, QString::fromLatin1(c.deviceRes));
        EXPECT_EQ(picture.isNull(), c.expected.isNull()) << c.label << " " << c.deviceRes;
        EXPECT_EQ(picture, c.expected)
            << (c.label ? c.label : "(no item)") << " on " << c.deviceRes << ": " << c.what;
        EXPECT_EQ(skin.labelFor(itemPtr), c.label ? QString::fromLatin1(c.label) : QString());
    }
    // The three figures are three sizes of one picture, and none is missing.
    EXPECT_EQ(skin.user32().size(), QSize(32, 32));
    EXPECT_EQ(skin.user48().size(), QSize(48, 48));
    EXPECT_EQ(skin.user64().size(), QSize(64, 64));
}

TEST_F(ButtonBarSkinTest, IconButtonWithoutAnItemShowsNeitherPictureNorText)
{
    ButtonBarButton bare(Skins::customIconButtonBarMiddleButtonSkin());
    bare.resize(120, 48);
    ButtonBarButton searching(Skins::customIconButtonBarMiddleButtonSkin());
    searching.setItem(ButtonBarItem { QStringLiteral("Search"), {} });
    searching.resize(120, 48);
    ButtonBarButton empty(Skins::customIconButtonBarMiddleButtonSkin());
    empty.setItem(ButtonBarItem { QString(), {} });
    empty.resize(120, 48);
    EXPECT_TRUE(bare.text().isEmpty());
    // Nothing over the background: the same pixels as an item with nothing to show.
    EXPECT_EQ(renderOnWhite(bare), renderOnWhite(empty));
    // Shows that content does change the pixels; without this the equality above would also hold
    // for a skin that draws no content at all.
    EXPECT_NE(renderOnWhite(searching), renderOnWhite(empty));
    EXPECT_GE(bare.minimumSizeHint().width(), 21);
    EXPECT_GE(bare.sizeHint().height(), 21);
}

} // namespace
