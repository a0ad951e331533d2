// Wildcard directory listing over POSIX directory streams.
#include "platform/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace zelko {

// Reads one directory, keeps the regular files that pass a test, and sorts them without regard to
// ASCII case. listMatchingFiles supplies matchesWildcard as the test for listRegularFiles, which
// sorts with precedesInListing. Case folding goes through asciiUpper alone, so the locale has no
// influence on matching or order.
bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
    return true;
}

bool matchesWildcard(const std::string& name, const std::string& pattern) {
    // Greedy matching with one back-track point: the latest '*' seen.
    size_t n = 0, p = 0, starAt = std::string::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star first takes nothing; resumeAt marks where the text after it is being tried.
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && asciiUpper(pattern[p]) == asciiUpper(name[n])) {
            ++p;
            ++n;
        } else if (starAt != std::string::npos) {
            // The latest star takes one more byte and the rest of the pattern starts over. Earlier
            // stars need no retry, as this one can absorb whatever they would. "abcbd" against
            // "a*bd" fails at 'c', then matches from the second 'b'.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool precedesInListing(const std::string& a, const std::string& b) {
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // Unsigned, so bytes from 128 up sort after ASCII even where char is signed.
        unsigned char x = asciiUpper(a[i]), y = asciiUpper(b[i]);
        if (x != y) return x < y;
    }
    // A prefix comes first: "AB" before "abc". Names that differ only in case fall through to the
    // raw bytes, so only identical names tie and the result doesn't depend on readdir's order.
    if (a.size() != b.size()) return a.size() < b.size();
    // std::string compares as unsigned bytes.
    return a.compare(b) < 0;
}

std::vector<std::string> listRegularFiles(const std::string& directory,
                                          const std::function<bool(const std::string&)>& accept) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (!accept(name)) continue;
        struct stat info;
        // Flag 0 follows links, so a link to a regular file is kept, while a dangling one fails
        // here and is skipped.
        if (fstatat(dirfd(dir), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
        names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), precedesInListing);
    return names;
}

std::vector<std::string> listMatchingFiles(const std::string& directory,
                                           const std::string& pattern) {
    return listRegularFiles(
        directory, [&](const std::string& name) { return matchesWildcard(name, pattern); });
}

}  // namespace zelko
