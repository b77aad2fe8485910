#pragma once

#include <thread>
#include <utility>

// Where a helper thread runs beside the thread that started it. Some
// kernels place a new thread on its starter's CPU even while other CPUs are
// idle; the two then share that CPU until the balancer moves one of them, a
// tick or more later. A helper begun for the first frame takes half of the
// UI thread's CPU that way (the font list at start-up: ~5 ms). Queued
// behind a starter that keeps its CPU busy, the new thread does not even
// begin until the starter waits: up to ~2 ms at start-up.
namespace ThreadPlacement {

// The CPU the calling thread runs on at this moment; -1 when unknown.
int currentCpu();

// Takes `cpu` out of the CPUs `thread` may run on, for the rest of its
// life, when it has another to go to; it moves at once if it runs or waits
// for its turn there. False when it stays as it was: `cpu` is -1, not one of
// its CPUs, or its only one.
bool keepOff(std::thread::native_handle_type thread, int cpu);

// A new thread running `work`, already kept off the CPU the caller runs on
// when this returns: it never waits behind the caller for its first turn.
template <typename Work> std::jthread startOffCallersCpu(Work work)
{
    const int cpu = currentCpu();
    std::jthread thread(std::move(work));
    keepOff(thread.native_handle(), cpu);
    return thread;
}

} // namespace ThreadPlacement
