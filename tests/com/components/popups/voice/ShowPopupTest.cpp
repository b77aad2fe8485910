/*
 * Checks that asking for a voice response puts up a modal SelectNotePopup centred on the stage,
 * with the texts passed on as its data, and that the same request without a stage is recorded but
 * leaves no widget. The fixture supplies a stage with a home screen on it. The tests share
 * ShowPopup's call log, so it is cleared before and after, or one test's calls would count in the
 * next.
 */
#include "com/components/popups/voice/ShowPopup.h"

#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"
#include "ui/UiRegistry.h"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

class ShowPopupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ShowPopup::clearCalls();
        stage.show();
        stage.screens()->pushScreen(UiRegistry::screen("Homescreen"));
        QApplication::processEvents();
    }

    void TearDown() override
    {
        for (Popup *open : stage.popups()->popups())
            open->close();
        ShowPopup::clearCalls();
    }

    // Gives null when no popup is open or the top one is of another type, so callers assert on the
    // result first.
    PlaceholderPopup *top() const
    {
        return qobject_cast<PlaceholderPopup *>(stage.popups()->topPopup());
    }

    Stage stage { DeviceProfile::byName("phone-low") };
};

TEST_F(ShowPopupTest, OpensTheResultPopupModalOverTheParentsParent)
{
    QWidget *screen = stage.screens()->activeScreen();
    ASSERT_NE(screen, nullptr);
    // The voice controller sits in a header inside the screen.
    auto *header = new QWidget(screen);
    auto *controller = new QWidget(header);
    auto *loose = new QWidget;
    // A widget without a parent has no owner in Qt, so this holder deletes it when the test ends.
    const std::unique_ptr<QWidget> looseOwner(loose);

    const struct
    {
        const char *name;
        QWidget *parent;
        QWidget *owner;
    } cases[] {
        { "in a header", controller, header },
        { "without a parent of its own", loose, nullptr },
        { "without a host", nullptr, nullptr },
    };
    for (const auto &c : cases) {
        ShowPopup::ShowResponsePopup(
            c.parent, "Alert", "Voice Command", "Reminder saved for 5/6/2026 at 5:00 PM", false);
        PlaceholderPopup *popup = top();
        ASSERT_NE(popup, nullptr) << c.name;
        EXPECT_EQ(popup->popupName(), "SelectNotePopup") << c.name;
        EXPECT_TRUE(popup->isModal()) << c.name;
        // The owner is the parent's parent: the header for the controller, and null both for a
        // widget without a parent and for no widget.
        EXPECT_EQ(popup->owner(), c.owner) << c.name;
        EXPECT_EQ(popup->stage(), &stage) << c.name;
        const QVariantMap data = popup->data().toMap();
        EXPECT_EQ(data.value("response").toString(), "Reminder saved for 5/6/2026 at 5:00 PM")
            << c.name;
        EXPECT_EQ(data.value("kind").toString(), "Alert") << c.name;
        EXPECT_EQ(data.value("title").toString(), "Voice Command") << c.name;
        // The false passed in shows up in the data alone; the popup was modal all the same.
        EXPECT_EQ(data.value("modal").toBool(), false) << c.name;
        const QPoint middle = stage.rect().center();
        EXPECT_LE((popup->geometry().center() - middle).manhattanLength(), 2) << c.name;
        popup->close();
    }
    ASSERT_EQ(ShowPopup::calls().size(), 3);
    EXPECT_EQ(ShowPopup::calls().first().response, "Reminder saved for 5/6/2026 at 5:00 PM");
    EXPECT_EQ(ShowPopup::calls().first().kind, "Alert");
    EXPECT_FALSE(ShowPopup::calls().first().modal);
}

TEST(ShowPopupWithoutStage, NothingIsLeftBehind)
{
    ShowPopup::clearCalls();
    ASSERT_EQ(Stage::current(), nullptr);
    // Counted before the call, so a popup that was built and then left over would show as a
    // surplus.
    const qsizetype before = QApplication::allWidgets().size();
    ShowPopup::ShowResponsePopup(nullptr, "Alert", "", "To-do list saved", true);
    EXPECT_EQ(ShowPopup::calls().size(), 1);
    EXPECT_EQ(QApplication::allWidgets().size(), before);
    ShowPopup::clearCalls();
}

} // namespace
