#include "ui/ScreenStack.h"

ScreenStack::ScreenStack(QWidget *parent)
    : QWidget(parent)
{
}

ScreenStack::~ScreenStack()
{
    // Screens hear that they are left even when the whole stage goes.
    if (Screen *top = activeScreen())
        top->deactivate();
}

void ScreenStack::pushScreen(ScreenFactory factory, const QVariant &data)
{
    Q_ASSERT(factory);
    leaveTop(false);
    m_entries.push_back({ std::move(factory), data, nullptr });
    enterTop();
}

void ScreenStack::popScreen()
{
    if (m_entries.empty())
        return;
    leaveTop(true);
    m_entries.pop_back();
    enterTop();
}

void ScreenStack::popToFirstScreen()
{
    if (m_entries.size() <= 1)
        return;
    leaveTop(true);
    while (m_entries.size() > 1) {
        discard(m_entries.back().screen);
        m_entries.pop_back();
    }
    enterTop();
}

Screen *ScreenStack::activeScreen() const
{
    if (m_entries.empty())
        return nullptr;
    Screen *top = m_entries.back().screen;
    return top && top->isActive() ? top : nullptr;
}

QString ScreenStack::activeScreenName() const
{
    const Screen *top = activeScreen();
    return top ? top->screenName() : QString();
}

void ScreenStack::resizeEvent(QResizeEvent *)
{
    for (const Entry &e : m_entries) {
        if (e.screen)
            e.screen->setGeometry(rect());
    }
}

void ScreenStack::leaveTop(bool popping)
{
    if (m_entries.empty())
        return;
    Entry &top = m_entries.back();
    Screen *screen = top.screen;
    if (!screen)
        return;
    top.data = screen->data();
    screen->deactivate();
    if (popping || screen->destructionPolicy() == Screen::DestructionPolicy::Auto) {
        discard(screen);
        top.screen = nullptr;
    } else {
        screen->hide();
    }
}

void ScreenStack::enterTop()
{
    if (m_entries.empty()) {
        Q_EMIT activeScreenChanged(nullptr);
        return;
    }
    Entry &top = m_entries.back();
    if (!top.screen) {
        Screen *screen = top.factory();
        Q_ASSERT(screen);
        screen->setParent(this);
        screen->setData(top.data);
        top.screen = screen;
    }
    Screen *screen = top.screen;
    screen->setGeometry(rect());
    screen->show();
    screen->raise();
    screen->activate();
    Q_EMIT activeScreenChanged(screen);
}

// Later, not now: the screen may be the one whose handler asked for the change.
void ScreenStack::discard(Screen *screen)
{
    if (!screen)
        return;
    screen->hide();
    screen->deleteLater();
}
