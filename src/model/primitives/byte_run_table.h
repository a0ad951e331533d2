// Byte run table: for each hashed context, only the byte that followed it last
// and how many times in a row it did, in windows of seven four-byte entries.
#pragma once

#include <cstdint>

#include "model/primitives/aligned_array.h"
#include "model/primitives/cache_prefetch.h"

namespace zelko {

// The run input shared by every run record: when the remembered byte agrees
// with the bits of the current byte seen so far (c0 at bit position b), the
// strength signed by the bit it predicts next; otherwise 0.
inline int agreeingRunInput(int runByte, int strength, int c0, int b) {
    if (((runByte + 256) >> (8 - b)) != c0) return 0;
    return ((runByte >> (7 - b)) & 1) ? strength : -strength;
}

struct RunEntry {
    uint16_t check;  // checksum of the owning context
    uint8_t count;   // times the byte followed in a row, 1..255; 0 = free
    uint8_t byte;    // the byte that followed last
};
static_assert(sizeof(RunEntry) == 4, "a run entry is four bytes");

class ByteRunTable {
  public:
    // Entries must be a power of two. Six spare entries sit behind the last
    // one so that a window starting near the end stays inside the storage.
    explicit ByteRunTable(int32_t entries, Paging paging = Paging::Huge);

    // The entry that now represents hash h, moved to the front of its window.
    int32_t lookupRun(uint32_t h);
    // Starts loading the window lookupRun(h) searches. Only timing depends on it.
    void prefetchWindow(uint32_t h) const {
        const RunEntry* window = entries_.data() + ((h * 7u) & mask_);
        prefetchLine(window);
        prefetchLine(window + kWindow - 1);
    }
    // Records that byte c1 followed the context of entry e.
    void update(int32_t e, int c1);
    // The mixer input of entry e for the bit after c0 at bit position b.
    int runInput(int32_t e, int c0, int b) const;

    RunEntry& operator[](int32_t e) { return entries_[e]; }
    const RunEntry& operator[](int32_t e) const { return entries_[e]; }
    uint32_t mask() const { return mask_; }
    int32_t storedEntries() const { return entries_.size(); }

  private:
    static constexpr int kWindow = 7;

    AlignedArray<RunEntry, 64> entries_;
    uint32_t mask_;
};

}  // namespace zelko
