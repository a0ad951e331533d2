// The x86 filter: call and jump displacements of executables made absolute, so
// that calls to one routine from many places carry the same number.
#pragma once

#include <cstdint>
#include <cstdio>

#include "filters/filter.h"

namespace zelko {

// Form: file length and transform limit as 4 bytes big-endian each, then the
// file with every E8/E9 displacement whose top byte is 00 or FF made absolute.
class ExeFilter : public Filter {
  public:
    using Filter::Filter;

    // Bytes per transform block; a displacement never straddles two blocks.
    static constexpr int32_t blockSize = 65536;

    void encode(FILE* source, int32_t length) override;
    // The next file byte; -1 (and restoreFailed) once the form has given all
    // the bytes its header promised and more are asked for. A form that ends
    // early also marks the file as not restored.
    int decode() override;

    // Decoding state: filtered bytes fetched minus 8, the two header numbers,
    // and the last five file bytes fetched (window[0] newest).
    int32_t position = -8;
    int32_t storedLength = 0;
    int32_t windowFill = 0;
    int32_t transformLimit = 0;
    uint8_t window[5] = {};

  private:
    int fetchFormByte();
};

// Keeps the low 25 bits and copies bit 24 into bits 25..31.
inline uint32_t signExtendFromBit24(uint32_t x) {
    x &= 0x01ffffffu;
    return (x & 0x01000000u) ? (x | 0xfe000000u) : x;
}

}  // namespace zelko
