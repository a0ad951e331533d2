// Line reading of any length; an archive's lines of up to 511 characters read
// as they always have, and longer names are no longer split in two.
#include "archive/read_line.h"

#include "platform/byte_io.h"

namespace zelko {

std::optional<std::string> readLine(FILE* stream) {
    std::string line;
    for (;;) {
        int c = readByte(stream);
        if (c == EOF || c == 26) return std::nullopt;
        if (c == '\n') return line;
        if (c != '\r') line.push_back(char(c));
    }
}

}  // namespace zelko
