#pragma once

// The most heap a stretch of work held at once, every thread counted: the
// process's malloc family is replaced by glibc's own allocator plus a count
// of the bytes each block holds (malloc_usable_size). Include in exactly one
// file of a benchmark executable.
//
//     const qint64 before = AllocationPeak::start();
//     work();
//     const qint64 peak = AllocationPeak::peakSince(before); // bytes above `before`

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <malloc.h>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void __libc_free(void *block);
void *__libc_memalign(size_t alignment, size_t size);
}

namespace AllocationPeak {

namespace detail {

inline std::atomic<std::int64_t> live { 0 };
inline std::atomic<std::int64_t> peak { 0 };

inline void *counted(void *block)
{
    if (!block)
        return block;
    const auto size = std::int64_t(malloc_usable_size(block));
    const std::int64_t now = live.fetch_add(size, std::memory_order_relaxed) + size;
    std::int64_t high = peak.load(std::memory_order_relaxed);
    while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) { }
    return block;
}

inline void released(void *block)
{
    if (block)
        live.fetch_sub(std::int64_t(malloc_usable_size(block)), std::memory_order_relaxed);
}

} // namespace detail

// The bytes held now; the peak starts again from here.
inline std::int64_t start()
{
    const std::int64_t now = detail::live.load();
    detail::peak.store(now);
    return now;
}

// The highest count since start(), above what start() returned.
inline std::int64_t peakSince(std::int64_t before)
{
    return detail::peak.load() - before;
}

} // namespace AllocationPeak

extern "C" {

void *malloc(size_t size)
{
    return AllocationPeak::detail::counted(__libc_malloc(size));
}

void *calloc(size_t count, size_t size)
{
    return AllocationPeak::detail::counted(__libc_calloc(count, size));
}

void *realloc(void *block, size_t size)
{
    const std::int64_t before = block ? std::int64_t(malloc_usable_size(block)) : 0;
    void *moved = __libc_realloc(block, size);
    // A failed realloc leaves the block as it was, still counted.
    if (!moved && size != 0)
        return nullptr;
    AllocationPeak::detail::live.fetch_sub(before, std::memory_order_relaxed);
    return AllocationPeak::detail::counted(moved);
}

void free(void *block)
{
    AllocationPeak::detail::released(block);
    __libc_free(block);
}

void *memalign(size_t alignment, size_t size)
{
    return AllocationPeak::detail::counted(__libc_memalign(alignment, size));
}

void *aligned_alloc(size_t alignment, size_t size)
{
    return AllocationPeak::detail::counted(__libc_memalign(alignment, size));
}

int posix_memalign(void **out, size_t alignment, size_t size)
{
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void *block = AllocationPeak::detail::counted(__libc_memalign(alignment, size));
    if (!block)
        return ENOMEM;
    *out = block;
    return 0;
}

void *valloc(size_t size)
{
    return AllocationPeak::detail::counted(__libc_memalign(4096, size));
}

} // extern "C"
