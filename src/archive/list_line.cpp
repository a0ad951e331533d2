// Writing and parsing the lines of the archive's file list.
#include "archive/list_line.h"

#include <cctype>
#include <cinttypes>

#include "platform/file_opening.h"

namespace zelko {

// Turns files into "size, tab, name" lines and such lines back into entries. Both directions rely
// on a running total that the caller owns and addListedSize keeps within the limit. Appending
// makes all its checks before it writes, so a refused file leaves no line in the archive.
int64_t parseSize(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        int digit = *text - '0';
        // Tested before multiplying, which could overflow: after 922337203685477580 a 7 still
        // fits, giving INT64_MAX exactly, while an 8 saturates.
        if (value > (INT64_MAX - digit) / 10) return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

ListLine parseListLine(const std::string& line) {
    ListLine entry;
    entry.size = parseSize(line.c_str());
    // Only the first tab separates; later ones belong to the name.
    size_t tab = line.find('\t');
    if (tab != std::string::npos) entry.name = line.substr(tab + 1);
    return entry;
}

bool addListedSize(int64_t size, int64_t& total) {
    // Subtracting from the limit avoids the overflow that total + size could cause. A refused size
    // leaves total unchanged.
    if (size < 0 || size > kLargestTotal - total) return false;
    total += size;
    return true;
}

bool listableName(const std::string& name) {
    // A line break would split the entry, and byte 26 marks the list's end.
    return name.find_first_of("\n\r\x1a") == std::string::npos;
}

Listing appendListLine(FILE* archive, const std::string& archiveName, const std::string& name,
                       int64_t& total) {
    if (!listableName(name)) return Listing::UnlistableName;
    if (sameDirectoryEntry(name, archiveName)) return Listing::ArchiveItself;
    FILE* file = openRegularFile(name);
    if (file == nullptr) return Listing::Unopenable;
    // Compares the open files too, as the archive may be reached under another name.
    if (sameFile(file, archive)) {
        std::fclose(file);
        return Listing::ArchiveItself;
    }
    fseeko(file, 0, SEEK_END);
    int64_t size = ftello(file);
    std::fclose(file);
    if (!addListedSize(size, total)) return Listing::OverLimit;
    std::fprintf(archive, "%" PRId64 "\t%s\r\n", size, name.c_str());
    return Listing::Listed;
}

}  // namespace zelko
