#include "src/util/slab_allocator.h"

#include <stdint.h>
#include <string.h>
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo {
namespace {

typedef slab_allocator_t<4096, 8> slab4k_t;

TEST(SlabAllocator, RoundsUpAndBumpsWithinOneSlab)
{
    slab4k_t a;
    EXPECT_EQ(0u, a.nblocks());
    char *p = static_cast<char *>(a.alloc(1));
    char *q = static_cast<char *>(a.alloc(13));
    char *r = static_cast<char *>(a.alloc(8));
    char *s = static_cast<char *>(a.alloc(0));
    char *t = static_cast<char *>(a.alloc(1));
    EXPECT_EQ(1u, a.nblocks());
    EXPECT_EQ(p + 8, q);
    EXPECT_EQ(q + 16, r);
    EXPECT_EQ(r + 8, s);
    EXPECT_EQ(s, t);
    for (char *x : {p, q, r, s}) {
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(x) % 8);
    }
}

TEST(SlabAllocator, SmallRequestThatDoesNotFitOpensASlab)
{
    slab4k_t a;
    char *p = static_cast<char *>(a.alloc(4000));  // its own block: above 1024
    char *q = static_cast<char *>(a.alloc(1024));  // first slab
    char *r = static_cast<char *>(a.alloc(1024));
    char *s = static_cast<char *>(a.alloc(1024));
    char *t = static_cast<char *>(a.alloc(1000));  // 1000 of 1024 left: fits
    EXPECT_EQ(2u, a.nblocks());
    EXPECT_EQ(q + 1024, r);
    EXPECT_EQ(r + 1024, s);
    EXPECT_EQ(s + 1024, t);
    char *u = static_cast<char *>(a.alloc(32));    // 24 left: a new slab
    EXPECT_EQ(3u, a.nblocks());
    char *v = static_cast<char *>(a.alloc(8));
    EXPECT_EQ(u + 32, v);
    (void)p;
}

TEST(SlabAllocator, LargeRequestThatDoesNotFitGetsItsOwnBlock)
{
    slab4k_t a;
    char *p = static_cast<char *>(a.alloc(3000));  // no slab yet, above 1024
    EXPECT_EQ(1u, a.nblocks());
    char *q = static_cast<char *>(a.alloc(16));    // opens the slab
    char *r = static_cast<char *>(a.alloc(3000));  // large, but fits: 4080 left
    EXPECT_EQ(2u, a.nblocks());
    EXPECT_EQ(q + 16, r);
    char *s = static_cast<char *>(a.alloc(1500));  // 1080 left: own block
    EXPECT_EQ(3u, a.nblocks());
    char *t = static_cast<char *>(a.alloc(16));    // the slab is still current
    EXPECT_EQ(r + 3000, t);
    char *u = static_cast<char *>(a.alloc(1064));  // exactly the rest
    EXPECT_EQ(t + 16, u);
    EXPECT_EQ(3u, a.nblocks());
    memset(p, 0xAB, 3000);
    memset(s, 0xCD, 1500);
    EXPECT_EQ(static_cast<char>(0xAB), p[2999]);
    EXPECT_EQ(static_cast<char>(0xCD), s[0]);
}

TEST(SlabAllocator, QuarterSlabIsTheLimitOfSmall)
{
    for (size_t n : {size_t(1024), size_t(1025)}) {
        SCOPED_TRACE(n);
        slab4k_t a;
        char *p = static_cast<char *>(a.alloc(8));     // opens the slab
        char *q = static_cast<char *>(a.alloc(4000));  // fits: 88 bytes left
        EXPECT_EQ(p + 8, q);
        EXPECT_EQ(1u, a.nblocks());
        char *r = static_cast<char *>(a.alloc(n));      // does not fit
        EXPECT_EQ(2u, a.nblocks());
        char *s = static_cast<char *>(a.alloc(8));
        if (n == 1024) {
            EXPECT_EQ(r + 1024, s);                     // a new slab, now current
        } else {
            EXPECT_EQ(q + 4000, s);                     // own block, old slab kept
        }
    }
}

// Many mixed requests: every block is aligned, holds its bytes and overlaps
// no other one.
TEST(SlabAllocator, AllocationsNeverOverlap)
{
    slab_allocator_t<256, 16> a;
    std::vector<std::pair<char *, size_t>> got;
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const size_t n = (seed >> 16) % 100;
        char *p = static_cast<char *>(a.alloc(n));
        ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
        memset(p, i & 0xFF, n);
        got.emplace_back(p, n);
    }
    for (size_t i = 0; i < got.size(); ++i) {
        for (size_t j = 0; j < got[i].second; ++j) {
            ASSERT_EQ(static_cast<char>(i & 0xFF), got[i].first[j]) << "allocation " << i;
        }
    }
    std::sort(got.begin(), got.end());
    for (size_t i = 1; i < got.size(); ++i) {
        ASSERT_LE(got[i - 1].first + got[i - 1].second, got[i].first);
    }
}

