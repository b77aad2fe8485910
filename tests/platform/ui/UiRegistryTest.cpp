#include "ui/UiRegistry.h"

#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

QString shownText(const QWidget *w)
{
    const QLabel *label = w->findChild<QLabel *>();
    return label ? label->text() : QString();
}

class NamedScreen : public Screen
{
public:
    NamedScreen()
        : Screen(QStringLiteral("NoteView"))
    {
    }
};

TEST(UiRegistry, AScreenNotBuiltYetIsAPlaceholderKeepingItsData)
{
    Stage stage;
    stage.screens()->pushScreen(UiRegistry::screen("CreateNoteView"), QVariant("note N1"));
    Screen *screen = stage.screens()->activeScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(stage.screens()->activeScreenName(), "CreateNoteView");
    EXPECT_NE(qobject_cast<PlaceholderScreen *>(screen), nullptr);
    EXPECT_EQ(screen->data(), QVariant("note N1"));
    EXPECT_EQ(shownText(screen), "CreateNoteView");
}

TEST(UiRegistry, ARegisteredScreenIsBuiltByItsFactoryAgainWhenItReturns)
{
    int built = 0;
    UiRegistry::registerScreen("NoteView", [&] {
        ++built;
        return new NamedScreen;
    });
    EXPECT_TRUE(UiRegistry::hasScreen("NoteView"));
    EXPECT_FALSE(UiRegistry::hasScreen("SearchView"));
    Stage stage;
    stage.screens()->pushScreen(UiRegistry::screen("NoteView"), QVariant(7));
    stage.screens()->pushScreen(UiRegistry::screen("SearchView"));
    stage.screens()->popScreen();
    EXPECT_EQ(built, 2) << "covered, destroyed, rebuilt";
    EXPECT_EQ(stage.screens()->activeScreen()->data(), QVariant(7));
    EXPECT_EQ(qobject_cast<PlaceholderScreen *>(stage.screens()->activeScreen()), nullptr);
}

TEST(UiRegistry, APopupNotBuiltYetKeepsWhatItWasOpenedWith)
{
    Stage stage;
    Popup *popup = UiRegistry::createPopup("ShareNotePopup", QVariant("N1"));
    ASSERT_NE(popup, nullptr);
    popup->open(stage.screens());
    EXPECT_TRUE(popup->isOpen());
    EXPECT_EQ(popup->popupName(), "ShareNotePopup");
    auto *placeholder = qobject_cast<PlaceholderPopup *>(popup);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->data(), QVariant("N1"));
    EXPECT_EQ(shownText(popup), "ShareNotePopup");

    UiRegistry::registerPopup("ShareNotePopup", [](const QVariant &data) {
        auto *p = new Popup("ShareNotePopup");
        p->setProperty("opened with", data);
        return p;
    });
    QPointer<Popup> real = UiRegistry::createPopup("ShareNotePopup", QVariant("N2"));
    EXPECT_EQ(qobject_cast<PlaceholderPopup *>(real.data()), nullptr);
    EXPECT_EQ(real->property("opened with"), QVariant("N2"));
    delete real;
}

} // namespace
