/*
 * Checks the registry that turns a name into a screen, pop-up or widget: a registered factory
 * builds it, and a name without one gives a placeholder that shows the name and keeps the data.
 * The registrations are reached through static calls and belong to no stage, so a test that
 * expects a placeholder needs its name to be unregistered when it starts. The last test covers
 * taking a copy of the registrations and putting it back.
 */
#include "ui/UiRegistry.h"

#include "ui/PopupManager.h"
#include "ui/ScreenStack.h"
#include "ui/Stage.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Takes the first label found anywhere below the widget. Without one the text is empty, so a
// missing label fails the comparison and does not crash.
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
    // The cast gives null for any other type, so this proves that the unregistered name led to a
    // placeholder.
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
    // The first push builds one NoteView; the second covers it, and this pop has the factory build
    // another, making two. The 7 is handed on to the new object.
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

    // Registered after the placeholder was made: it applies to what is created from now on, and
    // the pop-up already open stays as it is.
    UiRegistry::registerPopup("ShareNotePopup", [](const QVariant &data) {
        auto *p = new Popup("ShareNotePopup");
        // The data is kept as a dynamic property, so the test can see that the factory received
        // it.
        p->setProperty("opened with", data);
        return p;
    });
    QPointer<Popup> real = UiRegistry::createPopup("ShareNotePopup", QVariant("N2"));
    EXPECT_EQ(qobject_cast<PlaceholderPopup *>(real.data()), nullptr);
    EXPECT_EQ(real->property("opened with"), QVariant("N2"));
    // Never opened and given no parent, so the test has to delete it.
    delete real;
}

TEST(UiRegistry, AWidgetNotBuiltYetKeepsItsDataAndARegisteredOneIsBuilt)
{
    // The widget comes without a parent, so the caller owns it until it is placed somewhere.
    std::unique_ptr<QWidget> widget(UiRegistry::createWidget("AddTodoList", QVariant("T1")));
    auto *placeholder = qobject_cast<PlaceholderWidget *>(widget.get());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->objectName(), "AddTodoList");
    EXPECT_EQ(placeholder->data(), QVariant("T1"));
    EXPECT_EQ(placeholder->parentWidget(), nullptr) << "the caller places it";
    EXPECT_EQ(shownText(placeholder), "AddTodoList");
    EXPECT_FALSE(UiRegistry::hasWidget("AddTodoList"));

    UiRegistry::registerWidget("AddTodoList", [](const QVariant &data) {
        auto *w = new QWidget;
        w->setProperty("made with", data);
        return w;
    });
    EXPECT_TRUE(UiRegistry::hasWidget("AddTodoList"));
    std::unique_ptr<QWidget> real(UiRegistry::createWidget("AddTodoList", QVariant("T2")));
    EXPECT_EQ(qobject_cast<PlaceholderWidget *>(real.get()), nullptr);
    EXPECT_EQ(real->property("made with"), QVariant("T2"));
}

TEST(UiRegistry, PuttingBackTheRegistrationsForgetsWhatWasRegisteredSince)
{
    UiRegistry::registerPopup("SyncPopup", [](const QVariant &) { return new Popup("kept"); });
    // The copy must be taken while NoteView and AddTodoList are still unregistered, as both are
    // expected to be gone after restoring. SyncPopup is in it already and is then overwritten, so
    // the built name shows which factory came back: "kept" or "later".
    const UiRegistry::Registrations before = UiRegistry::registrations();
    UiRegistry::registerScreen("NoteView", [] { return new NamedScreen; });
    UiRegistry::registerPopup("SyncPopup", [](const QVariant &) { return new Popup("later"); });
    UiRegistry::registerWidget("AddTodoList", [](const QVariant &) { return new QWidget; });

    UiRegistry::restore(before);
    EXPECT_FALSE(UiRegistry::hasScreen("NoteView"));
    EXPECT_FALSE(UiRegistry::hasWidget("AddTodoList"));
    ASSERT_TRUE(UiRegistry::hasPopup("SyncPopup"));
    std::unique_ptr<Popup> popup(UiRegistry::createPopup("SyncPopup"));
    EXPECT_EQ(popup->popupName(), "kept");
}

} // namespace
