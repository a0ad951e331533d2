// The text decoder: the next byte of the file from its transformed stream,
// which the current text filter hands out through fetchTransformedByte.
#pragma once

#include <string>

#include "text/dictionary/wrt_state.h"

namespace zelko {

// The next byte of the file (0..255), or -1 once the stream has no more. The
// first call of a file opens the stream at the current position of the
// filter's transformedFile and loads the dictionaries it names from
// directory. A damaged stream prints "File is corrupted!" and ends early.
int decodeText(WrtState& state, const std::string& directory);

}  // namespace zelko
