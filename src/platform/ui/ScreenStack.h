#pragma once

#include "ui/Screen.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

// The stack of screens of the stage; only the top one is shown and active.
// Leaving a screen deactivates it before the next one is activated.
//
// A change asked for while the stack is changing (a screen that pushes
// another or pops itself as it is activated, a listener of
// activeScreenChanged that pushes) runs once the change under way is done,
// so that screens hear activation and deactivation in pairs and in order.
// activeScreenChanged comes once the stack has settled, naming the screen
// that is active then, and activeScreenName() agrees with it.
class ScreenStack : public QWidget
{
    Q_OBJECT
public:
    using ScreenFactory = std::function<Screen *()>;

    explicit ScreenStack(QWidget *parent = nullptr);
    ~ScreenStack() override;

    // The factory builds the screen now and again whenever a destroyed one
    // becomes active again.
    void pushScreen(ScreenFactory factory, const QVariant &data = {});
    template <typename S> void pushScreen(const QVariant &data = {})
    {
        pushScreen([] { return new S; }, data);
    }
    // Popping the only screen leaves the stack empty.
    void popScreen();
    void popToFirstScreen();

    Screen *activeScreen() const;
    // "" when the stack is empty.
    QString activeScreenName() const;
    int length() const { return int(m_entries.size()); }

Q_SIGNALS:
    void activeScreenChanged(Screen *screen);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry
    {
        ScreenFactory factory;
        QVariant data;
        QPointer<Screen> screen;
    };
    enum class Change { Push, Pop, PopToFirst };
    struct Request
    {
        Change change;
        ScreenFactory factory;
        QVariant data;
    };

    void request(Request request);
    // Whether the stack changed.
    bool apply(Request &request);
    void leaveTop(bool popping);
    void enterTop();
    void discard(Screen *screen);

    std::vector<Entry> m_entries;
    std::deque<Request> m_requests;
    bool m_changing = false;
};
