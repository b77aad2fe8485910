#include "com/model/Class/OptionDataClass.h"

#include <mutex>
#include <new>

namespace {

// glibc's malloc merges every small block freed since into its bins before
// it serves a request of 1 KB or more, and this class is larger than that:
// each answer paid for the blocks its rows and the screens left free, about
// a sixth of a page of a long chat pull. The few blocks in use at a time are
// kept and handed out again. Nothing is freed at exit: the kept blocks stay
// reachable, and a payload freed after static destruction still finds this.
struct KeptBlocks
{
    static constexpr int kMost = 8;
    std::mutex lock;
    void *blocks[kMost] = {};
    int count = 0;
};

KeptBlocks &kept()
{
    static KeptBlocks *const blocks = new KeptBlocks;
    return *blocks;
}

} // namespace

void *OptionDataClass::operator new(std::size_t size)
{
    if (size == sizeof(OptionDataClass)) {
        KeptBlocks &k = kept();
        const std::lock_guard guard(k.lock);
        if (k.count > 0)
            return k.blocks[--k.count];
    }
    return ::operator new(size);
}

void OptionDataClass::operator delete(void *block, std::size_t size) noexcept
{
    if (block && size == sizeof(OptionDataClass)) {
        KeptBlocks &k = kept();
        const std::lock_guard guard(k.lock);
        if (k.count < KeptBlocks::kMost) {
            k.blocks[k.count++] = block;
            return;
        }
    }
    ::operator delete(block);
}
