// The two option bytes of a transformed stream's header and their reading
// back into textOptions.
#pragma once

#include <cstdint>

#include "text/dictionary/wrt_state.h"

namespace zelko {

// A reader's textOptions before the option bytes: wordPartSearch,
// useDictionary, textMode, capitalCodes and foldUtf8.
constexpr int32_t readerStartOptions = 1221;

struct OptionBytes {
    uint8_t first;
    uint8_t second;
};

// Normalises textOptions (no capitalCodes outside text mode, no pairCodes
// without the dictionary) and returns the bytes that record it.
OptionBytes optionBytes(WrtState& state);

// Sets textOptions from readerStartOptions and the two bytes, with the same
// normalisation, and variantBits from the low bits of the first.
void applyOptionBytes(WrtState& state, int first, int second);

}  // namespace zelko
