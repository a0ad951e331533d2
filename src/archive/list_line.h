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

// Adds a listed size to the running total; false, with total unchanged, for a
// negative size or one that would take the total past kLargestTotal: the
// list ends there.
bool addListedSize(int64_t size, int64_t& total);

// True when the name can stand in a list line and read back the same: no LF,
// CR or byte 26 in it.
bool listableName(const std::string& name);

// What appendListLine did with a name.
enum class Listing {
    Listed,
    UnlistableName,  // the name holds a line break or byte 26; left out
    Unopenable,      // not openable or not a regular file, errno tells why; left out
    ArchiveItself,   // the file is the archive being written; left out
    OverLimit,       // the total passed kLargestTotal; nothing written, the writer stops
};

// Writes name's list line to archive (being written as archiveName) and adds
// its size to total. A file that cannot be listed is left out.
Listing appendListLine(FILE* archive, const std::string& archiveName, const std::string& name,
                       int64_t& total);

}  // namespace zelko
