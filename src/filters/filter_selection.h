// Which filter a file gets: its first bytes, its extension, then the text detector.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "filters/filter.h"
#include "text/dictionary/dictionary_catalogue.h"
#include "text/dictionary/text_detector.h"
#include "text/dictionary/text_dictionary.h"

namespace zelko {

// The type decided for a file, with the detection's result when the text
// detector ran on it.
struct FilterChoice {
    int type = FilterNone;
    std::optional<DetectionResult> detection;
};

// Decides the named file's type. The dictionaries beside the program are
// searched into catalogue on the first detection that finds no probe words
// yet; a detection leaves its result in detection too, where the next one
// and the encoder find it.
FilterChoice chooseFilter(const std::string& name, DictionaryCatalogue& catalogue,
                          TextDictionary& dictionary, DetectionResult& detection);

// The name from its last '.' on (directories included), or empty without one.
std::string fileExtension(const std::string& name);

// True for the extensions of files the word transform is never tried on.
bool excludedFromText(const std::string& extension);

// True when a and b have the same length and match after folding A..Z.
bool sameTextIgnoringCase(const std::string& a, const std::string& b);

}  // namespace zelko
