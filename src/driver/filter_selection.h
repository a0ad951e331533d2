// Which filter a file gets, and the key that orders the files of a new archive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/filter.h"

namespace zelko {

// The type of the file in hand; set by selectFilter and by the driver.
struct FilterSelectionState {
    int activeFilterType = FilterNone;
};
extern FilterSelectionState filterSelection;

// With a name: decides the file's type into filterSelection.activeFilterType.
// With a coder: builds the filter for the type in force (caller owns it).
// Returns nothing when no coder is given.
std::unique_ptr<Filter> selectFilter(const char* name, ArithmeticCoder* coder);

// The name from its last '.' on (directories included), or empty without one.
std::string fileExtension(const std::string& name);

// True for the extensions of files the word transform is never tried on.
bool excludedFromText(const std::string& extension);

// True when a and b have the same length and match after folding A..Z.
bool sameTextIgnoringCase(const std::string& a, const std::string& b);

// Sort key of a new archive's files, in signed 32-bit arithmetic; smaller first.
int32_t orderKey(int32_t chosenDictionary, int32_t activeFilterType, int32_t chosenShortDictionary,
                 int32_t textOptions);

}  // namespace zelko
