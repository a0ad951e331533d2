// WrtState: the one process-wide state of the word transform — word tables,
// charset pairs, byte classes, the dictionary list with its probe words, and
// the detector's results that the encoder and the file order read.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelko {

constexpr int32_t maxWordNumber = 43600;
constexpr int32_t wordHashSize = 1 << 21;
constexpr int32_t charsetPairCount = 6;
constexpr int32_t maxDictionaryFiles = 255;
constexpr int32_t maxCharsetLetters = 255;  // positions 1..255; 0 means absent

// A dictionary served from memory as if it lay in the program's directory
// under name, unless a real file of that name lies there.
struct MemoryDictionary {
    std::string name;
    const unsigned char* bytes = nullptr;
    size_t size = 0;
};

// A dictionary file found by the search.
struct DictionaryFile {
    std::string diskName;  // as the directory spells it; used to open it
    std::string name;      // lower-cased; decides short or main, gives the suffix
};

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
template <class T>
using HeapBlock = std::unique_ptr<T[], FreeDeleter>;

struct WrtState {
    WrtState();
    explicit WrtState(MemoryDictionary builtIn);
    ~WrtState();
    WrtState(const WrtState&) = delete;
    WrtState& operator=(const WrtState&) = delete;

    // Options of the transform (bits: text_options.h).
    int32_t textOptions = 0;
    int32_t partialMatchMinimum = 5;

    // Word tables of the loaded dictionaries.
    std::vector<int32_t> wordHash;  // 2^21 slots; 0 empty, else a word number
    HeapBlock<uint8_t> wordText;    // words at 4-byte aligned starts, NUL-ended
    int64_t wordTextCapacity = 0;
    HeapBlock<const uint8_t*> wordAt;  // 43,601 entries once the byte classes are built
    HeapBlock<uint8_t> wordLength;     // 43,601 entries, lengths modulo 256
    int32_t wordCount = 0;

    // Charset pairs: positions from 1, letters by position. A count may exceed
    // 255 when a line is too long; letters past 255 are not stored.
    int32_t upperPosition[charsetPairCount][256] = {};
    int32_t lowerPosition[charsetPairCount][256] = {};
    int32_t upperLetter[charsetPairCount][256] = {};
    int32_t lowerLetter[charsetPairCount][256] = {};
    int32_t upperCount[charsetPairCount] = {};
    int32_t lowerCount[charsetPairCount] = {};
    int32_t secondCharset = 0;       // 0..5
    std::vector<int32_t> pairTable;  // 65,536 entries, the encoder's

    // Byte classes and code tables, rebuilt by every load.
    uint8_t isCodeByte[256] = {};
    uint8_t isControlByte[256] = {};
    int32_t codeBytes[256] = {};
    int32_t codeIndex[256] = {};
    int32_t codeByteCount = 0;

    // Dictionary search.
    MemoryDictionary builtIn;  // the built-in entry of the directory searched; none when empty
    std::vector<DictionaryFile> dictionaryFiles;
    int32_t dictionaryCount = 0;
    std::multimap<std::string, int32_t, std::less<>> probeWords;  // tag div 1500 = index
    bool dictionaryLetter[256] = {};

    // Results of the last detection (zero before the first, as the file
    // order expects; previousShortDictionary starts at -1).
    int32_t dictionaryHits[maxDictionaryFiles] = {};
    int32_t sampleHistogram[256] = {};
    int32_t chosenDictionary = 0;
    int32_t chosenShortDictionary = 0;
    int32_t previousShortDictionary = -1;
    int32_t mainSuffixLength = 0;
    int32_t shortSuffixLength = 0;
};

// Frees wordAt, wordLength and wordText; wordCount becomes 0.
void releaseWords(WrtState& state);

// Sets wordHash, the four charset tables of every pair, their counts and
// pairTable to zero.
void clearLoadTables(WrtState& state);

// Sets the four charset tables of every pair to zero (counts kept).
void clearCharsetTables(WrtState& state);

}  // namespace zelko
