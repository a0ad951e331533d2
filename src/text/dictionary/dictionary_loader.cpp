// Dictionary loading: line 1, six charset pairs, then one word per line. The
// first load file's charset pairs decide the file's pair; the words of the
// second file (the short dictionary) get the lowest numbers.
#include "text/dictionary/dictionary_loader.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_io.h"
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
void readCharsetPairs(WrtState& state, FILE* file, int32_t score[charsetPairCount]) {
    for (int k = 0; k < charsetPairCount; ++k) {
        uint32_t upper = uint32_t(readLetterLine(state, file, state.upperCount[k],
                                                 state.upperPosition[k], state.upperLetter[k]));
        uint32_t lower = uint32_t(readLetterLine(state, file, state.lowerCount[k],
                                                 state.lowerPosition[k], state.lowerLetter[k]));
        score[k] = int32_t(upper + lower);
    }
}

// The pair of pairs 1..4 whose letters the samples hold most (ties: lower
// index; none: pair 0), or the fallback pair 5 when none scores.
void chooseSecondCharset(WrtState& state, const int32_t score[charsetPairCount]) {
    int best = 0;
    for (int k = 1; k <= 4; ++k)
        if (score[k] > score[best]) best = k;
    state.secondCharset = best;
    if (score[best] == 0 && state.lowerCount[5] > 0) state.secondCharset = 5;
}

// Pair 0's lines must have equal lengths of at most 255 letters; the chosen
// pair's lines must have that same length. Prints the failing check.
bool charsetsAgree(const WrtState& state, const std::string& justRead,
                   const std::string& firstPath) {
    if (state.upperCount[0] != state.lowerCount[0] || state.lowerCount[0] > maxCharsetLetters) {
        std::printf("Bad the first charset in %s (the 2nd and the 3rd line length are different)\n",
                    justRead.c_str());
        return false;
    }
    const int s = state.secondCharset;
    if (state.upperCount[s] != state.lowerCount[s] || state.lowerCount[s] != state.lowerCount[0]) {
        std::printf(
            "Bad the second charset in %s (the %dth and the %dth line length are different)\n",
            firstPath.c_str(), 2 * s + 2, 2 * s + 3);
        return false;
    }
    return true;
}

// Gives the word its number unless it is loaded already, its three slots are
// taken, or the numbers are used up.
void numberWord(WrtState& state, const uint8_t* word, int32_t length) {
    if (state.wordCount >= maxWordNumber) return;
    ProbeSlots probes = probeSlots(word, length);
    for (uint32_t slotIndex : probes.slot) {
        int32_t& slot = state.wordHash[slotIndex];
        if (slot == 0) {
            int32_t n = ++state.wordCount;
            slot = n;
            state.wordAt[n] = word;
            state.wordLength[n] = uint8_t(length);
            return;
        }
        if (state.wordLength[slot] == length &&
            (length == 0 || std::memcmp(state.wordAt[slot], word, size_t(length)) == 0))
            return;
    }
}

void closeFile(FILE* file) {
    if (file != nullptr) std::fclose(file);
}

bool failLoad(WrtState& state, FILE* first, FILE* second) {
    closeFile(first);
    closeFile(second);
    releaseWords(state);
    return false;
}

void reportUnopened(const DictionaryPlace& place) {
    std::printf("Can't open dictionary %s\n", place.path().c_str());
}

// The load shared by both sides. first and second may be absent; the second
// file's words are numbered first. With chooseCharset the first file's pairs
// choose secondCharset; with clearAfterPairFive the charset tables are
// emptied after a pair 5 load, whose words were converted while loading.
bool loadFiles(WrtState& state, const DictionaryPlace* first, const DictionaryPlace* second,
               bool chooseCharset, bool clearAfterPairFive) {
    releaseWords(state);
    clearLoadTables(state);
    if (first == nullptr || (state.textOptions & useDictionary) == 0) {
        buildByteClasses(state);
        return true;
    }
    FILE* a = openDictionary(state.builtIn, first->directory, first->name);
    if (a == nullptr) {
        reportUnopened(*first);
        return false;
    }
    int64_t bytes = fileLength(a);
    skipNumber(a);
    skipLine(a);
    int32_t score[charsetPairCount];
    readCharsetPairs(state, a, score);
    if (chooseCharset) chooseSecondCharset(state, score);
    if (!charsetsAgree(state, first->path(), first->path())) return failLoad(state, a, nullptr);

    // The second file is opened now for its size; a failure is reported below.
    FILE* b = second != nullptr ? openDictionary(state.builtIn, second->directory, second->name)
                                : nullptr;
    if (b != nullptr) bytes += fileLength(b);
    // A word line of L bytes takes at most L + 4 bytes of store and L + 1 of file.
    state.wordTextCapacity = 4 * bytes;
    state.wordText.reset(static_cast<uint8_t*>(
        std::calloc(size_t(std::max<int64_t>(state.wordTextCapacity, 1)), 1)));
    if (state.wordText == nullptr) {
        closeFile(a);
        closeFile(b);
        state.wordTextCapacity = 0;
        buildByteClasses(state);
        return true;
    }
    int64_t position = 0;
    if (second != nullptr) {
        if (b == nullptr) {
            reportUnopened(*second);
            return failLoad(state, a, nullptr);
        }
        skipLine(b);
        readCharsetPairs(state, b, score);
        if (!charsetsAgree(state, second->path(), first->path())) return failLoad(state, a, b);
        if (!buildByteClasses(state)) return failLoad(state, a, b);
        position = loadWords(state, b, position);
        std::fclose(b);
    } else if (!buildByteClasses(state)) {
        return failLoad(state, a, nullptr);
    }
    loadWords(state, a, position);
    if (clearAfterPairFive && state.secondCharset == 5) clearCharsetTables(state);
    std::fclose(a);
    return true;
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

int64_t fileLength(FILE* file) {
    int64_t length = 0;
    if (fseeko(file, 0, SEEK_END) == 0) length = std::max<int64_t>(ftello(file), 0);
    fseeko(file, 0, SEEK_SET);
    return length;
}

int32_t readTrailerNumber(FILE* stream) {
    if (fseeko(stream, -4, SEEK_END) != 0) return 0;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        int c = readByte(stream);
        if (c == EOF) return 0;
        value = value << 8 | uint32_t(c);
    }
    return int32_t(value);
}

