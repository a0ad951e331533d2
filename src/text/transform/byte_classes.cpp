// Code bytes are the bytes 128..255 that are no letter of the file's charset
// pair; the marker bytes and the code bytes are escaped when they are text.
#include "text/transform/byte_classes.h"

#include <cstring>

#include "text/transform/text_options.h"

namespace zelko {

bool buildByteClasses(WrtState& state) {
    const int32_t options = state.textOptions;
    const bool dictionary = (options & useDictionary) != 0;
    const int32_t s = state.secondCharset;
    for (int b = 0; b < 256; ++b) {
        bool code = b >= 128;
        if (dictionary) {
            if (state.lowerPosition[s][b] > 0) code = false;
            if (state.upperPosition[s][b] > 0 && (options & capitalCodes) == 0) code = false;
        }
        state.isCodeByte[b] = code;
        bool marker = b == 6 || b == 7 || b == 12 || b == 14 || b == 64 ||
                      (b == 8 && (options & spaceCodes) != 0);
        state.isControlByte[b] = (dictionary && code) || marker;
    }
    std::memset(state.codeBytes, 0, sizeof state.codeBytes);
    std::memset(state.codeIndex, 0, sizeof state.codeIndex);
    state.codeByteCount = 0;
    for (int b = 0; b < 256; ++b) {
        if (!state.isCodeByte[b]) continue;
        state.codeIndex[b] = state.codeByteCount;
        state.codeBytes[state.codeByteCount++] = b;
    }
    if (!dictionary) return true;
    state.wordAt.reset(
        static_cast<const uint8_t**>(std::calloc(maxWordNumber + 1, sizeof(uint8_t*))));
    state.wordLength.reset(static_cast<uint8_t*>(std::calloc(maxWordNumber + 1, 1)));
    return state.wordAt != nullptr && state.wordLength != nullptr;
}

}  // namespace zelko
