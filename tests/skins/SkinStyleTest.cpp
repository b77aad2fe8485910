#include "skins/SkinStyle.h"

#include "SkinPixels.h"
#include "ui/LayoutCheck.h"

#include <QLabel>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString Long = QStringLiteral("Remind me about the dentist tomorrow");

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
        const auto skinned = dressed(new QLabel(text), QSize(120, 60));
        auto plain = dressed(new QLabel(text), QSize(120, 60));
        plain->setStyle(fusion.get());
        static_cast<QLabel *>(skinned.get())->setWordWrap(wraps);
        static_cast<QLabel *>(plain.get())->setWordWrap(wraps);
        EXPECT_EQ(renderOnWhite(*skinned), renderOnWhite(*plain)) << (wraps ? "wrapped" : "fits");
    }
}

TEST(SkinStyleTest, TheLayoutCheckCountsItsLabelsAsEliding)
{
    QWidget root;
    root.resize(300, 100);
    auto *label = new QLabel(Long, &root);
    SkinStyle::dress(label);
    label->setGeometry(0, 0, 60, 30);
    root.show();
    const QList<LayoutCheck::Problem> problems = LayoutCheck::check(&root);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].kind, LayoutCheck::Kind::ElidedText);
}

} // namespace
