// Dictionary files are read from the program's directory; the built-in list
// stands there as "temp_QORT_dict1.dic" wherever the program is installed.
#include "text/dictionary/dictionary_source.h"

#include <algorithm>

#include "platform/directory_listing.h"
#include "platform/file_opening.h"
#include "text/dictionary/built_in_dictionary.h"

namespace zelko {

namespace {

bool namesNoFile(const std::string& name) {
    // The explicit length 3 is needed to make the NUL part of the set; without it the literal
    // would end before it.
    return name.empty() || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos;
}

}  // namespace

MemoryDictionary builtInDictionaryEntry() {
    return {"temp_QORT_dict1.dic", builtInDictionary, size_t(builtInDictionarySize)};
}

// The name is appended to directory as it stands, so directory has to end with its separator. The
// caller closes the returned file.
FILE* openDictionary(const MemoryDictionary& builtIn, const std::string& directory,
                     const std::string& name, bool* fromMemory) {
    // Set first, so that each early return leaves it false.
    if (fromMemory != nullptr) *fromMemory = false;
    if (namesNoFile(name)) return nullptr;
    if (FILE* exact = openRegularFile(directory + name)) return exact;
    auto sameName = [&](const std::string& entry) { return equalIgnoringAsciiCase(entry, name); };
    // The directory is listed only when the exact name fails, and a match that cannot be opened
    // gives way to the next.
    for (const std::string& entry : listRegularFiles(directory, sameName))
        if (FILE* file = openRegularFile(directory + entry)) return file;
    if (builtIn.bytes == nullptr || !equalIgnoringAsciiCase(name, builtIn.name)) return nullptr;
    if (fromMemory != nullptr) *fromMemory = true;
    // The stream reads the bytes in place, so they must outlive it; the mode "rb" means the cast
    // never leads to a write.
    return fmemopen(const_cast<unsigned char*>(builtIn.bytes), builtIn.size, "rb");
}

std::vector<std::string> listDictionaries(const MemoryDictionary& builtIn,
                                          const std::string& directory,
                                          const std::string& pattern) {
    std::vector<std::string> names = listMatchingFiles(directory, pattern);
    if (builtIn.bytes == nullptr || !matchesWildcard(builtIn.name, pattern)) return names;
    auto sameName = [&](const std::string& entry) {
        return equalIgnoringAsciiCase(entry, builtIn.name);
    };
    // A disk file of the same name hides the built-in entry, in agreement with openDictionary,
    // which tries the disk first. upper_bound relies on names being sorted by precedesInListing.
    if (std::none_of(names.begin(), names.end(), sameName))
        names.insert(std::upper_bound(names.begin(), names.end(), builtIn.name, precedesInListing),
                     builtIn.name);
    return names;
}

}  // namespace zelko
