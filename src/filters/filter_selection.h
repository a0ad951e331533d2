// Which filter a file gets: its first bytes, its extension, then the text detector.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "filters/filter.h"

namespace zelko {

struct WrtState;

// The detector's values that a new archive's file order reads.
struct TextDetection {
    int32_t chosenDictionary = 0;
    int32_t chosenShortDictionary = 0;
    int32_t textOptions = 0;
};

// The type decided for a file, with the detection's values when the text
// detector ran on it.
struct FilterChoice {
    int type = FilterNone;
    std::optional<TextDetection> detection;
};

// Decides the named file's type. The detection runs in text, which keeps its
// results for the encoder; the dictionaries beside the program are searched
// on the first detection that finds no probe words yet.
FilterChoice chooseFilter(const std::string& name, WrtState& text);

// The name from its last '.' on (directories included), or empty without one.
std::string fileExtension(const std::string& name);

// True for the extensions of files the word transform is never tried on.
bool excludedFromText(const std::string& extension);

// True when a and b have the same length and match after folding A..Z.
bool sameTextIgnoringCase(const std::string& a, const std::string& b);

}  // namespace zelko
