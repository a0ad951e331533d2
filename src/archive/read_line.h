// Reading the text part of an archive, and names on standard input, by line.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace zelko {

// The next line of stream: LF ends it, CR is dropped wherever it stands, and
// the line may be of any length. The byte 26 or the end of the stream gives
// nothing, even when the line already held characters.
std::optional<std::string> readLine(FILE* stream);

}  // namespace zelko
