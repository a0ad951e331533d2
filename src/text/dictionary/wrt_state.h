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

class TextFilter;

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

    // Working fields of the text encoder and decoder go below this line.

    // Written into and read from the low two bits of optionByte1; no other use.
    int32_t variantBits = 3;
    // Set when a decoded codeword names no loaded word or a stream is damaged.
    bool corruptionFlag = false;

    // Text encoder: one pass over a file.
    enum class CaseState : int32_t { Lower, Capitalized, Upper };
    struct Encoder {
        static constexpr int32_t wordLimit = 1023;  // a word is forced out at this many letters
        uint8_t wordBuffer[1024] = {};
        int32_t letterCount = 0;
        CaseState caseState = CaseState::Lower;
        int32_t current = 0;
        int32_t previous = 0;
        int32_t lookahead = -1;
        int32_t charIndex = 0;
        bool restartRequested = false;
        bool firstRead = true;
    } encoder;

    // Text decoder: the stream of the file being restored.
    enum class DecodeState : int32_t { NotStarted, Running, Finished };
    struct Decoder {
        // One step emits at most a withheld space and a word of 255 letters,
        // each two bytes of UTF-8 and behind a line-start space.
        static constexpr int32_t outputCapacity = 1024;
        DecodeState decodeState = DecodeState::NotStarted;
        int32_t currentByte = -1;
        int32_t bodyLength = 0;
        int32_t bodyRead = 0;
        uint8_t outputBuffer[outputCapacity] = {};
        int32_t outLen = 0;
        int32_t outPos = 0;
        uint8_t wordBuffer[1024] = {};
        bool heldSpace = false;  // heldChar: none or a withheld space
        bool capitalizeNext = false;
        int32_t upperRun = 0;
        int32_t rawCountdown = 0;
        int32_t rawRunLength = 8;
        int32_t binaryCount = 0;
        int32_t charactersOut = 0;
        int32_t previousOut = -1;  // none at the start
        TextFilter* currentTextFilter = nullptr;
    } decoder;
};

// Frees wordAt, wordLength and wordText; wordCount becomes 0.
void releaseWords(WrtState& state);

// Sets wordHash, the four charset tables of every pair, their counts and
// pairTable to zero.
void clearLoadTables(WrtState& state);

// Sets the four charset tables of every pair to zero (counts kept).
void clearCharsetTables(WrtState& state);

}  // namespace zelko
