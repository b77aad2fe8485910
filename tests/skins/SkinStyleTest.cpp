#include "skins/SkinStyle.h"

#include "SkinPixels.h"
#include "com/model/AppModel.h"
#include "com/model/ResolutionManager.h"
#include "ui/DeviceProfile.h"
#include "ui/LayoutCheck.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString Long = QStringLiteral("Remind me about the dentist tomorrow");
const QString Longer = Long + QStringLiteral(" at nine, and bring the card");
const QString FirstLine = QStringLiteral("Remind me about");

std::unique_ptr<QWidget> dressed(QWidget *widget, QSize size)
{
    SkinStyle::dress(widget);
    QFont font = widget->font();
    font.setPixelSize(16);
    widget->setFont(font);
    widget->resize(size);
    return std::unique_ptr<QWidget>(widget);
}

// The room a button's style gives its text.
int buttonTextWidth(const QPushButton &button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    return button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
}

struct ElideCase
{
    const char *name;
    // The widget with its text too long for it.
    std::function<std::unique_ptr<QWidget>()> make;
    // The same widget showing what it should show instead.
    std::function<std::unique_ptr<QWidget>()> expected;
};

void PrintTo(const ElideCase &c, std::ostream *os)
{
    *os << c.name;
}

QString elided(const QWidget &widget, const QString &text, int room)
{
    return widget.fontMetrics().elidedText(text, Qt::ElideRight, room);
}

class SkinStyleElides : public testing::TestWithParam<ElideCase>
{
};

TEST_P(SkinStyleElides, ATextTooLongForItsPlaceEndsInAnEllipsis)
{
    const std::unique_ptr<QWidget> cut = GetParam().make();
    const std::unique_ptr<QWidget> shown = GetParam().expected();
    EXPECT_EQ(renderOnWhite(*cut), renderOnWhite(*shown));
}

INSTANTIATE_TEST_SUITE_P(Widgets, SkinStyleElides,
    testing::Values(ElideCase { "Label", [] { return dressed(new QLabel(Long), QSize(120, 30)); },
                        [] {
                            auto label = dressed(new QLabel, QSize(120, 30));
                            static_cast<QLabel *>(label.get())->setText(elided(*label, Long, 120));
                            return label;
                        } },
        ElideCase { "LabelEachLine",
            [] { return dressed(new QLabel("Dentist\n" + Long), QSize(120, 60)); },
            [] {
                auto label = dressed(new QLabel, QSize(120, 60));
                static_cast<QLabel *>(label.get())
                    ->setText("Dentist\n" + elided(*label, Long, 120));
                return label;
            } },
        // As many lines as the label's height holds, the last one elided.
        ElideCase { "WrappedLabelAtItsLastLine",
            [] {
                auto label = dressed(new QLabel(Longer), QSize(1, 1));
                label->resize(label->fontMetrics().horizontalAdvance(FirstLine) + 2,
                    label->fontMetrics().lineSpacing() * 2);
                static_cast<QLabel *>(label.get())->setWordWrap(true);
                return label;
            },
            [] {
                auto label = dressed(new QLabel, QSize(1, 1));
                const int room = label->fontMetrics().horizontalAdvance(FirstLine) + 2;
                label->resize(room, label->fontMetrics().lineSpacing() * 2);
                static_cast<QLabel *>(label.get())
                    ->setText(
                        FirstLine + u'\n' + elided(*label, Longer.mid(FirstLine.size() + 1), room));
                return label;
            } },
        ElideCase { "Button", [] { return dressed(new QPushButton(Long), QSize(120, 40)); },
            [] {
                auto button = dressed(new QPushButton(QStringLiteral("x")), QSize(120, 40));
                auto *b = static_cast<QPushButton *>(button.get());
                b->setText(elided(*b, Long, buttonTextWidth(*b)));
                return button;
            } }),
    [](const testing::TestParamInfo<ElideCase> &info) { return std::string(info.param.name); });

TEST(SkinStyleTest, LeavesTextsThatFitOrWrapAsTheyAre)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const bool wraps : { false, true }) {
        const QString text = wraps ? Long : Long.section(u' ', 0, 1);
        const auto skinned = dressed(new QLabel(text), QSize(120, 120));
        auto plain = dressed(new QLabel(text), QSize(120, 120));
        plain->setStyle(fusion.get());
        static_cast<QLabel *>(skinned.get())->setWordWrap(wraps);
        static_cast<QLabel *>(plain.get())->setWordWrap(wraps);
        EXPECT_EQ(renderOnWhite(*skinned), renderOnWhite(*plain)) << (wraps ? "wrapped" : "fits");
    }
}

