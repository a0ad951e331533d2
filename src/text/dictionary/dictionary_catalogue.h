// The catalogue of dictionary files found beside the program: their names,
// their probe words and the letters of their charsets, which the detector
// compares a file with.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "text/dictionary/dictionary_source.h"

namespace zelko {

constexpr int32_t maxDictionaryFiles = 255;

// A dictionary file found by the search.
struct DictionaryFile {
    std::string diskName;  // as the directory spells it; used to open it
    std::string name;      // lower-cased; decides short or main, gives the suffix
};

struct DictionaryCatalogue {
    DictionaryCatalogue() = default;
    explicit DictionaryCatalogue(MemoryDictionary builtIn) : builtIn(std::move(builtIn)) {}

    MemoryDictionary builtIn;  // the built-in entry of the directory searched; none when empty
    std::vector<DictionaryFile> dictionaryFiles;
    int32_t dictionaryCount = 0;
    std::multimap<std::string, int32_t, std::less<>> probeWords;  // tag div 1500 = index
    bool dictionaryLetter[256] = {};
};

}  // namespace zelko
