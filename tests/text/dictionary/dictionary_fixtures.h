// Small dictionaries written by the tests, in the dictionary file layout.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/dictionary/word_table.h"
#include "text/dictionary/wrt_state.h"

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

inline int32_t numberOf(const WrtState& state, const std::string& word) {
    return findWord(state, reinterpret_cast<const uint8_t*>(word.data()), int32_t(word.size()));
}

// A fresh state on the heap (its tables are large), options as the detector
// starts them: 1229 = wordPartSearch, useDictionary, textMode, spaceCodes,
// capitalCodes, foldUtf8.
inline std::unique_ptr<WrtState> freshState(int32_t textOptions = 1229) {
    auto state = std::make_unique<WrtState>();
    state->textOptions = textOptions;
    return state;
}

}  // namespace zelko::testing