TEST(SkinStyleTest, TheLayoutCheckCountsItsLabelsAsEliding)
{
    QWidget root;
    root.resize(300, 200);
    struct Place
    {
        bool wraps;
        int height;
    };
    // A wrapping label too low for even one line is cut all the same.
    for (const Place place : { Place { false, 30 }, Place { true, 30 }, Place { true, 6 } }) {
        auto *label = new QLabel(Long, &root);
        SkinStyle::dress(label);
        label->setWordWrap(place.wraps);
        label->setGeometry(0, root.findChildren<QLabel *>().size() * 32, 60, place.height);
    }
    root.show();
    QList<LayoutCheck::Kind> kinds;
    for (const LayoutCheck::Problem &p : LayoutCheck::check(&root))
        kinds << p.kind;
    EXPECT_EQ(kinds,
        QList<LayoutCheck::Kind>({ LayoutCheck::Kind::ElidedText, LayoutCheck::Kind::ElidedText,
            LayoutCheck::Kind::CutText }));
}

struct BarCase
{
    const char *profile;
    int widest; // the most pixels a bar may take across
};

void PrintTo(const BarCase &c, std::ostream *os)
{
    *os << c.profile;
}

class SkinStyleScrollBars : public testing::TestWithParam<BarCase>
{
protected:
    void SetUp() override
    {
        ResolutionManager screen(DeviceProfile::byName(QString::fromLatin1(GetParam().profile)));
        density = screen.densityClass();
    }
    void TearDown() override { AppModel::getInstance().deviceRes = savedRes; }

    const QString savedRes = AppModel::getInstance().deviceRes;
    QString density;
};

// A long list whose rows are wider than it, so both bars show.
TEST_P(SkinStyleScrollBars, AListsBarsAreThinWithNoArrowButtons)
{
    QListWidget list;
    for (int i = 0; i < 500; ++i)
        list.addItem(QStringLiteral("Row %1 ").arg(i).repeated(200));
    for (QScrollBar *bar : { list.verticalScrollBar(), list.horizontalScrollBar() })
        SkinStyle::dress(bar);
    list.resize(300, 400);
    list.show();
    QCoreApplication::processEvents();

    for (const QScrollBar *bar : { list.verticalScrollBar(), list.horizontalScrollBar() }) {
        SCOPED_TRACE(bar->orientation() == Qt::Vertical ? "vertical" : "horizontal");
        ASSERT_TRUE(bar->isVisible());
        const bool vertical = bar->orientation() == Qt::Vertical;
        const int across = vertical ? bar->width() : bar->height();
        const int along = vertical ? bar->height() : bar->width();
        EXPECT_GT(across, 2);
        EXPECT_LE(across, GetParam().widest);

        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        option.sliderPosition = option.sliderValue = bar->value();
        option.subControls = QStyle::SC_All;
        const QStyle *style = bar->style();
        for (const QStyle::SubControl arrow :
            { QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine })
            EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty());
        // The whole length is track: its far end pages on, as a tap there
        // would.
        const QPoint farEnd
            = vertical ? QPoint(across / 2, along - 1) : QPoint(along - 1, across / 2);
        EXPECT_EQ(style->hitTestComplexControl(QStyle::CC_ScrollBar, &option, farEnd, bar),
            QStyle::SC_ScrollBarAddPage);
        // The handle of a list this long stays long enough to catch.
        const QRect handle
            = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        EXPECT_EQ(
            vertical ? handle.height() : handle.width(), SkinStyle::scrollBarSliderMin(density));
        EXPECT_TRUE(bar->rect().contains(handle));
    }
}

INSTANTIATE_TEST_SUITE_P(Densities, SkinStyleScrollBars,
    testing::Values(BarCase { "phone-low", 6 }, BarCase { "tablet-medium", 7 },
        BarCase { "phone-high", 8 }, BarCase { "phone-very-high", 10 },
        BarCase { "phone-very-very-high", 12 }),
    [](const testing::TestParamInfo<BarCase> &info) {
        return QString::fromLatin1(info.param.profile).replace(u'-', u'_').toStdString();
    });

// The track is the light plain one unless the bar names the colour of the
// panel it sits on; the handle is drawn over either.
TEST(SkinStyleTrack, ABarOverADarkPanelTakesThePanelsColourForItsTrack)
{
    const QColor panel(0x26, 0x32, 0x38);
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark panel" : "plain");
        QListWidget list;
        for (int i = 0; i < 500; ++i)
            list.addItem(QStringLiteral("Row %1").arg(i));
        QScrollBar *bar = list.verticalScrollBar();
        SkinStyle::dress(bar);
        if (dark)
            SkinStyle::setTrackColour(bar, panel);
        list.resize(300, 400);
        list.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(bar->isVisible());
        const QImage seen = bar->grab().toImage();
        // Near the far end: the handle is at the top.
        const QColor track = seen.pixelColor(seen.width() / 2, seen.height() - 2);
        EXPECT_EQ(track.rgb(), dark ? panel.rgb() : QColor(0xF0, 0xF0, 0xF0).rgb());
        const QColor handle = seen.pixelColor(seen.width() / 2, 4);
        EXPECT_NE(handle.rgb(), track.rgb());
    }
}

} // namespace
