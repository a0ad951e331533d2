// The two option bytes of a transformed stream's header and their reading
// back into textOptions.
#pragma once

#include <cstdint>

namespace zelko {

// A reader's textOptions before the option bytes: wordPartSearch,
// useDictionary, textMode, capitalCodes and foldUtf8.
constexpr int32_t readerStartOptions = 1221;

struct OptionBytes {
    uint8_t first;
    uint8_t second;
};

// The low two bits of option byte 1: written as 3, read back, no other use.
constexpr int32_t writtenVariantBits = 3;

// Normalises textOptions (no capitalCodes outside text mode, no pairCodes
// without the dictionary) and returns the bytes that record it.
OptionBytes optionBytes(int32_t& textOptions);

// What a reader takes from the two bytes.
struct ReadOptions {
    int32_t textOptions;  // from readerStartOptions, with the same normalisation
    int32_t variantBits;  // the low bits of the first byte
};
ReadOptions readOptionBytes(int first, int second);

}  // namespace zelko
