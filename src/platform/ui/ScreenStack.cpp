#include "ui/ScreenStack.h"

#include "events/EventDispatcher.h"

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
    request({ Change::Push, std::move(factory), data });
}

void ScreenStack::popScreen()
{
    request({ Change::Pop, {}, {} });
}

void ScreenStack::popToFirstScreen()
{
    request({ Change::PopToFirst, {}, {} });
}

void ScreenStack::request(Request request)
{
    m_requests.push_back(std::move(request));
    // A nested call only queues its request; the loop of the outer call, still running below,
    // picks it up.
    if (m_changing)
        return;
    m_changing = true;
    // A listener of the signal may delete the stack. After that no member may be touched,
    // m_changing included.
    const QPointer<ScreenStack> alive(this);
    while (!m_requests.empty()) {
        bool changed = false;
        while (!m_requests.empty()) {
            Request next = std::move(m_requests.front());
            m_requests.pop_front();
            // apply() stands first in the or, so it still runs when an earlier request has already
            // changed the stack.
            changed = apply(next) || changed;
        }
        // Listeners may ask for more; that change is announced after this one.
        if (changed)
            Q_EMIT activeScreenChanged(activeScreen());
        if (!alive)
            return;
    }
    m_changing = false;
}

bool ScreenStack::apply(Request &request)
{
    switch (request.change) {
    case Change::Push:
        leaveTop(false);
        m_entries.push_back({ std::move(request.factory), request.data, nullptr });
        break;
    case Change::Pop:
        if (m_entries.empty())
            return false;
        leaveTop(true);
        m_entries.pop_back();
        break;
    case Change::PopToFirst:
        // With one entry or none nothing is left or entered again, and this request alone causes
        // no signal.
        if (m_entries.size() <= 1)
            return false;
        leaveTop(true);
        // With A, B and C stacked, leaveTop() has already discarded C's screen, so C only loses
        // its entry. B's screen still exists if its policy is Never and is discarded here; A
        // stays.
        while (m_entries.size() > 1) {
            discard(m_entries.back().screen);
            m_entries.pop_back();
        }
        break;
    }
    enterTop();
    return true;
}

Screen *ScreenStack::activeScreen() const
{
    if (m_entries.empty())
        return nullptr;
    Screen *top = m_entries.back().screen;
    // A top screen still being built or given its data is not active yet, so callers get nullptr
    // until activate() has set its flag.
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
    // Saved before deactivate(), so data set in onDeactivated() does not reach a rebuilt screen.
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
    if (m_entries.empty())
        return;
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
    screen->onShowing();
    screen->show();
    screen->raise();
    screen->activate();
}

// Deleted later, not now: the screen may be the one whose handler asked for
// the change. It stops hearing every bus now, though: a left screen must not
// act on events while it waits for its deletion.
void ScreenStack::discard(Screen *screen)
{
    if (!screen)
        return;
    ListenerOwners::retire(screen);
    screen->hide();
    screen->deleteLater();
}
