// Byte run table lookups: find or claim a context's entry in its window and
// keep the most recently used entries at the window's front.
#include "model/primitives/byte_run_table.h"

#include "model/primitives/numeric_tables.h"

namespace zelko {

ByteRunTable::ByteRunTable(int32_t entries, Paging paging)
    : entries_(entries + kWindow - 1, paging), mask_(uint32_t(entries) - 1) {}

int32_t ByteRunTable::lookupRun(uint32_t h) {
    uint16_t k = uint16_t((h >> 16) ^ h);
    uint32_t i = (h * 7u) & mask_;
    int j = 0;
    for (; j < kWindow; ++j) {
        RunEntry& e = entries_[i + j];
        // A free entry takes the checksum at once, so the next test stops the search here; its
        // count stays 0 until update.
        if (e.count == 0) e.check = k;
        if (e.check == k) break;
    }
    if (j == 0) return int32_t(i);
    RunEntry front;
    if (j == kWindow) {
        front = RunEntry{k, 0, 0};
        // On a miss the shorter run of the last two places goes: counts 3 and 9 drop place 5 and
        // leave place 6 alone, while a tie drops place 6.
        j = entries_[i + 6].count > entries_[i + 5].count ? 5 : 6;
    } else {
        front = entries_[i + j];
    }
    // Runs from the back so that no entry is overwritten before it is copied. Indices from earlier
    // lookups may now name another context's entry.
    for (int m = j; m > 0; --m) entries_[i + m] = entries_[i + m - 1];
    entries_[i] = front;
    return int32_t(i);
}

void ByteRunTable::update(int32_t e, int c1) {
    RunEntry& entry = entries_[e];
    if (entry.count != 0 && entry.byte == c1) {
        // Holds at 255, since wrapping to 0 would mark the entry free.
        if (entry.count < 255) ++entry.count;
    } else {
        entry.count = 1;
        entry.byte = uint8_t(c1);
    }
}

int ByteRunTable::runInput(int32_t e, int c0, int b) const {
    const RunEntry& entry = entries_[e];
    return agreeingRunInput(entry.byte, scaledLog(entry.count + 1) * 8, c0, b);
}

}  // namespace zelko
