// Where dictionaries come from: the regular files of a directory, found with
// or without regard to ASCII case, and the built-in entry served from memory.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zelko {

// A dictionary served from memory as if it lay in the program's directory
// under name, unless a real file of that name lies there.
struct MemoryDictionary {
    std::string name;
    const unsigned char* bytes = nullptr;
    size_t size = 0;
};

// The built-in word list as the entry "temp_QORT_dict1.dic".
MemoryDictionary builtInDictionaryEntry();

// Opens directory + name for reading: the regular file of exactly that name,
// else the first regular file whose name matches it without regard to ASCII
// case, else the built-in entry when name is its name (ASCII case ignored).
// Nothing for a name holding '/', '\' or NUL, or when nothing fits.
// fromMemory, when given, tells whether the built-in entry was opened.
FILE* openDictionary(const MemoryDictionary& builtIn, const std::string& directory,
                     const std::string& name, bool* fromMemory = nullptr);

// The regular files of directory matching pattern, in listing order, with the
// built-in entry among them unless one of the files has its name.
std::vector<std::string> listDictionaries(const MemoryDictionary& builtIn,
                                          const std::string& directory, const std::string& pattern);

}  // namespace zelko
