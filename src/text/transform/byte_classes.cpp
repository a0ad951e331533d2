// Code bytes are the bytes 128..255 that are no letter of the file's charset
// pair; the marker bytes and the code bytes are escaped when they are text.
#include "text/transform/byte_classes.h"

#include <cstring>

#include "text/transform/text_options.h"

namespace zelko {

bool buildByteClasses(TextDictionary& dictionary, bool withWordTables) {
    const int32_t options = dictionary.textOptions;
    const bool withDictionary = (options & useDictionary) != 0;
    const int32_t s = dictionary.secondCharset;
    for (int b = 0; b < 256; ++b) {
        bool code = b >= 128;
        if (withDictionary) {
            if (dictionary.lowerPosition[s][b] > 0) code = false;
            if (dictionary.upperPosition[s][b] > 0 && (options & capitalCodes) == 0) code = false;
        }
        dictionary.isCodeByte[b] = code;
        bool marker = b == 6 || b == 7 || b == 12 || b == 14 || b == 64 ||
                      (b == 8 && (options & spaceCodes) != 0);
        dictionary.isControlByte[b] = (withDictionary && code) || marker;
    }
    std::memset(dictionary.codeBytes, 0, sizeof dictionary.codeBytes);
    std::memset(dictionary.codeIndex, 0, sizeof dictionary.codeIndex);
    dictionary.codeByteCount = 0;
    for (int b = 0; b < 256; ++b) {
        if (!dictionary.isCodeByte[b]) continue;
        dictionary.codeIndex[b] = dictionary.codeByteCount;
        dictionary.codeBytes[dictionary.codeByteCount++] = b;
    }
    if (!withDictionary || !withWordTables) return true;
    dictionary.wordAt.reset(
        static_cast<const uint8_t**>(std::calloc(maxWordNumber + 1, sizeof(uint8_t*))));
    dictionary.wordLength.reset(static_cast<uint8_t*>(std::calloc(maxWordNumber + 1, 1)));
    // A hash left by an earlier load stays as it was, until a load clears it.
    if (dictionary.wordHash == nullptr)
        dictionary.wordHash.reset(
            static_cast<int32_t*>(std::calloc(wordHashSize, sizeof(int32_t))));
    return dictionary.wordAt != nullptr && dictionary.wordLength != nullptr &&
           dictionary.wordHash != nullptr;
}

}  // namespace zelko
