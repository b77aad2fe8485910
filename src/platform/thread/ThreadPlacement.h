#pragma once

#include <utility>

// Where a helper thread runs beside the thread that started it. Some
// kernels place a new thread on its starter's CPU even while other CPUs are
// idle; the two then share that CPU until the balancer moves one of them, a
// tick or more later. A helper begun for the first frame takes half of the
// UI thread's CPU that way (the font list at start-up: ~5 ms).
namespace ThreadPlacement {

// The CPU the calling thread runs on at this moment; -1 when unknown.
int currentCpu();

// Takes `cpu` out of the CPUs the calling thread may run on, for the rest
// of its life, when it has another to go to; it moves at once if it runs
// there. False when it stays as it was: `cpu` is -1, not one of its CPUs,
// or its only one.
bool keepOff(int cpu);

// `work` to hand to a new thread: that thread first keeps off the CPU the
// caller runs on now, then does the work and returns what it returns.
template <typename Work> auto offCallersCpu(Work work)
{
    return [cpu = currentCpu(), work = std::move(work)]() mutable {
        keepOff(cpu);
        return work();
    };
}

} // namespace ThreadPlacement
