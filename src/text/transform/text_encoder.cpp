// The text encoder: one pass over the characters splits the file into words
// and other characters; words found in the dictionary (whole, or by a long
// prefix or suffix) become codewords, capitals move into marker bytes, bytes
// that would be misread are escaped, and spacing around punctuation may be
// normalised. Two-byte UTF-8 that turns out wrong restarts the pass once
// without folding it.
#include "text/transform/text_encoder.h"

#include <optional>

#include "platform/byte_io.h"
#include "text/dictionary/dictionary_loader.h"
#include "text/dictionary/word_table.h"
#include "text/transform/codewords.h"
#include "text/transform/letter_case.h"
#include "text/transform/option_bytes.h"
#include "text/transform/text_options.h"
#include "text/transform/text_stream.h"

namespace zelko {

namespace {

constexpr int escapeByte = 6;
constexpr int cancelSpaceByte = 8;
constexpr int caseEndByte = 12;
constexpr int upperRunByte = 14;
constexpr int capitalByte = 64;

enum class CaseState : int32_t { Lower, Capitalized, Upper };

// The encoder's working state for one pass over a file.
struct EncoderState {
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
};

class BodyEncoder {
  public:
    BodyEncoder(EncoderState& e, TextDictionary& dictionary, FILE* source, int32_t length,
                FILE* out)
        : dictionary(dictionary), e(e), source(source), length(length), out(out) {}

    void pass() {
        e.caseState = CaseState::Lower;
        e.letterCount = 0;
        e.previous = 0;
        e.firstRead = true;
        e.current = readCharacter();
        for (;;) {
            if (e.restartRequested) return;
            if (e.current < 0) {
                flushWord();
                return;
            }
            const int c = handle(e.current);
            if (e.restartRequested) return;
            e.previous = c;
            e.current = e.lookahead;
        }
    }

  private:
    bool option(int32_t bit) const { return (dictionary.textOptions & bit) != 0; }
    void put(int b) { writeByte(b, out); }

    // The next character: a byte, or under foldUtf8 a two-byte sequence of
    // U+0080..U+00FF as 128..255; -1 at the end. Anything else above 127
    // under foldUtf8 asks for a restart without it.
    int readCharacter() {
        int c = readByte(source);
        ++e.charIndex;
        if (c > 127 && option(foldUtf8)) {
            const int second = (c == 194 || c == 195) ? readByte(source) : -1;
            if (second < 128 || second > 191) {
                dictionary.textOptions &= ~foldUtf8;
                e.restartRequested = true;
                return -1;
            }
            c = (c - 194) * 64 + second;
        }
        if (e.firstRead) {
            e.firstRead = false;
            e.charIndex = 0;
        }
        return c;
    }

    // Handles one character and returns it as handled (letters in pair 0).
    int handle(int c) {
        const int s = dictionary.secondCharset;
        if (dictionary.isControlByte[c]) {
            flushWord();
            put(escapeByte);
            put(c);
            e.lookahead = readCharacter();
        } else if (isLowerLetter(dictionary, c, s)) {
            if (int p = dictionary.lowerPosition[s][c]; s > 0 && p > 0)
                c = dictionary.lowerLetter[0][p];
            lowerCaseLetter(c);
            e.lookahead = readCharacter();
        } else if (isUpperLetter(dictionary, c, s)) {
            if (int p = dictionary.upperPosition[s][c]; s > 0 && p > 0)
                c = dictionary.upperLetter[0][p];
            upperCaseLetter(c);
            e.lookahead = readCharacter();
        } else {
            flushWord();
            e.lookahead = readCharacter();
            if (!e.restartRequested) writeBySpaceRule(c);
        }
        return c;
    }

    void append(int c) {
        e.wordBuffer[e.letterCount++] = uint8_t(c);
        if (e.letterCount == EncoderState::wordLimit) flushWord();
    }

    void start(int c) {
        e.wordBuffer[0] = uint8_t(c);
        e.letterCount = 1;
    }

    void lowerCaseLetter(int c) {
        if (e.letterCount == 0) {
            e.caseState = CaseState::Lower;
            append(c);
        } else if (e.caseState != CaseState::Upper) {
            append(c);
        } else {
            flushWord();
            if (option(capitalCodes)) put(caseEndByte);
            start(c);
            e.caseState = CaseState::Lower;
        }
    }

    void upperCaseLetter(int c) {
        if (e.letterCount == 0) {
            e.caseState = CaseState::Capitalized;
            append(c);
        } else if (e.caseState == CaseState::Capitalized && e.letterCount == 1) {
            e.caseState = CaseState::Upper;
            append(c);
        } else if (e.caseState == CaseState::Upper) {
            append(c);
        } else {
            flushWord();
            start(c);
            e.caseState = CaseState::Capitalized;
        }
    }

    int32_t lookUp(const uint8_t* letters, int32_t count) const {
        return findWord(dictionary, letters, count);
    }

    void writeCodeword(int32_t wordNumber) {
        const Codeword code = codewordOf(dictionary, wordNumber);
        for (int32_t i = 0; i < code.length; ++i) put(code.bytes[i]);
    }

    void writeLiteral(const uint8_t* letters, int32_t count) {
        const int s = dictionary.secondCharset;
        for (int32_t i = 0; i < count; ++i)
            put(s > 0 ? fromPairZero(dictionary, letters[i], s) : letters[i]);
    }

