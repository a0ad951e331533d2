// The x86 filter's encoder (JFIF limit scan, then blocks transformed from their
// end) and its byte-at-a-time decoder with a five-byte window.
#include "filters/exe_filter.h"

#include "model/primitives/aligned_array.h"
#include "platform/byte_io.h"

namespace zelko {

namespace {

// An embedded JPEG starts with this APP0 segment ("JFIF", length 16); code
// after it is not transformed, so images are stored as they are.
constexpr uint32_t jfifHigh = 0xffe00010u;
constexpr uint32_t jfifLow = 0x4a464946u;

// Offset of the pattern's first byte minus one, or length when it never occurs.
int32_t findTransformLimit(FILE* source, int32_t length) {
    uint32_t high = 0, low = 0;
    for (int32_t i = 0; i < length; ++i) {
        uint32_t c = uint32_t(readByte(source)) & 255u;
        high = (high << 8) | (low >> 24);
        low = (low << 8) | c;
        if (high == jfifHigh && low == jfifLow) return i - 8;
    }
    return length;
}

bool isCallOrJump(uint8_t c) { return c == 0xe8 || c == 0xe9; }
bool isNearTopByte(uint8_t c) { return c == 0x00 || c == 0xff; }

}  // namespace

void ExeFilter::encode(FILE* source, int32_t length) {
    AlignedArray<uint8_t> buffer(blockSize);
    putBigEndian32(transformedFile, uint32_t(length));
    int32_t limit = findTransformLimit(source, length);
    putBigEndian32(transformedFile, uint32_t(limit));

    std::rewind(source);
    uint8_t* block = buffer.data();
    for (int64_t start = 0; start < length; start += blockSize) {
        int32_t n = int32_t(std::fread(block, 1, size_t(blockSize), source));
        // From the end toward the start, so the decoder, meeting the same
        // places from the start, undoes overlapping changes in reverse order.
        for (int32_t i = n - 1; i >= 4; --i) {
            int64_t next = start + i + 1;  // offset of the byte after the instruction
            if (!isCallOrJump(block[i - 4]) || !isNearTopByte(block[i]) || next >= limit) continue;
            uint32_t x = uint32_t(block[i - 3]) | uint32_t(block[i - 2]) << 8 |
                         uint32_t(block[i - 1]) << 16 | uint32_t(block[i]) << 24;
            x = signExtendFromBit24(x + uint32_t(next));
            block[i - 3] = uint8_t(x);
            block[i - 2] = uint8_t(x >> 8);
            block[i - 1] = uint8_t(x >> 16);
            block[i] = uint8_t(x >> 24);
        }
        std::fwrite(block, 1, size_t(n), transformedFile);
    }
}

// A -1 means the form ended early (a truncated archive at level 0).
int ExeFilter::fetchFormByte() {
    int c = fetchTransformedByte();
    if (c < 0) restoreFailed = true;
    return c;
}

int ExeFilter::decode() {
    // Header numbers wrap in unsigned arithmetic; a damaged form may give any value.
    while (position < -4) {
        storedLength = int32_t(uint32_t(storedLength) * 256u + uint32_t(fetchFormByte()));
        ++position;
    }
    while (position < 0) {
        transformLimit = int32_t(uint32_t(transformLimit) * 256u + uint32_t(fetchFormByte()));
        ++position;
    }
    while (position < storedLength && windowFill < 5) {
        for (int k = 4; k > 0; --k) window[k] = window[k - 1];
        window[0] = uint8_t(fetchFormByte());
        ++windowFill;
        ++position;
    }
    if (windowFill == 5 && isCallOrJump(window[4]) && isNearTopByte(window[0]) &&
        (position - 5) / blockSize == (position - 1) / blockSize && position < transformLimit) {
        uint32_t x = uint32_t(window[0]) << 24 | uint32_t(window[1]) << 16 |
                     uint32_t(window[2]) << 8 | uint32_t(window[3]);
        x = signExtendFromBit24(x - uint32_t(position));
        window[3] = uint8_t(x);
        window[2] = uint8_t(x >> 8);
        window[1] = uint8_t(x >> 16);
        window[0] = uint8_t(x >> 24);
    }
    // The header promised fewer bytes than are asked for: nothing to give.
    if (windowFill == 0) {
        restoreFailed = true;
        return -1;
    }
    --windowFill;
    return window[windowFill];
}

}  // namespace zelko
