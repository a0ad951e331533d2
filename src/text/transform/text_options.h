// The bits of textOptions, the option word of the word transform.
#pragma once

#include <cstdint>

namespace zelko {

enum TextOption : int32_t {
    foldUtf8 = 0x1,          // characters 128..255 are two-byte UTF-8 in the file
    pairCodes = 0x2,         // never set by the encoder
    capitalCodes = 0x4,      // capitals are written in lower case behind markers
    spaceCodes = 0x8,        // bytes 8 and 12 carry spacing around punctuation
    lineStartSwap = 0x10,    // never set by the encoder
    textMode = 0x40,         // text mode; clear means binary+text with raw runs
    useDictionary = 0x80,    // words are replaced by codewords
    wordPartSearch = 0x400,  // a word not found may be coded by a dictionary part
};

}  // namespace zelko
