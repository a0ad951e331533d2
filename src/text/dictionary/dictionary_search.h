// The dictionary search: the dictionary files of a directory, their lower
// charset letters, and the probe words by which the detector compares them.
#pragma once

#include <cstdint>
#include <string>

#include "text/dictionary/wrt_state.h"

namespace zelko {

constexpr int32_t probeTagsPerDictionary = 1500;
constexpr int32_t probeLinesPerDictionary = 250;

// True when the name begins with "temp_QORT_dict_sh" in any ASCII case.
bool isShortDictionaryName(const std::string& name);

// The suffix length of a found name: after "temp_QORT_dict" or
// "temp_QORT_dict_sh", before ".dic".
int32_t dictionarySuffixLength(const std::string& name);

// Inserts (word, tag) into probeWords and advances tag.
void addProbeWord(WrtState& state, const std::string& word, int32_t& tag);

// Refills dictionaryFiles, dictionaryCount, probeWords and dictionaryLetter
// from the directory's files matching pattern (at most 255).
void findDictionaries(WrtState& state, const std::string& pattern, const std::string& directory);

}  // namespace zelko
