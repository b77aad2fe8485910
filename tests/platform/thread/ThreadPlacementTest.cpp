#include "thread/ThreadPlacement.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <latch>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// The first two CPUs this process may run on; fewer when it has fewer.
std::vector<int> twoCpus()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed))
            cpus.push_back(cpu);
    }
    return cpus;
}

bool runOnly(const std::vector<int> &cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus)
        CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

std::vector<int> ownCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    }
    return cpus;
}

enum class Left { TheOneItRunsOn, AnotherOfItsOwn, OneItMayNotUse, Unknown };

struct PlacementCase
{
    const char *name;
    bool mayUseBoth; // else the first alone
    Left left;
    bool changed;
};

class ThreadPlacementKeepOff : public testing::TestWithParam<PlacementCase>
{
};

// Each case on a thread of its own, which first sets the CPUs it may use
// and runs on the first of them.
TEST_P(ThreadPlacementKeepOff, LeavesTheCpuOnlyForAnotherItMayUse)
{
    const PlacementCase &c = GetParam();
    const std::vector<int> cpus = twoCpus();
    if (cpus.size() < 2)
        GTEST_SKIP() << "needs two CPUs";

    std::thread([&] {
        ASSERT_TRUE(runOnly({ cpus[0] }));
        ASSERT_EQ(ThreadPlacement::currentCpu(), cpus[0]);
        if (c.mayUseBoth) {
            ASSERT_TRUE(runOnly(cpus));
        }
        const std::vector<int> before = ownCpus();
        const int runsOn = ThreadPlacement::currentCpu();
        int cpu = -1;
        switch (c.left) {
        case Left::TheOneItRunsOn:
            cpu = runsOn;
            break;
        case Left::AnotherOfItsOwn:
            cpu = runsOn == cpus[0] ? cpus[1] : cpus[0];
            break;
        case Left::OneItMayNotUse:
            cpu = cpus[1];
            break;
        case Left::Unknown:
            break;
        }

        EXPECT_EQ(ThreadPlacement::keepOff(pthread_self(), cpu), c.changed);
        std::vector<int> expected = before;
        if (c.changed)
            std::erase(expected, cpu);
        EXPECT_EQ(ownCpus(), expected);
        if (c.changed) {
            EXPECT_NE(ThreadPlacement::currentCpu(), cpu) << "still on the CPU it left";
        }
    }).join();
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadPlacementKeepOff,
    testing::Values(PlacementCase { "TheOneItRunsOn", true, Left::TheOneItRunsOn, true },
        PlacementCase { "AnotherOfItsOwn", true, Left::AnotherOfItsOwn, true },
        PlacementCase { "TheOnlyOneItHas", false, Left::TheOneItRunsOn, false },
        PlacementCase { "OneItMayNotUse", false, Left::OneItMayNotUse, false },
        PlacementCase { "Unknown", true, Left::Unknown, false }),
    [](const testing::TestParamInfo<PlacementCase> &row) { return std::string(row.param.name); });

std::vector<int> cpusOf(pthread_t thread)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(thread, sizeof set, &set);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    }
    return cpus;
}

// The thread is placed by its starter: off the starter's CPU when the call
// returns, before it has run a line of its own (it waits for the starter
// here), and as its starter was when the starter has no other CPU.
TEST(ThreadPlacement, ANewThreadIsOffTheStartersCpuBeforeItRuns)
{
    const std::vector<int> cpus = twoCpus();
    if (cpus.size() < 2)
        GTEST_SKIP() << "needs two CPUs";
    for (const bool mayUseBoth : { true, false }) {
        SCOPED_TRACE(mayUseBoth ? "two CPUs" : "one CPU");
        std::thread([&] {
            ASSERT_TRUE(runOnly({ cpus[0] }));
            if (mayUseBoth) {
                ASSERT_TRUE(runOnly(cpus));
            }
            const std::vector<int> starters = ownCpus();
            std::latch checked(1);
            std::vector<int> seenInside;
            std::jthread helper = ThreadPlacement::startOffCallersCpu([&] {
                checked.wait();
                seenInside = ownCpus();
            });
            const std::vector<int> placed = cpusOf(helper.native_handle());
            checked.count_down();
            helper.join();

            std::vector<int> expected = starters;
            if (mayUseBoth) {
                // One of the two, the one the starter was not on.
                ASSERT_EQ(placed.size(), 1u);
                EXPECT_TRUE(std::ranges::count(starters, placed[0]));
                expected = placed;
            }
            EXPECT_EQ(placed, expected);
            EXPECT_EQ(seenInside, expected);
        }).join();
    }
}

} // namespace
