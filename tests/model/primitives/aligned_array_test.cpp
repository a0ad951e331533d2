// Aligned arrays: the zero fill, the forward offset of aligned data, empty
// arrays and the failure when the heap cannot supply a block.
#include "model/primitives/aligned_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace zelko {
namespace {

template <int Align>
void expectLayout(int32_t count) {
    AlignedArray<uint32_t, Align> a(count);
    ASSERT_EQ(a.size(), count);
    uintptr_t block = reinterpret_cast<uintptr_t>(a.block());
    uintptr_t data = reinterpret_cast<uintptr_t>(a.data());
    if (Align == 0) {
        EXPECT_EQ(data, block);
    } else {
        // Data always moves forward, by Align bytes from an aligned block.
        EXPECT_EQ(data % Align, 0u);
        EXPECT_EQ(data - block, Align - block % Align);
        EXPECT_GE(data - block, 1u);
        EXPECT_LE(data - block, uintptr_t(Align));
    }
    for (int32_t i = 0; i < count; ++i) ASSERT_EQ(a[i], 0u) << "element " << i;
    a[count - 1] = 0xffffffffu;  // the last element lies inside the block
}

TEST(AlignedArray, LayoutAndZeroFill) {
    for (int32_t count : {1, 3, 16, 1000, 1 << 18}) {
        expectLayout<0>(count);
        expectLayout<16>(count);
        expectLayout<64>(count);
    }
}

// A block that is already aligned still has its data start Align bytes in.
TEST(AlignedArray, AlignedBlockStillMovesForward) {
    int seen16 = 0, seen64 = 0;
    for (int i = 0; i < 200 && (seen16 == 0 || seen64 == 0); ++i) {
        AlignedArray<uint8_t, 16> a(100 + i);
        if (reinterpret_cast<uintptr_t>(a.block()) % 16 == 0) {
            ++seen16;
            EXPECT_EQ(reinterpret_cast<const char*>(a.data()) - static_cast<const char*>(a.block()),
                      16);
        }
        AlignedArray<uint8_t, 64> b(100 + 64 * i);
        if (reinterpret_cast<uintptr_t>(b.block()) % 64 == 0) {
            ++seen64;
            EXPECT_EQ(reinterpret_cast<const char*>(b.data()) - static_cast<const char*>(b.block()),
                      64);
        }
    }
    EXPECT_GT(seen16, 0) << "the heap never returned a 16-byte aligned block";
}

// A large table asking for huge pages starts on a 2 MB boundary, so that
// all of it can be backed by them; the data still moves forward, it is zero
// to its last element, and it moves with the array.
TEST(AlignedArray, LargeHugeTablesStartOnAHugePageBoundary) {
    constexpr uintptr_t kTwoMegabytes = uintptr_t(1) << 21;
    for (int32_t count : {(4 << 20) - 64, (4 << 20) + 5, 9 << 20}) {
        SCOPED_TRACE(count);
        AlignedArray<uint8_t, 64> a(count);
        uintptr_t block = reinterpret_cast<uintptr_t>(a.block());
#ifndef ZELKO_PLAIN
        EXPECT_EQ(block % kTwoMegabytes, 0u);
#endif
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data()) - block, 64 - block % 64);
        for (int32_t i = 0; i < count; i += 4093) ASSERT_EQ(a[i], 0) << "element " << i;
        ASSERT_EQ(a[count - 1], 0);
        a[count - 1] = 0xff;
        const uint8_t* data = a.data();
        AlignedArray<uint8_t, 64> b(std::move(a));
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(b.data(), data);
        EXPECT_EQ(b[count - 1], 0xff);
        // Recreated small, the block comes from the heap and is freed there.
        b.create(100, Paging::Small);
        EXPECT_EQ(b[99], 0);
    }
}

TEST(AlignedArray, EmptyCountsGiveNoBlock) {
    for (int32_t count : {0, -1, -100}) {
        AlignedArray<uint16_t, 16> a;
        EXPECT_NO_THROW(a.create(count));
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(a.data(), nullptr);
        EXPECT_EQ(a.block(), nullptr);
    }
}

TEST(AlignedArray, RecreatingGivesAFreshZeroedBlock) {
    AlignedArray<uint8_t> a(64);
    std::memset(a.data(), 0xab, 64);
    a.create(128);
    EXPECT_EQ(a.size(), 128);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(a[i], 0) << "element " << i;
}

// The pattern repeated over whole and partial periods, as an entry-by-entry
// copy gives it, and nothing written past count.
TEST(AlignedArray, RepeatPatternFillsEveryPeriodUpToCount) {
    const struct {
        int64_t pattern, count;
    } cases[] = {{1, 1}, {1, 1000}, {3, 2}, {3, 3}, {33, 33 * 512}, {33, 33 * 7 + 5}, {8, 77}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pattern << " over " << c.count);
        std::vector<int16_t> data(size_t(c.count) + 4, -1);
        for (int64_t i = 0; i < std::min(c.pattern, c.count); ++i)
            data[size_t(i)] = int16_t(i * 7 + 1);
        repeatPattern(data.data(), c.pattern, c.count);
        for (int64_t i = 0; i < c.count; ++i)
            ASSERT_EQ(data[size_t(i)], int16_t(i % c.pattern * 7 + 1)) << "entry " << i;
        for (size_t i = size_t(c.count); i < data.size(); ++i) ASSERT_EQ(data[i], -1);
    }
}

TEST(AlignedArray, HeapExhaustionRaisesOutOfMemory) {
    struct Huge {
        char bytes[1 << 20];
    };
    AlignedArray<Huge, 64> a;
    try {
        a.create(INT32_MAX);  // 2^51 bytes: more than the address space
        FAIL() << "no exception";
    } catch (const OutOfMemory& e) {
        EXPECT_STREQ(e.what(), "Out of memory");
    }
    EXPECT_TRUE(a.empty());
}

}  // namespace
}  // namespace zelko
