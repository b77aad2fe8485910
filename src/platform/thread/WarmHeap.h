#pragma once

#include <cstddef>
#include <thread>

// The UI thread's first screen allocates a few megabytes it never had: its
// widgets and texts, and the window's backing store at its first paint.
// Each new page of that memory faults the first time it is written, on the
// UI thread, which at start-up is a sixth of its time. Here the calling
// thread's heap is grown by `bytes` at once, and a helper thread kept off
// the caller's CPU writes every page of the new memory and gives it back to
// the heap: the caller's next allocations land on pages already mapped.
// Allocations up to `bytes` are served from the heap from here on, so a
// large one (the backing store) is not mapped afresh, and the heap keeps
// what is freed up to twice that instead of handing it back at once.
namespace WarmHeap {

// The helper, to be joined before the program ends; not joinable when the
// memory could not be had (nothing was changed then but the heap's limits).
std::jthread grow(std::size_t bytes);

} // namespace WarmHeap
