#pragma once

#include <functional>
#include <memory>
#include <vector>

// Steps that must come after writes still out on the asynchronous
// connection, such as an update that only changes rows those writes create.
// A step runs at once while no write is out, else once every write out has
// settled, in the order the steps were given.
//
// Copies share their state, and so does each settle function: a write that
// settles after its owner is gone still runs the steps kept for it.
class AfterWrites
{
public:
    // A write begins. Call the function once it has settled, whether its rows
    // are in or its failure was reported; further calls do nothing.
    std::function<void()> begin();
    void then(std::function<void()> step);
    bool isIdle() const;

private:
    struct State
    {
        int out = 0;
        std::vector<std::function<void()>> steps;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
