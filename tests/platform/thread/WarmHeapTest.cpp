#include "thread/WarmHeap.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TOVRA_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRA_OWN_ALLOCATOR 1
#endif
#endif

namespace {

constexpr std::size_t kWarmed = std::size_t(4) << 20;
// As large as the smallest phone's backing store.
constexpr std::size_t kBlock = 480 * 800 * 4;

struct Pages
{
    std::size_t resident = 0;
    std::size_t all = 0;
};

// The pages under [data, data + size), and how many of them are mapped in.
Pages pagesUnder(const void *data, std::size_t size)
{
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = std::uintptr_t(data) / page * page;
    const std::uintptr_t end = (std::uintptr_t(data) + size + page - 1) / page * page;
    std::vector<unsigned char> in((end - first) / page);
    Pages pages { 0, in.size() };
    if (::mincore(reinterpret_cast<void *>(first), end - first, in.data()) != 0)
        return pages;
    for (unsigned char flag : in)
        pages.resident += flag & 1;
    return pages;
}

} // namespace

// Each test runs in a process of its own: the heap's limits changed here
// reach no other test.
TEST(WarmHeapTest, TheCallersNextLargeAllocationFindsItsPagesMappedIn)
{
#ifdef TOVRA_OWN_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator holds freed memory back from reuse";
#endif
    std::jthread helper = WarmHeap::grow(kWarmed);
    ASSERT_TRUE(helper.joinable());
    helper.join();
    // Not written by this thread yet: any page mapped in was written by the
    // helper.
    void *block = std::malloc(kBlock);
    ASSERT_NE(block, nullptr);
    const Pages pages = pagesUnder(block, kBlock);
    EXPECT_EQ(pages.resident, pages.all) << "pages of the block were left to fault on this thread";
    std::free(block);
}

TEST(WarmHeapTest, NothingAskedNothingStarted)
{
    EXPECT_FALSE(WarmHeap::grow(0).joinable());
}
