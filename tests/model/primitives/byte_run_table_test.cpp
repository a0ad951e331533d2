// Byte run table: window search and claiming, the order of a window, the
// victim rule, the spare entries behind the end, updates and the run input.
#include "model/primitives/byte_run_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelko {
namespace {

constexpr int32_t kEntries = 16;

// Hashes whose window starts at entry i, each with its own checksum.
std::vector<uint32_t> hashesStartingAt(uint32_t i, int count) {
    std::vector<uint32_t> hashes;
    for (uint32_t h = 1; int(hashes.size()) < count; ++h) {
        if (((h * 7u) & uint32_t(kEntries - 1)) == i) hashes.push_back(h);
    }
    return hashes;
}

uint16_t checkOf(uint32_t h) { return uint16_t((h >> 16) ^ h); }

TEST(ByteRunTable, NewContextClaimsAFreeEntryAndTheUpdateStartsItsRun) {
    ByteRunTable table(kEntries);
    uint32_t h = hashesStartingAt(3, 1)[0];
    int32_t e = table.lookupRun(h);
    EXPECT_EQ(e, 3);
    EXPECT_EQ(table[e].check, checkOf(h));
    EXPECT_EQ(table[e].count, 0);
    table.update(e, 'x');
    EXPECT_EQ(table[e].count, 1);
    EXPECT_EQ(table[e].byte, 'x');
    EXPECT_EQ(table.lookupRun(h), 3);
    EXPECT_EQ(table[3].count, 1);
}

TEST(ByteRunTable, FoundEntryMovesToTheFrontOfItsWindow) {
    ByteRunTable table(kEntries);
    std::vector<uint32_t> hashes = hashesStartingAt(2, 4);
    // Each new context takes the front and pushes the older ones up.
    for (size_t n = 0; n < hashes.size(); ++n)
        table.update(table.lookupRun(hashes[n]), int('a' + n));
    EXPECT_EQ(table[2].byte, 'd');
    EXPECT_EQ(table[3].byte, 'c');
    EXPECT_EQ(table[4].byte, 'b');
    EXPECT_EQ(table[5].byte, 'a');

    EXPECT_EQ(table.lookupRun(hashes[1]), 2);  // 'b' was at place 2 of the window
    EXPECT_EQ(table[2].byte, 'b');
    EXPECT_EQ(table[3].byte, 'd');
    EXPECT_EQ(table[4].byte, 'c');
    EXPECT_EQ(table[5].byte, 'a');
}

TEST(ByteRunTable, FullWindowGivesUpTheWeakerOfItsLastTwoEntries) {
    struct Case {
        int countAtFive, countAtSix;
        int survivorByte;  // the byte left at the window's last place
    };
    for (Case c : {Case{3, 2, 'f'}, Case{3, 3, 'f'}, Case{2, 3, 'g'}}) {
        ByteRunTable table(kEntries);
        std::vector<uint32_t> hashes = hashesStartingAt(0, 8);
        for (int n = 0; n < 7; ++n) table.update(table.lookupRun(hashes[n]), 'g' - n);
        // Window now holds a..g at places 0..6, every count 1.
        table[5].count = uint8_t(c.countAtFive);
        table[6].count = uint8_t(c.countAtSix);
        int32_t e = table.lookupRun(hashes[7]);
        EXPECT_EQ(e, 0);
        EXPECT_EQ(table[0].check, checkOf(hashes[7]));
        EXPECT_EQ(table[0].count, 0);
        EXPECT_EQ(table[0].byte, 0);
        EXPECT_EQ(table[1].byte, 'a');
        EXPECT_EQ(table[6].byte, c.survivorByte) << c.countAtFive << " vs " << c.countAtSix;
    }
}

TEST(ByteRunTable, WindowsNearTheEndUseTheSixSpareEntriesAndNeverWrap) {
    ByteRunTable table(kEntries);
    EXPECT_EQ(table.storedEntries(), kEntries + 6);
    EXPECT_EQ(table.mask(), uint32_t(kEntries - 1));
    for (int32_t e = kEntries; e < kEntries + 6; ++e) EXPECT_EQ(table[e].count, 0);

    std::vector<uint32_t> hashes = hashesStartingAt(kEntries - 1, 8);
    for (int n = 0; n < 7; ++n) table.update(table.lookupRun(hashes[n]), 'a' + n);
    for (int32_t e = kEntries - 1; e < kEntries + 6; ++e) EXPECT_EQ(table[e].count, 1) << e;
    for (int32_t e = 0; e < kEntries - 1; ++e) EXPECT_EQ(table[e].count, 0) << e;
    // An eighth context gives up a spare entry, not entry 0.
    table.lookupRun(hashes[7]);
    EXPECT_EQ(table[0].count, 0);
    EXPECT_EQ(table[kEntries - 1].check, checkOf(hashes[7]));
}

TEST(ByteRunTable, CountGrowsWithRepeatsStopsAt255AndRestartsOnAnotherByte) {
    ByteRunTable table(kEntries);
    int32_t e = table.lookupRun(5);
    for (int n = 0; n < 300; ++n) table.update(e, 'q');
    EXPECT_EQ(table[e].count, 255);
    table.update(e, 'r');
    EXPECT_EQ(table[e].count, 1);
    EXPECT_EQ(table[e].byte, 'r');
}

TEST(ByteRunTable, RunInputFollowsTheRememberedByteWhileItAgrees) {
    ByteRunTable table(kEntries);
    int32_t e = table.lookupRun(9);
    EXPECT_EQ(table.runInput(e, 1, 0), 0);  // count 0: never updated
    table.update(e, 0xA0);                  // 1010 0000, count 1
    struct Case {
        int c0, b, input;
    };
    for (Case c : {Case{1, 0, 128}, Case{0b11, 1, -128}, Case{0b110, 2, 128}, Case{0b100, 2, 0},
                   Case{0b11010000, 7, -128}, Case{0b11010001, 7, 0}}) {
        EXPECT_EQ(table.runInput(e, c.c0, c.b), c.input) << c.c0 << " at " << c.b;
    }
    for (int n = 0; n < 300; ++n) table.update(e, 0xA0);
    EXPECT_EQ(table.runInput(e, 1, 0), 128 * 8);  // count 255: scaledLog(256) = 128
}

}  // namespace
}  // namespace zelko
