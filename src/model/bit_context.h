// The bit context of one coded stream: which bit of which byte comes next,
// the bytes before it, and the history buffer of every byte coded so far.
#pragma once

#include <cstdint>

#include "model/primitives/aligned_array.h"

namespace zelko {

struct BitContext {
    int32_t codedBit = 0;     // the bit just coded; written only by the session
    int32_t partialByte = 1;  // bits of the current byte behind a leading 1
    int32_t bitPosition = 0;  // bits of the current byte already coded, 0..7
    uint32_t lastBytes = 0;   // last four complete bytes, newest in bits 0..7
    int32_t bytesCoded = 0;   // complete bytes coded in the run (wraps as 32-bit)
    int32_t level = 0;        // compression level 0..9
    static constexpr int64_t kUnknownStreamBytes = INT64_MAX;
    // About how many bytes the stream codes, when known beforehand; it only
    // decides how the tables are backed.
    int64_t streamBytes = kUnknownStreamBytes;
    AlignedArray<uint8_t> historyBuffer;
    uint32_t historyMask = 0;

    BitContext() = default;
    // The start state of a run at this level, with a zero-filled history
    // buffer of the level's size.
    explicit BitContext(int level, int64_t streamBytes = kUnknownStreamBytes);

    // Huge pages: a stream touches whole 2 MB pages, each cleared once,
    // where 4 KB pages would cost a fault per page touched. A stream of less
    // than about one byte per 32 KB of table touches so few of its pages
    // that the 2 MB ones are mostly memory cleared for nothing (a 3 KB file
    // at level 8: 1.4 GB in place of 0.3 GB, seconds where the memory is
    // not at hand); from there on they pay.
    Paging pagingFor(int64_t tableBytes) const {
        return streamBytes >= (tableBytes >> 15) ? Paging::Huge : Paging::Small;
    }

    // Called once after every coded bit, before any model runs.
    void advance() {
        partialByte = partialByte * 2 + codedBit;
        if (partialByte >= 256) {
            uint8_t c = uint8_t(partialByte);
            historyBuffer[uint32_t(bytesCoded) & historyMask] = c;
            bytesCoded = int32_t(uint32_t(bytesCoded) + 1);
            lastBytes = (lastBytes << 8) | c;
            partialByte = 1;
        }
        bitPosition = (bitPosition + 1) & 7;
    }

    // The byte i places back (i >= 1); byteBack(1) is the last complete byte.
    int byteBack(int i) const {
        return historyBuffer[(uint32_t(bytesCoded) - uint32_t(i)) & historyMask];
    }

    // The byte at stream position x (any 32-bit value), as the buffer holds it.
    int bufferAt(uint32_t x) const { return historyBuffer[x & historyMask]; }
};

}  // namespace zelko
