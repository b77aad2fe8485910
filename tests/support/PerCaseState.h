#pragma once

#include <gtest/gtest.h>

// Puts back, after every case, what a case may change of the state the whole
// process shares, so a case run after others sees the process as it would
// alone: the names registered with UiRegistry, the values of AppModel,
// the icon catalogues (made anew for the density class of the next case, as
// a run of the app makes them once for its own), the one search bar and the
// database connections.
class PerCaseState : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo &) override;
    void OnTestEnd(const ::testing::TestInfo &) override;
};
