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

    // Huge pages pay for a table once the stream probes most of its 4 KB
    // pages: from about one byte coded per 8 KB of table (measured at
    // level 8, where a 35 KB stream touched two thirds of the tables' pages).
    Paging pagingFor(int64_t tableBytes) const {
        return streamBytes >= (tableBytes >> 13) ? Paging::Huge : Paging::Small;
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
