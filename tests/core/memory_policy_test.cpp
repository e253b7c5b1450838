// The process's large-block policy: an image-sized block freed once still comes straight from the
// system the next time, instead of from a heap that keeps it after it is freed again.
#include "platform/memory_policy.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

TEST(MemoryPolicy, ImageSizedBlocksAreServedByTheSystemEvenAfterFrees) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "glibc's own allocator only";
#else
    veltrane::returnLargeBlocksToTheSystem();
    constexpr size_t kImage = size_t(4) << 20; // a 1024² RGBA example
    // With glibc's moving threshold, this first free would make later 4 MB blocks heap blocks.
    void* first = std::malloc(kImage);
    std::memset(first, 1, kImage);
    std::free(first);
    const size_t mappedBefore = mallinfo2().hblkhd;
    void* second = std::malloc(kImage);
    std::memset(second, 2, kImage);
    EXPECT_GE(mallinfo2().hblkhd, mappedBefore + kImage); // its own mapping, unmapped on free
    std::free(second);
    EXPECT_LT(mallinfo2().hblkhd, mappedBefore + kImage);
#endif
}

} // namespace