// Large slabs start at 64 KB and double: a request of 8 bytes past each
// full slab opens the next one, and the slab after 512 KB is 1 MB, the most.
TEST(SlabAllocator, SlabsGrowToTheirSize)
{
    slab_allocator_t<1048576, 8> a;
    const size_t sizes[] = {65536, 131072, 262144, 524288, 1048576, 1048576};
    for (size_t i = 0; i < sizeof(sizes) / sizeof(sizes[0]); ++i) {
        SCOPED_TRACE(i);
        char *p = static_cast<char *>(a.alloc(8));         // opens slab i
        EXPECT_EQ(i + 1, a.nblocks());
        char *q = static_cast<char *>(a.alloc(sizes[i] - 16));
        char *r = static_cast<char *>(a.alloc(8));         // the last 8 bytes
        EXPECT_EQ(p + 8, q);
        EXPECT_EQ(q + sizes[i] - 16, r);
        EXPECT_EQ(i + 1, a.nblocks());
        memset(p, 0x5A, sizes[i]);
    }
}

// A small request larger than the next slab's size opens a slab that holds
// it, in one piece with what follows.
TEST(SlabAllocator, GrowingSlabHoldsTheRequestThatOpensIt)
{
    slab_allocator_t<1048576, 8> a;
    char *p = static_cast<char *>(a.alloc(200000));  // under a quarter of 1 MB
    char *q = static_cast<char *>(a.alloc(50000));
    EXPECT_EQ(1u, a.nblocks());
    EXPECT_EQ(p + 200000, q);
    memset(p, 0x11, 250000);
    char *r = static_cast<char *>(a.alloc(300000));  // above: its own block
    EXPECT_EQ(2u, a.nblocks());
    char *s = static_cast<char *>(a.alloc(8));       // the slab is still current
    EXPECT_EQ(q + 50000, s);
    memset(r, 0x22, 300000);
}

TEST(SlabAllocator, TypedAllocation)
{
    slab4k_t a;
    uint64_t *x = a.alloct<uint64_t>(3);
    uint32_t *y = a.alloct<uint32_t>(1);
    uint64_t *z = a.alloct<uint64_t>(1);
    EXPECT_EQ(reinterpret_cast<char *>(x) + 24, reinterpret_cast<char *>(y));
    EXPECT_EQ(reinterpret_cast<char *>(y) + 8, reinterpret_cast<char *>(z));
    // Sized as count times the type: 4056 bytes fill the slab exactly, and
    // then 1028 bytes of uint32_t are a large request that does not fit.
    uint8_t *f = a.alloct<uint8_t>(4056);
    EXPECT_EQ(reinterpret_cast<uint8_t *>(z) + 8, f);
    a.alloct<uint32_t>(257);
    EXPECT_EQ(2u, a.nblocks());
}

TEST(SlabAllocator, ImpossibleSizesThrowLikeOperatorNew)
{
    slab4k_t a;
    EXPECT_THROW(a.alloct<uint64_t>(SIZE_MAX / 4), std::bad_array_new_length);
    EXPECT_THROW(a.alloc(SIZE_MAX), std::bad_alloc);
    EXPECT_THROW(a.alloc(SIZE_MAX - 3), std::bad_alloc);
    EXPECT_EQ(0u, a.nblocks());
}

} // namespace
} // namespace tarvo
