// The loaded dictionary: releasing and clearing its tables.
#include "text/dictionary/text_dictionary.h"

#include <cstring>

namespace zelko {

// Empties a TextDictionary in separate steps, so a caller can drop the words yet keep the hash, or
// zero the letter tables yet keep their counts. After releaseWords the hash still holds the old
// word numbers; findWord tests wordAt first and so answers 0.
void releaseWords(TextDictionary& dictionary) {
    dictionary.wordAt.reset();
    dictionary.wordLength.reset();
    dictionary.wordText.reset();
    dictionary.wordTextCapacity = 0;
    dictionary.wordCount = 0;
    dictionary.sharedWords = nullptr;
}

void clearCharsetTables(TextDictionary& dictionary) {
    std::memset(dictionary.upperPosition, 0, sizeof dictionary.upperPosition);
    std::memset(dictionary.lowerPosition, 0, sizeof dictionary.lowerPosition);
    std::memset(dictionary.upperLetter, 0, sizeof dictionary.upperLetter);
    std::memset(dictionary.lowerLetter, 0, sizeof dictionary.lowerLetter);
}

void clearLoadTables(TextDictionary& dictionary) {
    // Freed, not zeroed: buildByteClasses allocates a zero-filled hash when it finds none.
    dictionary.wordHash.reset();
    clearCharsetTables(dictionary);
    std::memset(dictionary.upperCount, 0, sizeof dictionary.upperCount);
    std::memset(dictionary.lowerCount, 0, sizeof dictionary.lowerCount);
}

}  // namespace zelko
