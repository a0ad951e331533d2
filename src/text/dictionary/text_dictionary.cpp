// The loaded dictionary: construction and clearing.
#include "text/dictionary/text_dictionary.h"

#include <algorithm>
#include <cstring>

namespace zelko {

TextDictionary::TextDictionary() : wordHash(wordHashSize, 0), pairTable(65536, 0) {}

void releaseWords(TextDictionary& dictionary) {
    dictionary.wordAt.reset();
    dictionary.wordLength.reset();
    dictionary.wordText.reset();
    dictionary.wordTextCapacity = 0;
    dictionary.wordCount = 0;
}

void clearCharsetTables(TextDictionary& dictionary) {
    std::memset(dictionary.upperPosition, 0, sizeof dictionary.upperPosition);
    std::memset(dictionary.lowerPosition, 0, sizeof dictionary.lowerPosition);
    std::memset(dictionary.upperLetter, 0, sizeof dictionary.upperLetter);
    std::memset(dictionary.lowerLetter, 0, sizeof dictionary.lowerLetter);
}

void clearLoadTables(TextDictionary& dictionary) {
    std::fill(dictionary.wordHash.begin(), dictionary.wordHash.end(), 0);
    clearCharsetTables(dictionary);
    std::memset(dictionary.upperCount, 0, sizeof dictionary.upperCount);
    std::memset(dictionary.lowerCount, 0, sizeof dictionary.lowerCount);
    std::fill(dictionary.pairTable.begin(), dictionary.pairTable.end(), 0);
}

}  // namespace zelko
