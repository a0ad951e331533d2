// The word hash table: three fixed probe slots per word, no chains.
#pragma once

#include <cstdint>

#include "text/dictionary/text_dictionary.h"

namespace zelko {

// h = h * 23 + byte over the word in 32-bit unsigned arithmetic, kept to 21 bits.
uint32_t hashWord(const uint8_t* bytes, int32_t length);

// The three slots a word of this length may take, in probe order.
struct ProbeSlots {
    uint32_t slot[3];
};
ProbeSlots probeSlots(const uint8_t* bytes, int32_t length);

// The number of the loaded word with exactly these bytes, or 0 when there is
// none (numbers of maxWordNumber and above are never answered).
int32_t findWord(const TextDictionary& dictionary, const uint8_t* bytes, int32_t length);

}  // namespace zelko
