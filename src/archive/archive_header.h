// The archive's header line: "zelko -" and the level character, CR LF.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace zelko {

// Writes the header line for the level character given on the command line.
void writeHeader(FILE* archive, char levelCharacter);

// The level a header line announces: its last character as a digit, 4 for any
// other character; nothing when the line does not begin with "zelko -".
std::optional<int> headerLevel(const std::string& line);

}  // namespace zelko
