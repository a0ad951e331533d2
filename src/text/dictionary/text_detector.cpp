// The detector reads up to sampleCount stretches of sampleLength bytes spread
// over the file, in one pass, and decides from byte statistics and
// dictionary hits. Scores are compared as 32-bit floats: that decides ties.
#include "text/dictionary/text_detector.h"

#include <cstring>
#include <string_view>

#include "platform/byte_io.h"
#include "text/dictionary/dictionary_loader.h"
#include "text/dictionary/dictionary_search.h"
#include "text/transform/text_options.h"

namespace zelko {

namespace {

constexpr int32_t wordBufferLimit = 1023;

bool isAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int foldLetter(const WrtState& state, int c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    int32_t p = state.upperPosition[0][c];
    return p > 0 ? state.lowerLetter[0][p] : c;
}

void countWord(WrtState& state, SampleScan& scan, const uint8_t* word, int32_t length) {
    auto range = state.probeWords.equal_range(
        std::string_view(reinterpret_cast<const char*>(word), size_t(length)));
    for (auto entry = range.first; entry != range.second; ++entry) {
        ++state.dictionaryHits[entry->second / probeTagsPerDictionary];
        ++scan.totalHits;
    }
}

// The index of the dictionary of the given kind with the best score
// hits × weight / kindHits, or -1; the best is held as a 32-bit float.
int32_t chooseDictionary(const WrtState& state, bool shortKind, int32_t kindHits) {
    int32_t chosen = -1;
    if (kindHits == 0) return chosen;
    float best = 0;
    for (int32_t i = 0; i < state.dictionaryCount; ++i) {
        if (isShortDictionaryName(state.dictionaryFiles[size_t(i)].name) != shortKind) continue;
        double weight = shortKind && i == state.previousShortDictionary ? 150 : 100;
        double score = state.dictionaryHits[i] * weight / kindHits;
        if (score > double(best)) {
            best = float(score);
            chosen = i;
        }
    }
    return chosen;
}

}  // namespace

void scanSamples(WrtState& state, FILE* file, int32_t sampleLength, int32_t sampleCount,
                 SampleScan& scan) {
    scan = SampleScan();
    std::memset(state.dictionaryHits, 0, sizeof state.dictionaryHits);
    std::memset(state.sampleHistogram, 0, sizeof state.sampleHistogram);
    uint8_t word[wordBufferLimit + 1];
    int32_t wordLength = 0;
    int prev = 0;

    const int64_t size = fileLength(file);
    if (int64_t(sampleLength) * sampleCount > size) {
        sampleLength = int32_t(size);
        sampleCount = 1;
    }
    const int64_t step = size / sampleCount;
    for (int32_t i = 0; sampleLength > 0 && i < sampleCount; ++i) {
        fseeko(file, i * step, SEEK_SET);
        int32_t remaining = sampleLength;
        int ch = readByte(file);
        int64_t pos = i * step + 1;
        while (ch != EOF) {
            --remaining;
            if (ch > 127) {
                scan.highByteSeen = true;
                if ((state.textOptions & foldUtf8) != 0) {
                    if (ch == 0xC2 || ch == 0xC3) {
                        int y = readByte(file);  // consumed either way; pos does not grow
                        if (y >= 0x80 && y <= 0xBF)
                            ch = (ch - 0xC2) * 64 + y;
                        else
                            state.textOptions &= ~foldUtf8;
                    } else {
                        state.textOptions &= ~foldUtf8;
                    }
                }
            }
            ++state.sampleHistogram[ch];
            if (ch != prev) {
                // A sample may run past the next one's start, so a gap can be negative.
                int64_t gap = pos - scan.lastSeen[ch];
                scan.lastSeen[ch] = pos;
                if (gap >= 0 && gap < gapLimit &&
                    ++scan.gapCount[gap] > scan.gapCount[scan.bestGap])
                    scan.bestGap = int32_t(gap);
            }
            if ((ch < 32 && ch != 9 && ch != 10 && ch != 13) ||
                (ch >= 128 && !state.dictionaryLetter[ch]))
                ++scan.oddByteCount;
            if (ch == '<' || ch == '>') ++scan.markupCount;
            if (state.dictionaryLetter[ch] || isAsciiLetter(ch)) {
                int letter = foldLetter(state, ch);
                word[wordLength++] = uint8_t(letter);
                if (wordLength == wordBufferLimit) {
                    countWord(state, scan, word, wordLength);
                    wordLength = 0;
                }
                prev = letter;
            } else {
                if (wordLength >= 1) countWord(state, scan, word, wordLength);
                wordLength = 0;
                if (ch == '\r') {
                    // The byte after a CR only takes part in the tests below.
                    ch = readByte(file);
                    ++pos;
                }
                if (ch == '\n') {
                    prev = 10;
                } else {
                    if (ch > 32) ++(isAsciiLetter(prev) ? scan.punctAfterLetter : scan.punctOther);
                    prev = ch;
                }
            }
            ch = readByte(file);
            ++pos;
            if (remaining <= 0) break;
        }
    }
    // The word still in the buffer when the last sample ends is not counted.
    fseeko(file, 0, SEEK_SET);
    scan.total = sampleLength * sampleCount;
}

int32_t detectText(WrtState& state, FILE* file, int32_t sampleLength, int32_t sampleCount,
                   int32_t& recordPeriod) {
    SampleScan scan;
    scanSamples(state, file, sampleLength, sampleCount, scan);
    const int32_t total = scan.total;
    int32_t& options = state.textOptions;
    if (!scan.highByteSeen) options &= ~foldUtf8;

    const int32_t q = total / 25;
    int32_t markupFactor = 1;
    if (scan.markupCount > q && q > 0) markupFactor = scan.markupCount / q + 1;

    int32_t shortHits = 0;
    for (int32_t i = 0; i < state.dictionaryCount; ++i)
        if (isShortDictionaryName(state.dictionaryFiles[size_t(i)].name))
            shortHits += state.dictionaryHits[i];
    const int32_t mainHits = scan.totalHits - shortHits;

    int32_t& chosenMain = state.chosenDictionary;
    int32_t& chosenShort = state.chosenShortDictionary;
    chosenMain = chooseDictionary(state, false, mainHits);
    chosenShort = chooseDictionary(state, true, shortHits);
    if (chosenShort >= 0 && (state.dictionaryHits[chosenShort] < total / (markupFactor * 82) ||
                             state.dictionaryHits[chosenShort] < 10))
        chosenShort = -1;
    if (chosenMain >= 0 && chosenShort >= 0 &&
        state.dictionaryHits[chosenMain] >= state.dictionaryHits[chosenShort])
        chosenShort = -1;
    state.previousShortDictionary = chosenShort;

    int32_t hits = 0;
    state.mainSuffixLength = state.shortSuffixLength = 0;
    if (chosenMain >= 0) {
        hits += state.dictionaryHits[chosenMain];
        state.mainSuffixLength =
            dictionarySuffixLength(state.dictionaryFiles[size_t(chosenMain)].name);
    }
    if (chosenShort >= 0) {
        hits += state.dictionaryHits[chosenShort];
        state.shortSuffixLength =
            dictionarySuffixLength(state.dictionaryFiles[size_t(chosenShort)].name);
    }

    int32_t limit = total;
    if (scan.oddByteCount > q) {
        options &= ~(textMode | spaceCodes);
        limit = 2 * total;
    }
    if ((state.mainSuffixLength <= 0 && state.shortSuffixLength <= 0) ||
        hits < limit / (markupFactor * 104) || hits < 25)
        options &= ~useDictionary;
    if (2 * scan.punctOther > scan.punctAfterLetter) options &= ~spaceCodes;
    if ((options & useDictionary) == 0) options = 0;
    if (scan.gapCount[scan.bestGap] * scan.bestGap > 65536 && (options & textMode) == 0) {
        recordPeriod = scan.bestGap;
        options &= ~useDictionary;
    }
    if ((options & (textMode | useDictionary)) == 0)
        options = textMode | useDictionary;
    else
        options |= textMode | useDictionary;
    return options;
}

}  // namespace zelko
