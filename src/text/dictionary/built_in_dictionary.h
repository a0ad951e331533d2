// The built-in English word list, compiled into the program, in the
// dictionary file layout; written to "./temp_QORT_dict1.dic" on every run.
#pragma once

#include <cstdint>
#include <string>

namespace zelko {

// Where every run writes it: the working directory.
constexpr const char* kBuiltInDictionaryPath = "./temp_QORT_dict1.dic";

extern const unsigned char builtInDictionary[];
extern const int32_t builtInDictionarySize;  // 398,210 bytes

// Writes the built-in dictionary to path, replacing any file of that name
// without following a link planted there; a regular file that holds its
// bytes already is left as it is. False (with errno set) on failure.
bool writeBuiltInDictionary(const std::string& path);

}  // namespace zelko
