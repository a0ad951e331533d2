// The byte classes of a transformed stream: which bytes form codewords, which
// are markers to escape, and the positions of the code bytes.
#pragma once

#include "text/dictionary/text_dictionary.h"

namespace zelko {

// Builds isCodeByte, isControlByte, codeBytes and codeIndex from textOptions
// and the letters of pair secondCharset (0..5); then, with useDictionary and
// withWordTables, allocates wordAt and wordLength (43,601 entries each,
// zero-filled) and, when absent, a zero-filled wordHash. False when an
// allocation fails.
bool buildByteClasses(TextDictionary& dictionary, bool withWordTables = true);

}  // namespace zelko
