// Helpers for the transform tests: a state with the built-in dictionary
// chosen as the detector would choose it, and encoding and decoding through
// a TextFilter as packing and reading an archive do.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "support/scratch_directory.h"
#include "support/text_objects.h"
#include "text/dictionary/dictionary_source.h"
#include "text/dictionary/text_dictionary.h"
#include "text/dictionary/word_table.h"
#include "text/transform/codewords.h"
#include "filters/text_filter.h"

namespace zelko::testing {

// 1228: wordPartSearch, useDictionary, textMode, spaceCodes, capitalCodes.
constexpr int32_t optionsWithoutUtf8 = 1228;
constexpr int32_t detectorOptions = 1229;  // the same with foldUtf8

// Fresh text objects whose built-in dictionary is the chosen main
// dictionary, as the detector leaves them for an English text.
inline std::unique_ptr<TextObjects> builtInState(int32_t textOptions = detectorOptions) {
    auto state = std::make_unique<TextObjects>(builtInDictionaryEntry());
    state->dictionary.textOptions = textOptions;
    state->detection.textOptions = textOptions;
    state->catalogue.dictionaryFiles = {{"temp_QORT_dict1.dic", "temp_qort_dict1.dic"}};
    state->catalogue.dictionaryCount = 1;
    state->detection.chosenDictionary = 0;
    state->detection.chosenShortDictionary = -1;
    state->detection.mainSuffixLength = 1;
    state->detection.shortSuffixLength = 0;
    return state;
}

// The stream the encoder writes for text.
inline std::string encodeText(TextObjects& state, const std::string& text,
                              const std::string& directory) {
    TextFilter filter(nullptr, state.work(), directory);
    FILE* source = streamOf(text);
    filter.transformedFile = std::tmpfile();
    filter.encode(source, int32_t(text.size()));
    std::string stream = contentsOf(filter.transformedFile);
    std::fclose(filter.transformedFile);
    filter.transformedFile = nullptr;
    std::fclose(source);
    return stream;
}

struct Decoded {
    std::string bytes;  // every decode result of 0..255, in order
    int32_t minusOnes = 0;
    int32_t fetchCount = 0;
    bool restoreFailed = false;
};

// Calls decode calls times on a filter that reads stream as packFile does.
inline Decoded decodeStream(TextObjects& state, const std::string& stream, int64_t calls,
                            const std::string& directory) {
    TextFilter filter(nullptr, state.work(), directory);
    filter.transformedFile = streamOf(stream);
    Decoded out;
    for (int64_t i = 0; i < calls; ++i) {
        int c = filter.decode();
        if (c < 0)
            ++out.minusOnes;
        else
            out.bytes += char(c);
    }
    out.fetchCount = filter.fetchCount;
    out.restoreFailed = filter.restoreFailed;
    std::fclose(filter.transformedFile);
    filter.transformedFile = nullptr;
    return out;
}

// A stream around body with the given option bytes and the built-in
// dictionary named (header 10 bytes).
inline std::string streamWithBody(const std::string& body, int optionByte2 = 0x30,
                                  int optionByte1 = 0x5B) {
    std::string stream(4, '\0');
    stream += char(optionByte1);
    stream += char(optionByte2);
    stream += std::string(
        "\0\0\1"
        "1",
        4);
    stream += body;
    stream += std::string(4, '\0');
    uint32_t total = uint32_t(stream.size());
    for (int i = 0; i < 4; ++i) stream[size_t(i)] = char(total >> (24 - 8 * i) & 255);
    return stream;
}

// The body form of a lower-case word: its codeword when the dictionary has
// it, else its letters.
inline std::string wordForm(const TextDictionary& dictionary, const std::string& word) {
    int32_t n =
        findWord(dictionary, reinterpret_cast<const uint8_t*>(word.data()), int32_t(word.size()));
    if (n == 0) return word;
    Codeword code = codewordOf(dictionary, n);
    return std::string(reinterpret_cast<const char*>(code.bytes), size_t(code.length));
}

inline std::string hexBytes(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        if (!hex.empty()) hex += ' ';
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

}  // namespace zelko::testing
