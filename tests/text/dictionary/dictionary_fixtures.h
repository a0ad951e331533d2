// Small dictionaries written by the tests, in the dictionary file layout.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/text_objects.h"
#include "text/dictionary/text_dictionary.h"
#include "text/dictionary/word_table.h"

namespace zelko::testing {

// Upper and lower line of each of the six charset pairs.
using CharsetLines = std::array<std::string, 12>;

// Line 1, the twelve charset lines and the words, every line ended by eol.
inline std::string dictionaryText(const std::vector<std::string>& words,
                                  const CharsetLines& charsets = {},
                                  const std::string& eol = "\n") {
    std::string text = "80000" + eol;
    for (const std::string& line : charsets) text += line + eol;
    for (const std::string& word : words) text += word + eol;
    return text;
}

inline int32_t numberOf(const TextDictionary& dictionary, const std::string& word) {
    return findWord(dictionary, reinterpret_cast<const uint8_t*>(word.data()),
                    int32_t(word.size()));
}

// Fresh text objects on the heap (their tables are large), options as the
// detector starts them: 1229 = wordPartSearch, useDictionary, textMode,
// spaceCodes, capitalCodes, foldUtf8; the loaders and the encoder read them
// from the dictionary and the detection.
inline std::unique_ptr<TextObjects> freshState(int32_t textOptions = 1229) {
    auto state = std::make_unique<TextObjects>();
    state->dictionary.textOptions = textOptions;
    state->detection.textOptions = textOptions;
    return state;
}

}  // namespace zelko::testing
