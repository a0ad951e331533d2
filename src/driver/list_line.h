// The archive's file list: one "size TAB name CR LF" line per stored file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zelko {

// Sizes and their running total must stay within a signed 32-bit value.
constexpr int64_t kLargestTotal = INT32_MAX;

struct ListLine {
    int64_t size = 0;
    std::string name;
};

// The leading decimal number of text as atol reads it (blanks, an optional
// sign, digits; 0 when there is none), saturating instead of overflowing.
int64_t parseSize(const char* text);

// Size from the line's leading number, name from after its first TAB.
ListLine parseListLine(const std::string& line);

// True when the name can stand in a list line and read back the same: no LF,
// CR or byte 26 in it.
bool listableName(const std::string& name);

// Writes name's list line to archive (being written as archiveName) and adds
// its size to total. A file that cannot be listed (unopenable, not a regular
// file, an unlistable name, the archive itself) is reported and left out:
// false. When the size or total passes kLargestTotal, ends the run with exit
// code 1.
bool appendListLine(FILE* archive, const std::string& archiveName, const std::string& name,
                    int64_t& total);

}  // namespace zelko
