/*
 * Checks rows of check boxes that write their state back into a shared list of options. The name
 * of the pop-up on top of the stack decides the behaviour: in the search options the first row
 * stands for all the others, while weekday rows toggle alone. Tests call show() to build the list,
 * tap() to click a row, and then compare statuses(), read from the records, with boxes(), read
 * from the widgets, because the two have to agree.
 */
#include "com/components/controls/checkBoxOptionRenderer.h"
#include "com/model/AppModel.h"
#include "ui/ListRenderer.h"

#include <QCheckBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QStringList SearchScopes { "Search All", "Notebook", "Note", "Contact", "Quick Text", "Event",
    "Reminder", "Todo List", "Clue", "File", "Picture", "Audio", "Video", "Weblink" };

// Missing statuses count as unchecked, since value() gives false past the end of the list.
QList<CheckBoxOption> optionsOf(const QStringList &names, const QList<bool> &statuses)
{
    QList<CheckBoxOption> options;
    for (qsizetype i = 0; i < names.size(); ++i)
        options.append({ names.at(i), statuses.value(i), QString() });
    return options;
}

// A list of option rows under a pop-up of the given name on top of the
// pop-up stack, every row in view.
class CheckBoxRowsTest : public testing::Test
{
protected:
    // The model holds a bare pointer to the popup member, so the stack is emptied before that
    // member is destroyed.
    void TearDown() override { model.clearPopups(); }

    void show(const QString &popupName, const QList<CheckBoxOption> &records)
    {
        // The pop-up is named and pushed before any row is made, so the rows find it on top of the
        // stack from the start.
        popup.setObjectName(popupName);
        model.clearPopups();
        model.pushPopup(&popup);
        options = records;
        list.setItemRenderer(
            [this](QWidget *parent) { return new checkBoxOptionRenderer(&options, parent); });
        list.setItemExtent(checkBoxOptionRenderer::rowHeight());
        // One row more than needed keeps every option in view. row() uses the renderer it gets
        // without a null test, so each index must have one.
        list.resize(480, checkBoxOptionRenderer::rowHeight() * int(records.size() + 1));
        list.setList(&options);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    checkBoxOptionRenderer *row(qsizetype i) const
    {
        // The cast relies on show() having set the only kind of renderer this list makes.
        return static_cast<checkBoxOptionRenderer *>(list.rendererAt(i));
    }

    enum class Target { Label, Box, Space };

    void tap(qsizetype i, Target target = Target::Label)
    {
        checkBoxOptionRenderer *r = row(i);
        switch (target) {
        case Target::Label:
            QTest::mouseClick(r, Qt::LeftButton, {}, r->nameLabel()->geometry().center());
            break;
        case Target::Box: {
            // The click is aimed at the drawn square, whose place depends on the style; the middle
            // of the whole widget could lie beside it.
            QStyleOptionButton option;
            option.initFrom(r->checkBox());
            const QRect indicator
                = r->checkBox()->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option);
            QTest::mouseClick(r->checkBox(), Qt::LeftButton, {}, indicator.center());
            break;
        }
        case Target::Space:
            QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(r->width() - 10, 5));
            break;
        }
    }

    QList<bool> statuses() const
    {
        QList<bool> s;
        for (const CheckBoxOption &o : options)
            s << o.Status;
        return s;
    }

    QList<bool> boxes() const
    {
        QList<bool> b;
        for (qsizetype i = 0; i < options.size(); ++i)
            b << row(i)->checkBox()->isChecked();
        return b;
    }

    AppModel &model = AppModel::getInstance();
    QWidget popup;
    // Rows keep a pointer to this list, so it is declared before the list widget and is destroyed
    // after it. Tests assign new contents to it and never replace the object.
    CheckBoxOptionList options;
    ListRenderer list;
};

// Statuses built from the count of options: all, none, or all but one.
using Pattern = std::function<QList<bool>(int count)>;

// The count comes in only when the pattern is called, so one pattern serves both 13 and 14
// options.
Pattern all(bool value)
{
    return [value](int n) { return QList<bool>(n, value); };
}

// Every option checked but those at the indices (negative: from the end).
Pattern uncheckedAt(QList<int> indices)
{
    return [indices](int n) {
        QList<bool> s(n, true);
        // With 14 options, -1 becomes 14 - 1 = 13, the last row. The indices are captured by value
        // because the pattern is called long after this function returns.
        for (int i : indices)
            s[i < 0 ? n + i : i] = false;
        return s;
    };
}

struct RuleCase
{
    const char *name;
    bool signedIn; // 14 options with "Contact", else 13
    Pattern before;
    int tapped; // negative: from the end
    Pattern after;
};

std::ostream &operator<<(std::ostream &os, const RuleCase &c)
{
    return os << c.name;
}

class SearchAllRuleTest : public CheckBoxRowsTest, public testing::WithParamInterface<RuleCase>
{
};

