// Hashing and exact lookup of dictionary words.
#include "text/dictionary/word_table.h"

#include <cstring>

namespace zelko {

namespace {
constexpr uint32_t slotMask = uint32_t(wordHashSize) - 1;
}

uint32_t hashWord(const uint8_t* bytes, int32_t length) {
    uint32_t h = 0;
    for (int32_t i = 0; i < length; ++i) h = h * 23u + bytes[i];
    return h & slotMask;
}

ProbeSlots probeSlots(const uint8_t* bytes, int32_t length) {
    uint32_t h = hashWord(bytes, length);
    uint32_t n = uint32_t(length);
    return {{h, (h + 37u * n) & slotMask, (h + 1369u * n) & slotMask}};
}

int32_t findWord(const TextDictionary& dictionary, const uint8_t* bytes, int32_t length) {
    // Released words leave the hash as it was until the next load clears it.
    const TextDictionary& words = wordTables(dictionary);
    if (words.wordAt == nullptr || words.wordHash == nullptr) return 0;
    ProbeSlots probes = probeSlots(bytes, length);
    for (uint32_t slot : probes.slot) {
        int32_t m = words.wordHash[slot];
        if (m == 0) return 0;
        if (words.wordLength[m] == length &&
            (length == 0 || std::memcmp(words.wordAt[m], bytes, size_t(length)) == 0))
            return m < maxWordNumber ? m : 0;
    }
    return 0;
}

}  // namespace zelko
