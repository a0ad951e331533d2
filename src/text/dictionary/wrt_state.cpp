// The transform's process-wide state: construction, teardown and clearing.
#include "text/dictionary/wrt_state.h"

#include <algorithm>
#include <cstring>

namespace zelko {

// Sets up, empties and tears down a WrtState. The constructors give wordHash and pairTable their
// full size, and clearLoadTables zeroes them in place without changing it. releaseWords touches
// neither, so until clearLoadTables runs, wordHash still holds the numbers of words that are gone.
WrtState::WrtState() : wordHash(wordHashSize, 0), pairTable(65536, 0) {}

// Delegates first, so the tables have their size before the entry is moved in.
WrtState::WrtState(MemoryDictionary builtInEntry) : WrtState() {
    builtIn = std::move(builtInEntry);
}

WrtState::~WrtState() {
    releaseWords(*this);
    dictionaryFiles.clear();
    probeWords.clear();
}

void releaseWords(WrtState& state) {
    state.wordAt.reset();
    state.wordLength.reset();
    state.wordText.reset();
    state.wordTextCapacity = 0;
    state.wordCount = 0;
}

void clearCharsetTables(WrtState& state) {
    std::memset(state.upperPosition, 0, sizeof state.upperPosition);
    std::memset(state.lowerPosition, 0, sizeof state.lowerPosition);
    std::memset(state.upperLetter, 0, sizeof state.upperLetter);
    std::memset(state.lowerLetter, 0, sizeof state.lowerLetter);
}

void clearLoadTables(WrtState& state) {
    std::fill(state.wordHash.begin(), state.wordHash.end(), 0);
    clearCharsetTables(state);
    std::memset(state.upperCount, 0, sizeof state.upperCount);
    std::memset(state.lowerCount, 0, sizeof state.lowerCount);
    std::fill(state.pairTable.begin(), state.pairTable.end(), 0);
}

}  // namespace zelko
