// The text encoder: a file in, its transformed stream out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "text/dictionary/dictionary_catalogue.h"
#include "text/dictionary/text_detector.h"
#include "text/dictionary/text_dictionary.h"

namespace zelko {

// Writes the transformed stream of source (at its start; length is its size,
// used only by the space rule) to out from out's position, with the options
// and the catalogue's dictionaries the detection chose, looked up in
// directory and loaded into dictionary. Leaves out at the end of the stream.
// When a dictionary cannot be loaded the stream stops after its option
// bytes, incomplete, and the reason is printed.
void encodeText(TextDictionary& dictionary, const DictionaryCatalogue& catalogue,
                const DetectionResult& detection, FILE* source, int32_t length, FILE* out,
                const std::string& directory);

}  // namespace zelko
