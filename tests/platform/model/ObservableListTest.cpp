/*
 * Checks what observers are told when an observable list or value changes, is copied or is
 * destroyed. Many of the list tests turn each notice into text such as "Inserted 3 1" and compare
 * the whole record, so a surplus notice fails as well as a wrong one. A table of changes runs
 * against the same three items, and the tests after it cover the lifetimes of observers, owners
 * and copies. Observers are registered under a QObject owner, whose end also ends their notices.
 */
#include "model/ObservableList.h"

#include "model/ObservableValue.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Kind = ListChange::Kind;

// Every notice one list gave, as "kind index count".
struct Notices
{
    // Where this struct is declared after the list it watches, it is destroyed first. The list's
    // own end then finds the owner gone and does not call the lambda, which would write to a dead
    // told.
    QObject owner;
    QStringList told;

    void watch(ObservableListBase &list)
    {
        list.observe(&owner, [this](const ListChange &c) {
            // Indexed by the number of the kind, so the order must match ListChange::Kind: Gone is
            // 4 and reads the fifth name. A new kind needs its name here, or the lookup runs past
            // the array.
            static const char *const names[]
                = { "Reset", "Inserted", "Removed", "Replaced", "Gone" };
            told << QStringLiteral("%1 %2 %3")
                        .arg(QLatin1String(names[int(c.kind)]))
                        .arg(c.index)
                        .arg(c.count);
        });
    }
};

struct ChangeCase
{
    const char *name;
    std::function<void(ObservableList<QString> &)> change;
    QStringList items; // after the change, from { a, b, c }
    QString notice;
    friend void PrintTo(const ChangeCase &c, std::ostream *os) { *os << c.name; }
};

class ObservableListChange : public testing::TestWithParam<ChangeCase>
{
};

TEST_P(ObservableListChange, TellsWhatChangedAfterTheChange)
{
    const ChangeCase &c = GetParam();
    ObservableList<QString> list { "a", "b", "c" };
    Notices notices;
    QStringList seen;
    notices.watch(list);
    // Reads the list from inside the notice, so a notice sent before the items are changed would
    // leave the old { a, b, c } in seen.
    list.observe(&notices.owner, [&](const ListChange &) { seen = list; });
    c.change(list);
    EXPECT_EQ(list.items(), c.items);
    EXPECT_EQ(notices.told, QStringList { c.notice });
    EXPECT_EQ(seen, c.items) << "observers read the list as changed";
}

// The row names become part of the test names, so each must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Changes, ObservableListChange,
    testing::Values(ChangeCase { "AssignQList",
                        [](auto &l) {
                            // A Reset counts the items of the new list, not the three it replaces:
                            // hence "Reset 0 2", and 0 0 after a clear.
                            l = QStringList { "x", "y" };
                        },
                        { "x", "y" }, "Reset 0 2" },
        ChangeCase { "AssignBraces", [](auto &l) { l = { "x" }; }, { "x" }, "Reset 0 1" },
        ChangeCase { "Clear", [](auto &l) { l.clear(); }, {}, "Reset 0 0" },
        ChangeCase {
            "AppendOne", [](auto &l) { l.append("d"); }, { "a", "b", "c", "d" }, "Inserted 3 1" },
        ChangeCase { "AppendPage",
            [](auto &l) {
                // A page is told as one notice: it starts at the old size, 3, and counts both
                // items.
                l << QStringList { "d", "e" };
            },
            { "a", "b", "c", "d", "e" }, "Inserted 3 2" },
        ChangeCase {
            "Prepend", [](auto &l) { l.prepend("z"); }, { "z", "a", "b", "c" }, "Inserted 0 1" },
        ChangeCase {
            "Insert", [](auto &l) { l.insert(1, "q"); }, { "a", "q", "b", "c" }, "Inserted 1 1" },
        ChangeCase { "RemoveAt", [](auto &l) { l.removeAt(1); }, { "a", "c" }, "Removed 1 1" },
        ChangeCase { "RemoveTwo", [](auto &l) { l.remove(0, 2); }, { "c" }, "Removed 0 2" },
        ChangeCase {
            "Replace", [](auto &l) { l.replace(2, "C"); }, { "a", "b", "C" }, "Replaced 2 1" },
        ChangeCase { "AppendItems", [](auto &l) { l.appendItems({ QVariant("v") }); },
            { "a", "b", "c", "v" }, "Inserted 3 1" }),
    [](const auto &row) { return std::string(row.param.name); });

TEST(ObservableList, AnEmptyPageChangesNothingAndTellsNothing)
{
    ObservableList<QVariant> list { 1, 2 };
    Notices notices;
    notices.watch(list);
    // With QVariant items, an empty list could also be taken as one item. No notice shows that it
    // counts as a page of none.
    list.append(QVariantList());
    list.remove(0, 0);
    EXPECT_TRUE(notices.told.isEmpty());
}

