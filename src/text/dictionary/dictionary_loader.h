// Loading dictionary files into the word tables and charset pairs of a
// TextDictionary: the encoder's load, which also chooses the file's charset
// pair, and the decoder's load of the dictionaries a stream names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "text/dictionary/dictionary_source.h"
#include "text/dictionary/text_dictionary.h"

namespace zelko {

// Why a load failed.
struct LoadError {
    enum Kind {
        Unopened,          // path: the dictionary that cannot be opened
        BadFirstCharset,   // path: the file whose pair 0 lines differ in length
        BadSecondCharset,  // path: the first file; pair: the chosen pair
        CorruptHeader,     // the stream's dictionary fields are damaged
        NoMemory,          // the tables could not be allocated; nothing is said
    };
    Kind kind;
    std::string path;
    int32_t pair = 0;
};

// The line the user is shown for a failed load, or empty for none.
std::string loadErrorMessage(const LoadError& error);

// The file's length in bytes (0 when it cannot be told); leaves it at its start.
int64_t fileLength(FILE* file);

// The 32-bit number held big-endian in the last four bytes (0 when shorter).
int32_t readTrailerNumber(FILE* stream);

// Reads up to and including the first byte below 32; after a CR one more.
void skipLine(FILE* file);

// Reads one charset line: every byte above 32 is the next letter, at position
// ++count. Letters past position 255 are counted (count stops at 256) but not
// stored. Returns the line's score from histogram (the detector's sample
// histogram), weights 100, 99, ...; 0 without a histogram.
int32_t readLetterLine(const int32_t* histogram, FILE* file, int32_t& count, int32_t* positionTable,
                       int32_t* letterTable);

// Reads the word lines of an open dictionary into wordText from position and
// numbers the new words; returns the next free position. Stops at the end of
// the file, at the store's capacity, or once maxWordNumber words have numbers.
int64_t loadWords(TextDictionary& dictionary, FILE* file, int64_t position);

// Encoder side: loads the main and the short dictionary (either may be
// absent; builtIn serves the built-in entry) with secondCharset chosen from
// histogram when selectCharset. The error when a dictionary cannot be read.
std::optional<LoadError> loadDictionaries(TextDictionary& dictionary,
                                          const MemoryDictionary& builtIn, const int32_t* histogram,
                                          const std::optional<std::string>& mainPath,
                                          const std::optional<std::string>& shortPath,
                                          bool selectCharset);

// Decoder side, with textOptions already set from the option bytes and the
// stream just after them: reads secondCharset and the two suffixes (when
// useDictionary is set) and loads the named dictionaries from directory.
// headerLength receives the stream's header length. The error when the
// decoder must not be set up: a dictionary that cannot be read, or a corrupt
// header (secondCharset above 5, or ending early).
std::optional<LoadError> loadStreamDictionaries(TextDictionary& dictionary,
                                                const MemoryDictionary& builtIn, FILE* stream,
                                                const std::string& directory,
                                                int32_t& headerLength);

}  // namespace zelko
