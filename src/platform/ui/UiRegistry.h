#pragma once

#include "ui/Popup.h"
#include "ui/Screen.h"

#include <QHash>
#include <QVariant>
#include <functional>

// The one place screens, pop-ups and embedded widgets are found by name ("CreateNoteView",
// "SyncPopup"), so a caller never includes the class it opens. A name that
// nothing has registered yet gets a placeholder of that name, which keeps
// what was handed to it: flows that open a screen or pop-up of work still to
// come run end to end, and tests read the data there.
//
// UI thread only; registering a name again replaces its factory.
class UiRegistry
{
public:
    using ScreenFactory = std::function<Screen *()>;
    // The pop-up gets the data it is opened with.
    using PopupFactory = std::function<Popup *(const QVariant &data)>;
    // A widget one screen embeds in its own layout (an inline editor, a
    // panel); it gets the data it is made with.
    using WidgetFactory = std::function<QWidget *(const QVariant &data)>;

    static void registerScreen(const QString &name, ScreenFactory factory);
    static void registerPopup(const QString &name, PopupFactory factory);
    static bool hasScreen(const QString &name);
    static bool hasPopup(const QString &name);
    static void registerWidget(const QString &name, WidgetFactory factory);
    static bool hasWidget(const QString &name);

    // What the screen stack builds the named screen with (again whenever the
    // screen returns): the registered factory, else a placeholder.
    static ScreenFactory screen(const QString &name);
    // A new pop-up of that name, not yet open; the caller opens it.
    static Popup *createPopup(const QString &name, const QVariant &data = {});
    // A new widget of that name without a parent; the caller places it.
    static QWidget *createWidget(const QString &name, const QVariant &data = {});

    // Every factory registered so far, to be put back later: what registers
    // stand-ins for a while (a test) leaves the registry as it found it.
    struct Registrations
    {
        QHash<QString, ScreenFactory> screens;
        QHash<QString, PopupFactory> popups;
        QHash<QString, WidgetFactory> widgets;
    };
    static Registrations registrations();
    static void restore(Registrations registrations);
};

// A screen not built yet: its name shown, the data it was pushed with kept
// as every screen keeps it (data()).
class PlaceholderScreen : public Screen
{
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString &name, QWidget *parent = nullptr);
};

// A pop-up not built yet: its name, and the data it was opened with kept.
class PlaceholderPopup : public Popup
{
    Q_OBJECT
public:
    PlaceholderPopup(const QString &name, const QVariant &data, QWidget *parent = nullptr);
    QVariant data() const { return m_data; }

private:
    QVariant m_data;
};

// An embedded widget not built yet: its name shown and as its objectName,
// the data it was made with kept.
class PlaceholderWidget : public QWidget
{
    Q_OBJECT
public:
    PlaceholderWidget(const QString &name, const QVariant &data, QWidget *parent = nullptr);
    QVariant data() const { return m_data; }

private:
    QVariant m_data;
};
