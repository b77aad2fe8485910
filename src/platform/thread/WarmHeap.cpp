#include "thread/WarmHeap.h"

#include "thread/ThreadPlacement.h"

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

// Written and freed one after the other, so the first piece is back in the
// heap long before the last is written. Freed pieces lie side by side and
// join again into one.
constexpr std::size_t kPiece = std::size_t(1) << 20;

} // namespace

std::jthread WarmHeap::grow(std::size_t bytes)
{
    if (bytes == 0)
        return {};
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    // Above these the heap would map a large block of its own and unmap
    // it on free, or hand the freed top back: either loses the written pages.
    mallopt(M_MMAP_THRESHOLD, int(bytes + page));
    mallopt(M_TRIM_THRESHOLD, int(2 * bytes));
    // Taken here, from this thread's heap; written and freed on the helper.
    std::vector<char *> pieces;
    for (std::size_t left = bytes; left > 0;) {
        const std::size_t size = std::min(left, kPiece);
        auto *piece = static_cast<char *>(std::malloc(size));
        if (!piece)
            break;
        pieces.push_back(piece);
        left -= size;
    }
    if (pieces.empty())
        return {};
    return ThreadPlacement::startOffCallersCpu([pieces = std::move(pieces), bytes, page] {
        std::size_t left = bytes;
        for (char *piece : pieces) {
            const std::size_t size = std::min(left, kPiece);
            for (std::size_t at = 0; at < size; at += page)
                static_cast<volatile char *>(piece)[at] = 0;
            std::free(piece);
            left -= size;
        }
    });
}
