// Writing and parsing the lines of the archive's file list.
#include "driver/list_line.h"

#include <cctype>
#include <cinttypes>

#include "driver/messages.h"
#include "platform/file_opening.h"

namespace zelko {

int64_t parseSize(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        int digit = *text - '0';
        // The test comes before the multiplication because signed overflow is undefined. With
        // value at 922337203685477580, a digit 7 still fits and gives INT64_MAX, while an 8
        // returns here, as INT64_MIN after a minus sign.
        if (value > (INT64_MAX - digit) / 10) return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

ListLine parseListLine(const std::string& line) {
    ListLine entry;
    entry.size = parseSize(line.c_str());
    // Only the first TAB separates, so a name may hold TABs itself: "12\ta\tb" gives size 12 and
    // name "a\tb". Without a TAB the name stays empty.
    size_t tab = line.find('\t');
    if (tab != std::string::npos) entry.name = line.substr(tab + 1);
    return entry;
}

bool listableName(const std::string& name) {
    return name.find_first_of("\n\r\x1a") == std::string::npos;
}

bool appendListLine(FILE* archive, const std::string& archiveName, const std::string& name,
                    int64_t& total) {
    if (!listableName(name)) {
        reportError("%s: name holds a line break or byte 26, left out\n", name.c_str());
        return false;
    }
    if (sameDirectoryEntry(name, archiveName)) {
        reportError("%s: is the archive itself, left out\n", name.c_str());
        return false;
    }
    FILE* file = openRegularFile(name);
    if (file == nullptr) {
        reportSystemError(name);
        return false;
    }
    // The earlier check goes by name; this one compares the two open streams, and has to close
    // file itself before leaving.
    if (sameFile(file, archive)) {
        reportError("%s: is the archive itself, left out\n", name.c_str());
        std::fclose(file);
        return false;
    }
    fseeko(file, 0, SEEK_END);
    int64_t size = ftello(file);
    // Closed before the size check, since endRunWithFailure throws and nothing would close a bare
    // FILE* during unwinding. A failed ftello gives -1 and takes that same fatal exit.
    std::fclose(file);
    total += size;
    if (size < 0 || total > kLargestTotal) {
        reportError("File sizes must total less than 2 gigabytes\n");
        endRunWithFailure();
    }
    std::fprintf(archive, "%" PRId64 "\t%s\r\n", size, name.c_str());
    return true;
}

}  // namespace zelko