TEST(ObservableList, ACopyTakesTheItemsButNotTheObservers)
{
    ObservableList<QString> original { "a" };
    Notices notices;
    notices.watch(original);

    ObservableList<QString> copy = original;
    copy.append("b");
    EXPECT_EQ(copy.items(), QStringList({ "a", "b" }));
    EXPECT_EQ(original.items(), QStringList({ "a" }));
    EXPECT_FALSE(copy.isObserved());

    // Assigned over, the target keeps its own observers and hears a Reset.
    original = copy;
    EXPECT_EQ(original.items(), QStringList({ "a", "b" }));
    // The single entry also shows that appending to the copy told the original's observer nothing.
    EXPECT_EQ(notices.told, QStringList({ "Reset 0 2" }));
}

TEST(ObservableList, AGoneOwnerIsNeverCalled)
{
    ObservableList<QVariant> list;
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    list.observe(owner.get(), [&](const ListChange &) { ++calls; });
    list.append(1);
    // No unobserve call is made; the owner's deletion alone ends the observation, so calls stays
    // at 1.
    owner.reset();
    list.append(2);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(list.isObserved());
}

TEST(ObservableList, AnObserverRemovedDuringANoticeIsNotCalledAnyMore)
{
    ObservableList<QVariant> list;
    QObject owner;
    QStringList calls;
    // Captured by reference because the id is known only after the second observe; no notice comes
    // before that.
    ObservableListBase::ObserverId second = 0;
    list.observe(&owner, [&](const ListChange &) {
        calls << "first";
        // Runs again at the second append, with an id already removed, so repeating unobserve must
        // do no harm.
        list.unobserve(second);
    });
    second = list.observe(&owner, [&](const ListChange &) { calls << "second"; });
    list.append(1);
    list.append(2);
    EXPECT_EQ(calls, QStringList({ "first", "first" }));
}

TEST(ObservableList, TellsGoneWhenDestroyed)
{
    auto list = std::make_unique<ObservableList<QVariant>>(QVariantList { 1, 2 });
    Notices notices;
    notices.watch(*list);
    // This is the unique_ptr's reset: it destroys the list, whose last notice still counts its two
    // items.
    list.reset();
    EXPECT_EQ(notices.told, QStringList({ "Gone 0 2" }));
}

// A retired owner (a screen waiting for its deletion) hears no change, but
// hears the list go: it may hold the list and must let go of it.
TEST(ObservableList, ARetiredOwnerHearsOnlyThatTheListIsGone)
{
    auto list = std::make_unique<ObservableList<QVariant>>(QVariantList { 1, 2 });
    auto screen = std::make_unique<QObject>();
    // Only the parent is retired below, so this checks that retiring reaches the owners beneath
    // it.
    auto *owner = new QObject(screen.get());
    QStringList told;
    list->observe(owner, [&](const ListChange &change) { told << QString::number(int(change.kind)); });
    ListenerOwners::retire(screen.get());
    list->append(3);
    list.reset();
    EXPECT_EQ(told, QStringList({ QString::number(int(Kind::Gone)) }));
}

TEST(ObservableList, ReadsAsTheListItStandsFor)
{
    const ObservableList<QString> words { "the", "a" };
    // Passed where a QStringList is taken, without a copy.
    const QStringList &asList = words;
    // Equal addresses prove that the reference is bound to the list's own items; a conversion by
    // value would bind it to a temporary.
    EXPECT_EQ(&asList, &words.items());
    QStringList iterated;
    for (const QString &w : words)
        iterated << w;
    EXPECT_EQ(iterated, QStringList({ "the", "a" }));
    EXPECT_EQ(words.size(), 2);
    EXPECT_EQ(words.at(1), "a");
    EXPECT_TRUE(words == QStringList({ "the", "a" }));
    EXPECT_EQ(words.itemAt(0), QVariant(QStringLiteral("the")));
}

TEST(ObservableValue, TellsOnlyRealChangesWithTheNewValue)
{
    ObservableValue<bool> flag = false;
    QObject owner;
    QList<bool> told;
    flag.observe(&owner, [&](bool v) { told << v; });
    // Already false, so nothing is told. Of the four assignments only the second and the last
    // change the value, which gives { true, false }.
    flag = false;
    flag = true;
    flag = true;
    flag = false;
    EXPECT_EQ(told, QList<bool>({ true, false }));
    EXPECT_FALSE(flag);
}

TEST(ObservableValue, ACopyTakesTheValueButNotTheObservers)
{
    ObservableValue<int> value = 3;
    QObject owner;
    int calls = 0;
    value.observe(&owner, [&](int) { ++calls; });
    ObservableValue<int> copy = value;
    copy = 4;
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(int(copy), 4);
    // Assigning takes over the 4 but leaves value its own observer, which is called once.
    value = copy;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value.value(), 4);
}

} // namespace
