// The frame of a transformed stream: a big-endian length, the option bytes,
// the dictionary fields, the body, and a four-byte trailer.
#pragma once

#include <cstdint>

namespace zelko {

constexpr int32_t mainDictionaryPrefixLength = 14;   // "temp_QORT_dict"
constexpr int32_t shortDictionaryPrefixLength = 17;  // "temp_QORT_dict_sh"
constexpr int32_t plainHeaderLength = 6;             // length and option bytes
constexpr int32_t trailerLength = 4;

}  // namespace zelko
