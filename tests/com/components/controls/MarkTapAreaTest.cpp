/*
 * Checks that the check or radio mark of three option rows can be hit with a finger at LOW density
 * and is still drawn at its skin's size. The fixture switches the shared AppModel to LOW, builds
 * the row through the parameter's factory, finds the mark by object name and puts the density back
 * afterwards. Two tests tap the mark, at its edge and at its drawn middle. The third leaves the
 * fixture's row alone and builds fresh ones at LOW and MEDIUM under the app's style to compare the
 * drawn ink.
 */
#include "com/components/controls/MarkTapArea.h"

#include "com/components/controls/checkBoxOptionRenderer.h"
#include "com/components/renderers/NotebookOptiontRenderer.h"
#include "com/components/renderers/RadioOptionRenderer.h"
#include "com/model/AppModel.h"
#include "com/model/ReadableSize.h"
#include "skins/SkinStyle.h"
#include "support/DrawnColour.h"

#include <QAbstractButton>
#include <QApplication>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A row of an option pop-up with its option set, and its mark.
struct MarkRow
{
    const char *name;
    std::function<ListItemRenderer *(QWidget *)> make;
    // Object name that findChild looks up. A row that names its mark differently fails in SetUp
    // and its test body does not run.
    QString markName;
};

std::ostream &operator<<(std::ostream &os, const MarkRow &r)
{
    return os << r.name;
}

class MarkTapAreaTest : public testing::TestWithParam<MarkRow>
{
protected:
    // The density has to be set before the row is made, so that anything the row reads from the
    // model while it is built sees LOW.
    void SetUp() override
    {
        model.deviceRes = "LOW";
        holder.resize(480, 200);
        row = GetParam().make(&holder);
        row->setGeometry(0, 0, 480, 90);
        holder.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
        mark = row->findChild<QAbstractButton *>(GetParam().markName);
        ASSERT_NE(mark, nullptr);
    }

    // AppModel is one instance for the whole process, so a density left at LOW would leak into
    // later tests.
    void TearDown() override { model.deviceRes = savedRes; }

    // Asks the style where it puts the indicator. The result is in the mark's own coordinates, so
    // it compares directly with the mark's width and height.
    QRect drawnMark() const
    {
        QStyleOptionButton option;
        option.initFrom(mark);
        const bool radio = qobject_cast<const QRadioButton *>(mark);
        return mark->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option,
            mark);
    }

    // A tap at this point of the mark, as a finger gives it: a mark that lets
    // taps through leaves them to its row.
    void tapMarkAt(QPoint at)
    {
        QWidget *target = mark;
        if (mark->testAttribute(Qt::WA_TransparentForMouseEvents))
            target = row;
        // QTest sends the click straight to the widget it is given and does no hit testing, which
        // is why the target is picked by hand. When the row is the target, the point is mapped
        // into the row's coordinates.
        QTest::mouseClick(target, Qt::LeftButton, {}, mark->mapTo(target, at));
    }

    AppModel &model = AppModel::getInstance();
    const QString savedRes = model.deviceRes;
    QWidget holder;
    ListItemRenderer *row = nullptr;
    QAbstractButton *mark = nullptr;
};

TEST_P(MarkTapAreaTest, TheMarkIsAFingersTargetAtLowAndItsEdgeTakesTheTap)
{
    EXPECT_GE(mark->width(), ReadableSize::LOW_TARGET_PX);
    EXPECT_GE(mark->height(), ReadableSize::LOW_TARGET_PX);
    EXPECT_TRUE(row->rect().contains(mark->geometry()));

    // The drawn mark sits in the middle of its grown area.
    const QRect drawn = drawnMark();
    // One pixel of slack covers integer rounding: a rectangle 48 wide from 0 has its centre at 23,
    // while 48 / 2 is 24.
    EXPECT_LE(qAbs(drawn.center().x() - mark->width() / 2), 1);
    EXPECT_LE(qAbs(drawn.center().y() - mark->height() / 2), 1);

    const QPoint edge(1, 1);
    // If the drawn mark reached this point, the tap would say nothing about the area around it.
    ASSERT_FALSE(drawn.contains(edge));
    tapMarkAt(edge);
    EXPECT_TRUE(mark->isChecked());
}

