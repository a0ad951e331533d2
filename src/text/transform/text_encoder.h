// The text encoder: a file in, its transformed stream out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "text/dictionary/wrt_state.h"

namespace zelko {

// Writes the transformed stream of source (at its start; length is its size,
// used only by the space rule) to out from out's position, with the
// dictionaries the detector chose, looked up in directory. Leaves out at the
// end of the stream. When a dictionary cannot be loaded the stream stops
// after its option bytes, incomplete.
void encodeText(WrtState& state, FILE* source, int32_t length, FILE* out,
                const std::string& directory);

}  // namespace zelko
