#include "thread/WarmHeap.h"

#include "thread/ThreadPlacement.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

// Written and freed one after the other, so the first chunk is back in the
// heap long before the last is written. Freed chunks lie side by side and
// join again into one.
constexpr std::size_t kChunk = std::size_t(1) << 20;

} // namespace

std::jthread WarmHeap::grow(std::size_t bytes)
{
    if (bytes == 0)
        return {};
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    // A block the heap maps on its own, once freed, raises the heap's mmap
    // threshold to its size and the trim threshold to twice that, as any
    // large free does (mallopt(3)). Below them the heap serves allocations
    // itself and keeps its freed top, so the written pages stay. Set outright,
    // the thresholds would no longer slide up for a larger block later, a
    // decoded picture mapped and faulted afresh each time.
    // (Through a volatile pointer: the compiler may drop a bare pair.)
    void *volatile mapped = std::malloc(bytes + page);
    std::free(mapped);
    // Taken here, from this thread's heap; written and freed on the helper.
    std::vector<char *> chunks;
    for (std::size_t left = bytes; left > 0;) {
        const std::size_t size = std::min(left, kChunk);
        auto *chunk = static_cast<char *>(std::malloc(size));
        if (!chunk)
            break;
        chunks.push_back(chunk);
        left -= size;
    }
    if (chunks.empty())
        return {};
    return ThreadPlacement::startOffCallersCpu([chunks = std::move(chunks), bytes, page] {
        std::size_t left = bytes;
        for (char *chunk : chunks) {
            const std::size_t size = std::min(left, kChunk);
            for (std::size_t at = 0; at < size; at += page)
                static_cast<volatile char *>(chunk)[at] = 0;
            std::free(chunk);
            left -= size;
        }
    });
}
