// Listing the regular files of a directory by a wildcard pattern, in the order
// a case-insensitive file system lists them, so every machine numbers the
// dictionary files alike.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zelko {

// The byte with ASCII a..z made upper case; every other byte unchanged.
inline unsigned char asciiUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// True when a and b are equal after upper-casing ASCII letters.
bool equalIgnoringAsciiCase(const std::string& a, const std::string& b);

// True when name matches pattern, where '*' stands for any run of bytes (also
// none) and every other byte matches itself without regard to ASCII case.
bool matchesWildcard(const std::string& name, const std::string& pattern);

// The listing order: by the name with ASCII letters upper-cased, ties by the
// raw bytes (both compared as unsigned bytes).
bool precedesInListing(const std::string& a, const std::string& b);

// Names of the regular files in directory (symbolic links followed) for which
// accept is true, in listing order. Empty when the directory cannot be read.
std::vector<std::string> listRegularFiles(const std::string& directory,
                                          const std::function<bool(const std::string&)>& accept);

// Names of the regular files in directory that match pattern, in listing order.
std::vector<std::string> listMatchingFiles(const std::string& directory,
                                           const std::string& pattern);

}  // namespace zelko
