// Writing and checking the archive's header line.
#include "archive/archive_header.h"

namespace zelko {

namespace {
// Formats the header line and reads a level back from one; the two spell the line's start
// separately and must change together.
const char kHeaderStart[] = "zelko -";
}

void writeHeader(FILE* archive, char levelCharacter) {
    std::fprintf(archive, "%s -%c\r\n", "zelko", levelCharacter);
}

std::optional<int> headerLevel(const std::string& line) {
    // A match means at least seven characters, so back() has one to read.
    if (line.compare(0, sizeof kHeaderStart - 1, kHeaderStart) != 0) return std::nullopt;
    char last = line.back();
    return last >= '0' && last <= '9' ? last - '0' : 4;
}

}  // namespace zelko
