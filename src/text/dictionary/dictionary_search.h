// The dictionary search: the dictionary files of a directory, their lower
// charset letters, and the probe words by which the detector compares them.
#pragma once

#include <cstdint>
#include <string>

#include "text/dictionary/dictionary_catalogue.h"
#include "text/dictionary/text_dictionary.h"

namespace zelko {

constexpr int32_t probeTagsPerDictionary = 1500;
constexpr int32_t probeLinesPerDictionary = 250;

// True when the name begins with "temp_QORT_dict_sh" in any ASCII case.
bool isShortDictionaryName(const std::string& name);

// The suffix length of a found name: after "temp_QORT_dict" or
// "temp_QORT_dict_sh", before ".dic".
int32_t dictionarySuffixLength(const std::string& name);

// Inserts (word, tag) into probeWords and advances tag.
void addProbeWord(DictionaryCatalogue& catalogue, const std::string& word, int32_t& tag);

// Refills the catalogue from the directory's files matching pattern (at most
// 255). Their lower charset lines pass through the dictionary's lower
// tables, which they leave changed; names are lower-cased by its pair 0.
void findDictionaries(DictionaryCatalogue& catalogue, TextDictionary& dictionary,
                      const std::string& pattern, const std::string& directory);

}  // namespace zelko