// A check box toggled both by itself and by its row would end up unchecked again, so a checked
// mark here means the tap counted once.
TEST_P(MarkTapAreaTest, ATapOnTheDrawnMarkActsOnce)
{
    tapMarkAt(drawnMark().center());
    EXPECT_TRUE(mark->isChecked());
}

// The grown area must not cost the mark its skin: at LOW it is drawn as
// large as on the next density up, where the widget keeps the mark's size.
TEST_P(MarkTapAreaTest, TheMarkKeepsItsSkinsSizeInItsGrownArea)
{
    // The app's own style, as the window runs it.
    QApplication::setStyle(new SkinStyle);
    // The guard also runs when an ASSERT leaves the test early, so later tests do not inherit the
    // skin.
    const auto plainAgain = qScopeGuard([] { QApplication::setStyle(QStringLiteral("Fusion")); });
    // Builds a row in a window of its own at the given density and returns the box of its ink and
    // the size of its mark. Both are copied out because the window is gone on return. The density
    // stays changed until TearDown.
    const auto inkAt = [this](const char *density) {
        AppModel::getInstance().deviceRes = density;
        QWidget stage;
        stage.resize(480, 200);
        ListItemRenderer *r = GetParam().make(&stage);
        r->setGeometry(0, 0, 480, 90);
        stage.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&stage));
        auto *m = r->findChild<QAbstractButton *>(GetParam().markName);
        // EXPECT rather than ASSERT, since an ASSERT needs a function returning void. The null
        // checks below then yield empty sizes instead of a crash.
        EXPECT_NE(m, nullptr);
        return std::pair { m ? drawnInkBox(m) : QRect(), m ? m->size() : QSize() };
    };
    const auto [low, lowArea] = inkAt("LOW");
    const auto [medium, mediumArea] = inkAt("MEDIUM");
    SCOPED_TRACE(testing::Message() << "LOW ink " << low.width() << "x" << low.height()
                                    << ", MEDIUM ink " << medium.width() << "x" << medium.height());
    // Two marks that draw nothing would have equal sizes and pass the comparison below, so a
    // minimum of ink is required first.
    ASSERT_GE(medium.width(), 20) << "the skin draws the mark";
    EXPECT_EQ(low.size(), medium.size());
    // In the middle of the finger-sized area.
    EXPECT_LE(qAbs(low.center().x() - lowArea.width() / 2), 1);
    EXPECT_LE(qAbs(low.center().y() - lowArea.height() / 2), 1);
}

// The radio row gets a pointer to this list, so it lives at namespace scope and outlasts the rows
// built in the tests.
RadioOptionList radioOptions;

INSTANTIATE_TEST_SUITE_P(Rows, MarkTapAreaTest,
    testing::Values(
        MarkRow { "CheckBoxRow",
            [](QWidget *parent) -> ListItemRenderer * {
                auto *r = new checkBoxOptionRenderer(nullptr, parent);
                r->setData(QVariant::fromValue(CheckBoxOption { "Monday", false, QString() }));
                return r;
            },
            "chkOption" },
        MarkRow { "RadioRow",
            [](QWidget *parent) -> ListItemRenderer * {
                auto *r = new RadioOptionRenderer(&radioOptions, parent);
                r->setData(QVariant::fromValue(RadioOption { "Daily", false }));
                return r;
            },
            "rdoOption" },
        MarkRow { "NotebookChoiceRow",
            [](QWidget *parent) -> ListItemRenderer * {
                auto *r = new NotebookOptiontRenderer(parent);
                r->setData(ItemRow(QVariantMap { { "UBookID", "B1" }, { "NotebookTitle", "Home" },
                                       { "Status", false } })
                               .toVariant());
                return r;
            },
            "radMark" }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