TEST_P(SearchAllRuleTest, KeepsSearchAllInStepWithTheOtherOptions)
{
    const RuleCase &c = GetParam();
    QStringList names = SearchScopes;
    // Without "Contact" the later options move up by one, so index 3 is then "Quick Text".
    if (!c.signedIn)
        names.removeAll("Contact");
    const int n = int(names.size());
    show(QString(checkBoxOptionRenderer::SEARCH_OPTIONS_POPUP), optionsOf(names, c.before(n)));
    ASSERT_EQ(boxes(), c.before(n)) << "the rows open with the saved choices";

    // A negative index counts from the end here too, so a case can name the last row without
    // knowing the count.
    tap(c.tapped < 0 ? n + c.tapped : c.tapped);
    EXPECT_EQ(statuses(), c.after(n));
    EXPECT_EQ(boxes(), c.after(n));
}

// Row 0 is "Search All". With rows 0 and 3 unchecked, a tap on 3 completes the set and checks row
// 0 as well; with 0, 3 and 5 unchecked, a tap on 5 leaves 3 open, so row 0 stays off. Unchecking
// one row of a full set also clears row 0.
INSTANTIATE_TEST_SUITE_P(Cases, SearchAllRuleTest,
    testing::Values(RuleCase { "CheckingSearchAllChecksEvery14", true, all(false), 0, all(true) },
        RuleCase { "CheckingSearchAllChecksEvery13", false, all(false), 0, all(true) },
        RuleCase { "UncheckingSearchAllUnchecksEvery14", true, all(true), 0, all(false) },
        RuleCase { "UncheckingSearchAllUnchecksEvery13", false, all(true), 0, all(false) },
        RuleCase { "LastUncheckedChecksSearchAll14", true, uncheckedAt({ 0, -1 }), -1, all(true) },
        RuleCase { "LastUncheckedChecksSearchAll13", false, uncheckedAt({ 0, 3 }), 3, all(true) },
        RuleCase { "OneMoreUncheckedLeavesSearchAllOff14", true, uncheckedAt({ 0, 3, 5 }), 5,
            uncheckedAt({ 0, 3 }) },
        RuleCase { "OneMoreUncheckedLeavesSearchAllOff13", false, uncheckedAt({ 0, 1, -1 }), 1,
            uncheckedAt({ 0, -1 }) },
        RuleCase { "UncheckingAnyUnchecksSearchAll13", false, all(true), 3, uncheckedAt({ 0, 3 }) },
        RuleCase { "UncheckingAnyUnchecksSearchAll14", true, all(true), -1, uncheckedAt({ 0, -1 }) },
        RuleCase { "UncheckingWithSearchAllAlreadyOff14", true, uncheckedAt({ 0 }), 2,
            uncheckedAt({ 0, 2 }) }),
    [](const auto &info) { return std::string(info.param.name); });

struct TapCase
{
    const char *name;
    // Held as a number because the Target enum is protected inside the test class and cannot be
    // named out here. The values 0, 1 and 2 must follow the order of its entries.
    int target;
};

std::ostream &operator<<(std::ostream &os, const TapCase &c)
{
    return os << c.name;
}

class TapTargetTest : public CheckBoxRowsTest, public testing::WithParamInterface<TapCase>
{
};

TEST_P(TapTargetTest, ATapAnywhereOnTheRowTogglesTheBoxOnce)
{
    show(QString(checkBoxOptionRenderer::SEARCH_OPTIONS_POPUP),
        optionsOf(SearchScopes, QList<bool>(SearchScopes.size(), false)));
    const auto target = static_cast<Target>(GetParam().target);
    // If the row and its box both handled the same click, the state would flip twice and look
    // unchanged, so it is checked after each of two taps.
    tap(4, target);
    EXPECT_TRUE(options.at(4).Status);
    EXPECT_TRUE(row(4)->checkBox()->isChecked());
    tap(4, target);
    EXPECT_FALSE(options.at(4).Status);
    EXPECT_FALSE(row(4)->checkBox()->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Targets, TapTargetTest,
    testing::Values(TapCase { "Label", 0 }, TapCase { "Box", 1 }, TapCase { "Space", 2 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CheckBoxRowsTest, WeekdayRowsToggleAlone)
{
    show("WeekDaysPopup", RecurrenceClass().arrDays);
    EXPECT_EQ(boxes(), QList<bool>(7, false)) << "the days open unchecked";

    tap(2);
    EXPECT_EQ(statuses(), QList<bool>({ false, false, true, false, false, false, false }));
    // Row 2 is already checked, and a second tap would clear it again.
    for (int i = 0; i < 7; ++i) {
        if (i != 2)
            tap(i);
    }
    EXPECT_EQ(statuses(), QList<bool>(7, true));
    EXPECT_EQ(boxes(), QList<bool>(7, true));
    // In the search options, unchecking the first row of a full set clears them all; here it
    // clears only itself.
    tap(0);
    EXPECT_EQ(statuses(), QList<bool>({ false, true, true, true, true, true, true }))
        << "no day stands for all";

    // Rows drawn anew show the records.
    options = QList<CheckBoxOption>(options);
    EXPECT_EQ(boxes(), statuses());
}

} // namespace