    void flushWord() {
        const int32_t count = e.letterCount;
        if (count == 0) return;
        e.letterCount = 0;
        uint8_t* word = e.wordBuffer;
        int marker = -1;
        if (option(capitalCodes) && e.caseState == CaseState::Capitalized) {
            marker = capitalByte;
            word[0] = uint8_t(lowerOf(dictionary, word[0], 0));
        } else if (option(capitalCodes) && e.caseState == CaseState::Upper) {
            marker = upperRunByte;
            for (int32_t i = 0; i < count; ++i) word[i] = uint8_t(lowerOf(dictionary, word[i], 0));
        }
        if (marker >= 0) put(marker);
        if (!option(useDictionary)) return writeLiteral(word, count);
        if (int32_t n = lookUp(word, count); n > 0) return writeCodeword(n);

        // A part must be longer than partialMatchMinimum letters, and the rest
        // of the word must hold at least one letter.
        const int32_t shortestPart = dictionary.partialMatchMinimum + 1;
        if (option(wordPartSearch) && count > shortestPart) {
            int32_t prefixLength = 0, prefixNumber = 0;
            for (int32_t i = shortestPart; i < count; ++i) {
                if (int32_t n = lookUp(word, i); n > 0) {
                    prefixLength = i;
                    prefixNumber = n;
                }
            }
            if (prefixNumber > 0) {
                writeCodeword(prefixNumber);
                return writeLiteral(word + prefixLength, count - prefixLength);
            }
            for (int32_t j = count - 1; j >= shortestPart; --j) {
                if (int32_t n = lookUp(word + count - j, j); n > 0) {
                    writeLiteral(word, count - j);
                    return writeCodeword(n);
                }
            }
        }
        writeLiteral(word, count);
    }

    // Puts an artificial space between a word and the punctuation after it
    // (cancelled by byte 8), or between punctuation and a lower-case word
    // after it (skipped after byte 12), so both read as ordinary spacing.
    void writeBySpaceRule(int c) {
        if (!option(spaceCodes) || c <= 32) {
            put(c);
        } else if (isAsciiLetter(e.previous)) {
            if (e.charIndex < length) {
                put(' ');
                put(cancelSpaceByte);
            }
            put(c);
        } else if (e.lookahead >= 'a' && e.lookahead <= 'z') {
            put(c);
            put(caseEndByte);
            put(' ');
        } else {
            put(c);
        }
    }

    TextDictionary& dictionary;
    EncoderState& e;
    FILE* source;
    int32_t length;
    FILE* out;
};

// The path of a chosen dictionary, or none (its suffix length then set to 0).
std::optional<std::string> chosenPath(int32_t textOptions, const DictionaryCatalogue& catalogue,
                                      int32_t index, int32_t& suffixLength,
                                      const std::string& directory) {
    const bool usable = (textOptions & useDictionary) != 0 && suffixLength > 0 && index >= 0 &&
                        index < int32_t(catalogue.dictionaryFiles.size());
    if (!usable) {
        suffixLength = 0;
        return std::nullopt;
    }
    return directory + catalogue.dictionaryFiles[size_t(index)].diskName;
}

// The suffix of a dictionary's stored name: length bytes after its prefix.
void putSuffix(FILE* out, const DictionaryCatalogue& catalogue, int32_t index, int32_t prefixLength,
               int32_t length) {
    writeByte(length, out);
    if (length == 0) return;
    const std::string& name = catalogue.dictionaryFiles[size_t(index)].name;
    for (int32_t i = 0; i < length; ++i) {
        const size_t at = size_t(prefixLength + i);
        writeByte(at < name.size() ? name[at] : 0, out);
    }
}

}  // namespace

void encodeText(TextDictionary& dictionary, const DictionaryCatalogue& catalogue,
                const DetectionResult& detection, FILE* source, int32_t length, FILE* out,
                const std::string& directory) {
    dictionary.textOptions = detection.textOptions;
    dictionary.secondCharset = 0;
    int32_t mainSuffixLength = detection.mainSuffixLength;
    int32_t shortSuffixLength = detection.shortSuffixLength;
    const std::optional<std::string> mainPath = chosenPath(
        dictionary.textOptions, catalogue, detection.chosenDictionary, mainSuffixLength, directory);
    const std::optional<std::string> shortPath =
        chosenPath(dictionary.textOptions, catalogue, detection.chosenShortDictionary,
                   shortSuffixLength, directory);

    const int64_t start = ftello(out);
    EncoderState encoder;
    for (;;) {
        putBigEndian32(out, 0);
        const OptionBytes options = optionBytes(dictionary.textOptions);
        writeByte(options.first, out);
        writeByte(options.second, out);
        releaseWords(dictionary);
        if (auto error = loadDictionaries(dictionary, catalogue.builtIn, detection.sampleHistogram,
                                          mainPath, shortPath, true)) {
            std::printf("%s", loadErrorMessage(*error).c_str());
            return;
        }
        if ((dictionary.textOptions & useDictionary) != 0) {
            writeByte(dictionary.secondCharset, out);
            putSuffix(out, catalogue, detection.chosenShortDictionary, shortDictionaryPrefixLength,
                      shortSuffixLength);
            putSuffix(out, catalogue, detection.chosenDictionary, mainDictionaryPrefixLength,
                      mainSuffixLength);
        }
        BodyEncoder(encoder, dictionary, source, length, out).pass();
        if (!encoder.restartRequested) break;
        // The second pass overwrites the first; the file is not shortened.
        encoder.restartRequested = false;
        fseeko(out, start, SEEK_SET);
        fseeko(source, 0, SEEK_SET);
    }
    putBigEndian32(out, 0);
    const int64_t total = ftello(out);
    fseeko(out, start, SEEK_SET);
    putBigEndian32(out, uint32_t(total));
    fseeko(out, total, SEEK_SET);
}

}  // namespace zelko
