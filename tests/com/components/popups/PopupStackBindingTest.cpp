/*
 * Checks that AppModel's popupArray mirrors the pop-ups open on a stage once
 * PopupStackBinding::bind() has joined the two. The fixture binds before the first screen or
 * pop-up exists; tests then open, close or delete pop-ups, or remove their screen, and compare the
 * names left, bottom first. However a pop-up ends, its own entry has to go, wherever it stands in
 * the list.
 */
#include "com/components/popups/PopupStackBinding.h"

#include "com/components/popups/ErrorPopup.h"
#include "com/model/AppModel.h"
#include "ui/Popup.h"
#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PopupStackBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        model.clearPopups();
        PopupStackBinding::bind(stage);
        stage.screens()->pushScreen([] { return new Screen("Homescreen"); });
        stage.show();
    }
    void TearDown() override { model.clearPopups(); }

    Popup *open(const QString &name, bool closesOnOutsideTap = false)
    {
        auto *p = new Popup(name);
        p->setFixedSize(100, 50);
        p->setClosesOnOutsideTap(closesOnOutsideTap);
        p->open(stage.screens()->activeScreen());
        return p;
    }

    // Skips null entries, so a test that must rule those out checks popupArray.size() as well.
    QStringList names() const
    {
        QStringList list;
        for (const auto &p : model.popupArray) {
            if (p)
                list << p->objectName();
        }
        return list;
    }

    AppModel &model = AppModel::getInstance();
    Stage stage { DeviceProfile::byName("phone-low") };
};

TEST_F(PopupStackBindingTest, OpeningPushesAndClosingTakesTheOwnEntryOff)
{
    Popup *a = open("SyncPopup");
    open("RatingPopup");
    Popup *c = open("ErrorPopup");
    EXPECT_EQ(names(), QStringList({ "SyncPopup", "RatingPopup", "ErrorPopup" }));
    EXPECT_EQ(model.topPopupName(), "ErrorPopup");
    EXPECT_EQ(model.bottomPopupName(), "SyncPopup");

    // The bottom entry goes first, which shows that closing removes the pop-up's own entry and
    // does not just pop the last.
    a->close();
    EXPECT_EQ(names(), QStringList({ "RatingPopup", "ErrorPopup" }));
    c->close();
    EXPECT_EQ(model.topPopupName(), "RatingPopup");
}

TEST_F(PopupStackBindingTest, APopupKeptOffTheStackNeverGoesOnIt)
{
    open("Lower");
    auto *off = new Popup("SelectNotePopup");
    off->setFixedSize(100, 50);
    // Must come before open(), since opening is what adds the entry.
    PopupStackBinding::keepOffStack(off);
    off->open(stage.screens()->activeScreen());
    open("Upper");
    EXPECT_EQ(names(), QStringList({ "Lower", "Upper" }));
    off->close();
    EXPECT_EQ(names(), QStringList({ "Lower", "Upper" }));
}

TEST_F(PopupStackBindingTest, AnOutsideTapClosesOnlyTheTopOneWhereItAllows)
{
    open("Lower", true);
    open("Upper", true);
    stage.popups()->outsideTap();
    EXPECT_EQ(names(), QStringList({ "Lower" }));
}

TEST_F(PopupStackBindingTest, PopupsThatGoWithTheirScreenOrAreDeletedLeaveTheStack)
{
    // Deleted without a close(), so the entry has to go with the object.
    delete open("Deleted");
    EXPECT_TRUE(names().isEmpty());

    open("OwnedByHome");
    stage.screens()->popScreen();
    // A screen's pop-ups may go later than popScreen() returns, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.hasPopups(); }, 2000));
}

// The dialog is a pop-up of a derived class, as every real one is.
TEST_F(PopupStackBindingTest, AnOpenDialogThatIsDeletedLeavesNoEntryBehind)
{
    auto *upper = new ErrorPopup;
    upper->open(stage.screens()->activeScreen());
    QPointer<ErrorPopup> lower = new ErrorPopup;
    lower->open(stage.screens()->activeScreen());
    ASSERT_EQ(model.popupArray.size(), 2);

    delete upper;
    EXPECT_EQ(model.popupArray.size(), 1) << "no entry, not even a null one, is kept";
    lower->deleteLater();
    // deleteLater() takes effect when the event loop runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return lower.isNull(); }, 2000));
    EXPECT_TRUE(model.popupArray.isEmpty());
}

} // namespace