void skipLine(FILE* file) {
    int c;
    do c = readByte(file);
    while (c != EOF && c >= 32);
    if (c == '\r') readByte(file);
}

int32_t readLetterLine(WrtState& state, FILE* file, int32_t& count, int32_t* positionTable,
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
        score += uint32_t(state.sampleHistogram[c]) * uint32_t(weight);
        --weight;
    }
    if (c == '\r') readByte(file);
    return int32_t(score);
}

int64_t loadWords(WrtState& state, FILE* file, int64_t position) {
    if (std::feof(file)) return position;
    uint8_t* text = state.wordText.get();
    const int64_t capacity = state.wordTextCapacity;
    const bool convert = state.secondCharset == 5;
    for (;;) {
        const int64_t start = position;
        int64_t end = start;
        int c;
        while ((c = readByte(file)) != EOF && c > 32) {
            if (end >= capacity) return start;  // the store is full: as at the end of the file
            int32_t p = convert ? state.lowerPosition[0][c] : 0;
            text[end++] = uint8_t(p > 0 ? state.lowerLetter[5][p] : c);
        }
        if (c == EOF) return start;  // a last word without line end is dropped
        if (c == '\r') readByte(file);
        const int64_t length = end - start;
        position = start + length / 4 * 4 + 4;
        if (position > capacity) return start;
        text[end] = 0;
        numberWord(state, text + start, int32_t(uint32_t(length)));
        if (state.wordCount >= maxWordNumber || std::feof(file)) return position;
    }
}

bool loadDictionaries(WrtState& state, const std::optional<std::string>& mainPath,
                      const std::optional<std::string>& shortPath, bool selectCharset) {
    std::optional<DictionaryPlace> mainPlace, shortPlace;
    if (mainPath) mainPlace = splitPath(*mainPath);
    if (shortPath) shortPlace = splitPath(*shortPath);
    const DictionaryPlace* first = mainPlace ? &*mainPlace : shortPlace ? &*shortPlace : nullptr;
    const DictionaryPlace* second = mainPlace && shortPlace ? &*shortPlace : nullptr;
    return loadFiles(state, first, second, selectCharset, selectCharset);
}

bool loadStreamDictionaries(WrtState& state, FILE* stream, const std::string& directory,
                            int32_t& headerLength) {
    headerLength = 6;
    int32_t charset = 0;
    std::string shortSuffix, mainSuffix;
    if ((state.textOptions & useDictionary) != 0) {
        if (!readHeaderByte(stream, charset) || charset > 5 || !readSuffix(stream, shortSuffix) ||
            !readSuffix(stream, mainSuffix)) {
            std::printf("File is corrupted!\n");
            state.secondCharset = 0;
            releaseWords(state);
            clearLoadTables(state);
            return false;
        }
        headerLength = int32_t(9 + shortSuffix.size() + mainSuffix.size());
    }
    state.secondCharset = charset;
    DictionaryPlace mainPlace{directory, "temp_QORT_dict" + mainSuffix + ".dic"};
    DictionaryPlace shortPlace{directory, "temp_QORT_dict_sh" + shortSuffix + ".dic"};
    const DictionaryPlace* first = !mainSuffix.empty()    ? &mainPlace
                                   : !shortSuffix.empty() ? &shortPlace
                                                          : nullptr;
    const DictionaryPlace* second =
        !mainSuffix.empty() && !shortSuffix.empty() ? &shortPlace : nullptr;
    return loadFiles(state, first, second, false, true);
}

}  // namespace zelko
