// Dictionary loading: line 1, six charset pairs, then one word per line. The
// first load file's charset pairs decide the file's pair; the words of the
// second file (the short dictionary) get the lowest numbers.
#include "text/dictionary/dictionary_loader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/byte_io.h"
#include "text/dictionary/built_in_dictionary.h"
#include "text/dictionary/dictionary_source.h"
#include "text/dictionary/word_table.h"
#include "text/transform/byte_classes.h"
#include "text/transform/text_options.h"

namespace zelko {

namespace {

// A dictionary to load: the directory it is looked up in and its name there.
struct DictionaryPlace {
    std::string directory;
    std::string name;
    std::string path() const { return directory + name; }
};

DictionaryPlace splitPath(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Skips line 1's number: spaces, tabs and line ends, a sign, then digits.
void skipNumber(FILE* file) {
    int c;
    do c = readByte(file);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    if (c == '+' || c == '-') c = readByte(file);
    while (c >= '0' && c <= '9') c = readByte(file);
    if (c != EOF) std::ungetc(c, file);
}

// Reads the six charset pairs of one file, appending to the counts in place.
// Scores wrap like the 32-bit values they are.
void readCharsetPairs(TextDictionary& dictionary, const int32_t* histogram, FILE* file,
                      int32_t score[charsetPairCount]) {
    for (int k = 0; k < charsetPairCount; ++k) {
        uint32_t upper =
            uint32_t(readLetterLine(histogram, file, dictionary.upperCount[k],
                                    dictionary.upperPosition[k], dictionary.upperLetter[k]));
        uint32_t lower =
            uint32_t(readLetterLine(histogram, file, dictionary.lowerCount[k],
                                    dictionary.lowerPosition[k], dictionary.lowerLetter[k]));
        score[k] = int32_t(upper + lower);
    }
}

// The pair of pairs 1..4 whose letters the samples hold most (ties: lower
// index; none: pair 0), or the fallback pair 5 when none scores.
void chooseSecondCharset(TextDictionary& dictionary, const int32_t score[charsetPairCount]) {
    int best = 0;
    for (int k = 1; k <= 4; ++k)
        if (score[k] > score[best]) best = k;
    dictionary.secondCharset = best;
    if (score[best] == 0 && dictionary.lowerCount[5] > 0) dictionary.secondCharset = 5;
}

// Pair 0's lines must have equal lengths of at most 255 letters; the chosen
// pair's lines must have that same length. Returns the failing check.
std::optional<LoadError> charsetsDisagree(const TextDictionary& dictionary,
                                          const std::string& justRead,
                                          const std::string& firstPath) {
    if (dictionary.upperCount[0] != dictionary.lowerCount[0] ||
        dictionary.lowerCount[0] > maxCharsetLetters)
        return LoadError{LoadError::BadFirstCharset, justRead, 0};
    const int s = dictionary.secondCharset;
    if (dictionary.upperCount[s] != dictionary.lowerCount[s] ||
        dictionary.lowerCount[s] != dictionary.lowerCount[0])
        return LoadError{LoadError::BadSecondCharset, firstPath, s};
    return std::nullopt;
}

// Gives the word its number unless it is loaded already, its three slots are
// taken, or the numbers are used up.
void numberWord(TextDictionary& dictionary, const uint8_t* word, int32_t length) {
    if (dictionary.wordCount >= maxWordNumber) return;
    ProbeSlots probes = probeSlots(word, length);
    for (uint32_t slotIndex : probes.slot) {
        int32_t& slot = dictionary.wordHash[slotIndex];
        if (slot == 0) {
            int32_t n = ++dictionary.wordCount;
            slot = n;
            dictionary.wordAt[n] = word;
            dictionary.wordLength[n] = uint8_t(length);
            return;
        }
        if (dictionary.wordLength[slot] == length &&
            (length == 0 || std::memcmp(dictionary.wordAt[slot], word, size_t(length)) == 0))
            return;
    }
}

void closeFile(FILE* file) {
    if (file != nullptr) std::fclose(file);
}

LoadError failLoad(TextDictionary& dictionary, FILE* first, FILE* second, LoadError error) {
    closeFile(first);
    closeFile(second);
    releaseWords(dictionary);
    return error;
}

LoadError outOfMemory() { return {LoadError::NoMemory, std::string(), 0}; }

LoadError unopened(const DictionaryPlace& place) { return {LoadError::Unopened, place.path(), 0}; }

const TextDictionary& builtInListAlone();

// loadFiles from the first file on, open as a; with builtInAlone (a is the
// built-in list from memory and nothing else is loaded) the word tables
// are those of every such load.
std::optional<LoadError> loadOpenFiles(TextDictionary& dictionary, const MemoryDictionary& builtIn,
                                       const int32_t* histogram, FILE* a,
                                       const DictionaryPlace& first, const DictionaryPlace* second,
                                       bool chooseCharset, bool clearAfterPairFive,
                                       bool builtInAlone) {
    int64_t bytes = fileLength(a);
    skipNumber(a);
    skipLine(a);
    int32_t score[charsetPairCount];
    readCharsetPairs(dictionary, histogram, a, score);
    if (chooseCharset) chooseSecondCharset(dictionary, score);
    if (auto error = charsetsDisagree(dictionary, first.path(), first.path()))
        return failLoad(dictionary, a, nullptr, *error);
    // Without letters in pair 0 no word is converted, whatever the pair.
    if (builtInAlone && dictionary.lowerCount[0] == 0) {
        std::fclose(a);
        buildByteClasses(dictionary, false);
        dictionary.sharedWords = &builtInListAlone();
        dictionary.wordCount = dictionary.sharedWords->wordCount;
        if (clearAfterPairFive && dictionary.secondCharset == 5) clearCharsetTables(dictionary);
        return std::nullopt;
    }

    // The second file is opened now for its size; a failure is reported below.
    FILE* b =
        second != nullptr ? openDictionary(builtIn, second->directory, second->name) : nullptr;
    if (b != nullptr) bytes += fileLength(b);
    // A word line of L bytes takes at most L + 4 bytes of store and L + 1 of file.
    dictionary.wordTextCapacity = 4 * bytes;
    dictionary.wordText.reset(static_cast<uint8_t*>(
        std::calloc(size_t(std::max<int64_t>(dictionary.wordTextCapacity, 1)), 1)));
    if (dictionary.wordText == nullptr) {
        closeFile(a);
        closeFile(b);
        dictionary.wordTextCapacity = 0;
        buildByteClasses(dictionary);
        return std::nullopt;
    }
    int64_t position = 0;
    if (second != nullptr) {
        if (b == nullptr) return failLoad(dictionary, a, nullptr, unopened(*second));
        skipLine(b);
        readCharsetPairs(dictionary, histogram, b, score);
        if (auto error = charsetsDisagree(dictionary, second->path(), first.path()))
            return failLoad(dictionary, a, b, *error);
        if (!buildByteClasses(dictionary)) return failLoad(dictionary, a, b, outOfMemory());
        position = loadWords(dictionary, b, position);
        std::fclose(b);
    } else if (!buildByteClasses(dictionary)) {
        return failLoad(dictionary, a, nullptr, outOfMemory());
    }
    loadWords(dictionary, a, position);
    if (clearAfterPairFive && dictionary.secondCharset == 5) clearCharsetTables(dictionary);
    std::fclose(a);
    return std::nullopt;
}

// The built-in list loaded alone. Its charset lines are empty, so every load
// of it alone numbers the same words in the same way, whatever the options
// and the pair: the tables are made once per process, on first use, and
// never changed after. A failure to make them is retried by the next load.
const TextDictionary& builtInListAlone() {
    static const std::unique_ptr<const TextDictionary> loaded = [] {
        const MemoryDictionary builtIn = builtInDictionaryEntry();
        auto words = std::make_unique<TextDictionary>();
        words->textOptions = useDictionary;
        FILE* file = fmemopen(const_cast<unsigned char*>(builtIn.bytes), builtIn.size, "rb");
        if (file == nullptr) throw std::bad_alloc();
        const DictionaryPlace place{std::string(), builtIn.name};
        if (loadOpenFiles(*words, builtIn, nullptr, file, place, nullptr, false, false, false) ||
            words->wordText == nullptr)
            throw std::bad_alloc();
        return std::unique_ptr<const TextDictionary>(std::move(words));
    }();
    return *loaded;
}

// The load shared by both sides. first and second may be absent; the second
// file's words are numbered first. With chooseCharset the first file's pairs
// choose secondCharset; with clearAfterPairFive the charset tables are
// emptied after a pair 5 load, whose words were converted while loading.
std::optional<LoadError> loadFiles(TextDictionary& dictionary, const MemoryDictionary& builtIn,
                                   const int32_t* histogram, const DictionaryPlace* first,
                                   const DictionaryPlace* second, bool chooseCharset,
                                   bool clearAfterPairFive) {
    releaseWords(dictionary);
    clearLoadTables(dictionary);
    if (first == nullptr || (dictionary.textOptions & useDictionary) == 0) {
        buildByteClasses(dictionary);
        return std::nullopt;
    }
    bool fromMemory = false;
    FILE* a = openDictionary(builtIn, first->directory, first->name, &fromMemory);
    if (a == nullptr) return unopened(*first);
    const bool builtInAlone = fromMemory && second == nullptr &&
                              builtIn.bytes == builtInDictionary &&
                              builtIn.size == size_t(builtInDictionarySize);
    return loadOpenFiles(dictionary, builtIn, histogram, a, *first, second, chooseCharset,
                         clearAfterPairFive, builtInAlone);
}

bool readHeaderByte(FILE* stream, int32_t& value) {
    int c = readByte(stream);
    if (c == EOF) return false;
    value = c;
    return true;
}

bool readSuffix(FILE* stream, std::string& suffix) {
    int32_t length;
    if (!readHeaderByte(stream, length)) return false;
    suffix.resize(size_t(length));
    return std::fread(&suffix[0], 1, suffix.size(), stream) == suffix.size();
}

}  // namespace

std::string loadErrorMessage(const LoadError& error) {
    char line[96];
    switch (error.kind) {
        case LoadError::Unopened:
            return "Can't open dictionary " + error.path + "\n";
        case LoadError::BadFirstCharset:
            return "Bad the first charset in " + error.path +
                   " (the 2nd and the 3rd line length are different)\n";
        case LoadError::BadSecondCharset:
            std::snprintf(line, sizeof line, " (the %dth and the %dth line length are different)\n",
                          2 * error.pair + 2, 2 * error.pair + 3);
            return "Bad the second charset in " + error.path + line;
        case LoadError::CorruptHeader:
            return "File is corrupted!\n";
        case LoadError::NoMemory:
            break;
    }
    return std::string();
}

int64_t fileLength(FILE* file) {
    int64_t length = 0;
    if (fseeko(file, 0, SEEK_END) == 0) length = std::max<int64_t>(ftello(file), 0);
    fseeko(file, 0, SEEK_SET);
    return length;
}

int32_t readTrailerNumber(FILE* stream) {
    uint32_t value = 0;
    if (fseeko(stream, -4, SEEK_END) != 0 || !readBigEndian32(stream, value)) return 0;
    return int32_t(value);
}

void skipLine(FILE* file) {
    int c;
    do c = readByte(file);
    while (c != EOF && c >= 32);
    if (c == '\r') readByte(file);
}

int32_t readLetterLine(const int32_t* histogram, FILE* file, int32_t& count, int32_t* positionTable,
                       int32_t* letterTable) {
    int32_t weight = 100;
    uint32_t score = 0;
    int c;
    while ((c = readByte(file)) != EOF && c > 32) {
        if (count <= maxCharsetLetters) ++count;
        if (count <= maxCharsetLetters) {
            letterTable[count] = c;
            positionTable[c] = count;
        }
        if (histogram != nullptr) score += uint32_t(histogram[c]) * uint32_t(weight);
        --weight;
    }
    if (c == '\r') readByte(file);
    return int32_t(score);
}

int64_t loadWords(TextDictionary& dictionary, FILE* file, int64_t position) {
    if (std::feof(file)) return position;
    uint8_t* text = dictionary.wordText.get();
    const int64_t capacity = dictionary.wordTextCapacity;
    const bool convert = dictionary.secondCharset == 5;
    for (;;) {
        const int64_t start = position;
        int64_t end = start;
        int c;
        while ((c = readByte(file)) != EOF && c > 32) {
            if (end >= capacity) return start;  // the store is full: as at the end of the file
            int32_t p = convert ? dictionary.lowerPosition[0][c] : 0;
            text[end++] = uint8_t(p > 0 ? dictionary.lowerLetter[5][p] : c);
        }
        if (c == EOF) return start;  // a last word without line end is dropped
        if (c == '\r') readByte(file);
        const int64_t length = end - start;
        position = start + length / 4 * 4 + 4;
        if (position > capacity) return start;
        text[end] = 0;
        numberWord(dictionary, text + start, int32_t(uint32_t(length)));
        if (dictionary.wordCount >= maxWordNumber || std::feof(file)) return position;
    }
}

std::optional<LoadError> loadDictionaries(TextDictionary& dictionary,
                                          const MemoryDictionary& builtIn, const int32_t* histogram,
                                          const std::optional<std::string>& mainPath,
                                          const std::optional<std::string>& shortPath,
                                          bool selectCharset) {
    std::optional<DictionaryPlace> mainPlace, shortPlace;
    if (mainPath) mainPlace = splitPath(*mainPath);
    if (shortPath) shortPlace = splitPath(*shortPath);
    const DictionaryPlace* first = mainPlace ? &*mainPlace : shortPlace ? &*shortPlace : nullptr;
    const DictionaryPlace* second = mainPlace && shortPlace ? &*shortPlace : nullptr;
    return loadFiles(dictionary, builtIn, histogram, first, second, selectCharset, selectCharset);
}

std::optional<LoadError> loadStreamDictionaries(TextDictionary& dictionary,
                                                const MemoryDictionary& builtIn, FILE* stream,
                                                const std::string& directory,
                                                int32_t& headerLength) {
    headerLength = 6;
    int32_t charset = 0;
    std::string shortSuffix, mainSuffix;
    if ((dictionary.textOptions & useDictionary) != 0) {
        if (!readHeaderByte(stream, charset) || charset > 5 || !readSuffix(stream, shortSuffix) ||
            !readSuffix(stream, mainSuffix)) {
            dictionary.secondCharset = 0;
            releaseWords(dictionary);
            clearLoadTables(dictionary);
            return LoadError{LoadError::CorruptHeader, std::string(), 0};
        }
        headerLength = int32_t(9 + shortSuffix.size() + mainSuffix.size());
    }
    dictionary.secondCharset = charset;
    DictionaryPlace mainPlace{directory, "temp_QORT_dict" + mainSuffix + ".dic"};
    DictionaryPlace shortPlace{directory, "temp_QORT_dict_sh" + shortSuffix + ".dic"};
    const DictionaryPlace* first = !mainSuffix.empty()    ? &mainPlace
                                   : !shortSuffix.empty() ? &shortPlace
                                                          : nullptr;
    const DictionaryPlace* second =
        !mainSuffix.empty() && !shortSuffix.empty() ? &shortPlace : nullptr;
    return loadFiles(dictionary, builtIn, nullptr, first, second, false, true);
}

}  // namespace zelko
