// The order of the files in a new archive: by orderKey, ties in input order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zelko {

struct DictionaryCatalogue;
struct DetectionResult;
struct TextDictionary;

using StorageOrder = std::multimap<int32_t, std::string>;

// Sort key of a new archive's files, in signed 32-bit arithmetic; smaller first.
int32_t orderKey(int32_t chosenDictionary, int32_t activeFilterType, int32_t chosenShortDictionary,
                 int32_t textOptions);

// Decides each name's type and files the name under its key. A name given
// twice is stored twice.
StorageOrder orderForStorage(const std::vector<std::string>& names, DictionaryCatalogue& catalogue,
                             TextDictionary& dictionary, DetectionResult& detection);

}  // namespace zelko
