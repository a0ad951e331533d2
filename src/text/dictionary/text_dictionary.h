// TextDictionary: the loaded dictionary of the word transform — word tables,
// charset pairs and byte classes — with the options of the stream they were
// loaded for. The encoder and decoder load into it; the dictionary search and
// the detector read and write its charset tables too.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace zelko {

constexpr int32_t maxWordNumber = 43600;
constexpr int32_t wordHashSize = 1 << 21;
constexpr int32_t charsetPairCount = 6;
constexpr int32_t maxCharsetLetters = 255;  // positions 1..255; 0 means absent

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
template <class T>
using HeapBlock = std::unique_ptr<T[], FreeDeleter>;

struct TextDictionary {
    TextDictionary() = default;
    TextDictionary(const TextDictionary&) = delete;
    TextDictionary& operator=(const TextDictionary&) = delete;

    // Options of the stream being encoded or decoded (bits: text_options.h).
    int32_t textOptions = 0;
    int32_t partialMatchMinimum = 5;

    // Word tables of the loaded dictionaries.
    // 2^21 slots once the byte classes are built with the dictionary (most
    // runs never need its 8 MB); 0 empty, else a word number.
    HeapBlock<int32_t> wordHash;
    HeapBlock<uint8_t> wordText;  // words at 4-byte aligned starts, NUL-ended
    int64_t wordTextCapacity = 0;
    HeapBlock<const uint8_t*> wordAt;  // 43,601 entries once the byte classes are built
    HeapBlock<uint8_t> wordLength;     // 43,601 entries, lengths modulo 256
    int32_t wordCount = 0;
    // The word tables of a load shared by every dictionary that loads the
    // same (the built-in list alone), when this one took them: then the four
    // tables above stay empty here. wordTables gives the ones in use.
    const TextDictionary* sharedWords = nullptr;

    // Charset pairs: positions from 1, letters by position. A count may exceed
    // 255 when a line is too long; letters past 255 are not stored.
    int32_t upperPosition[charsetPairCount][256] = {};
    int32_t lowerPosition[charsetPairCount][256] = {};
    int32_t upperLetter[charsetPairCount][256] = {};
    int32_t lowerLetter[charsetPairCount][256] = {};
    int32_t upperCount[charsetPairCount] = {};
    int32_t lowerCount[charsetPairCount] = {};
    int32_t secondCharset = 0;  // 0..5

    // Byte classes and code tables, rebuilt by every load.
    uint8_t isCodeByte[256] = {};
    uint8_t isControlByte[256] = {};
    int32_t codeBytes[256] = {};
    int32_t codeIndex[256] = {};
    int32_t codeByteCount = 0;
};

// The dictionary whose word tables hold the loaded words: this one, or the
// shared load it took.
inline const TextDictionary& wordTables(const TextDictionary& dictionary) {
    return dictionary.sharedWords != nullptr ? *dictionary.sharedWords : dictionary;
}

// Frees wordAt, wordLength and wordText and lets go of shared tables;
// wordCount becomes 0.
void releaseWords(TextDictionary& dictionary);

// Frees wordHash and sets the four charset tables of every pair and their
// counts to zero.
void clearLoadTables(TextDictionary& dictionary);

// Sets the four charset tables of every pair to zero (counts kept).
void clearCharsetTables(TextDictionary& dictionary);

}  // namespace zelko
