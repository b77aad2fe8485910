#include "com/model/DataModel/AfterWrites.h"

#include <utility>

std::function<void()> AfterWrites::begin()
{
    ++m_state->out;
    return [state = m_state, settled = std::make_shared<bool>(false)] {
        if (*settled)
            return;
        *settled = true;
        if (--state->out > 0)
            return;
        // A step may give further steps or begin a write: run those given so
        // far, then whatever they left while nothing is out.
        while (state->out == 0 && !state->steps.empty()) {
            std::function<void()> step = std::move(state->steps.front());
            state->steps.erase(state->steps.begin());
            step();
        }
    };
}

void AfterWrites::then(std::function<void()> step)
{
    if (!step)
        return;
    if (m_state->out == 0 && m_state->steps.empty()) {
        step();
        return;
    }
    m_state->steps.push_back(std::move(step));
}

bool AfterWrites::isIdle() const
{
    return m_state->out == 0;
}
