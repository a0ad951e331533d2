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

// A longer run of letters is looked up in pieces of this length, which keeps the word buffer
// within bounds.
constexpr int32_t wordBufferLimit = 1023;

bool isAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Brings a sample's letter to the lower case form that the probe words are expected in. c indexes
// a table of bytes, so EOF must not be passed.
int foldLetter(const TextDictionary& dictionary, int c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    int32_t p = dictionary.upperPosition[0][c];
    return p > 0 ? dictionary.lowerLetter[0][p] : c;
}

// One word can carry tags of several dictionaries, and each gets its hit. totalHits grows with
// every one of them, so it equals the sum of dictionaryHits.
void countWord(DetectionResult& detection, const DictionaryCatalogue& catalogue, SampleScan& scan,
               const uint8_t* word, int32_t length) {
    auto range = catalogue.probeWords.equal_range(
        std::string_view(reinterpret_cast<const char*>(word), size_t(length)));
    for (auto entry = range.first; entry != range.second; ++entry) {
        ++detection.dictionaryHits[entry->second / probeTagsPerDictionary];
        ++scan.totalHits;
    }
}

// The index of the dictionary of the given kind with the best score
// hits × weight / kindHits, or -1; the best is held as a 32-bit float.
int32_t chooseDictionary(const DetectionResult& detection, const DictionaryCatalogue& catalogue,
                         bool shortKind, int32_t kindHits) {
    int32_t chosen = -1;
    // Besides meaning that nothing was found, this keeps the division below from dividing by zero.
    if (kindHits == 0) return chosen;
    float best = 0;
    for (int32_t i = 0; i < catalogue.dictionaryCount; ++i) {
        if (isShortDictionaryName(catalogue.dictionaryFiles[size_t(i)].name) != shortKind) continue;
        // The short dictionary chosen last time is favoured: with 50 hits of the kind, its 14
        // score 42 and beat another's 20, which score 40.
        double weight = shortKind && i == detection.previousShortDictionary ? 150 : 100;
        double score = detection.dictionaryHits[i] * weight / kindHits;
        // A score of 0 never wins. An exact tie keeps the earlier dictionary, as with 50 against
        // 50, but three dictionaries with one hit each score 33.33…, which the float rounds down,
        // so each later one wins in turn.
        if (score > double(best)) {
            best = float(score);
            chosen = i;
        }
    }
    return chosen;
}

}  // namespace

void scanSamples(DetectionResult& detection, const DictionaryCatalogue& catalogue,
                 const TextDictionary& dictionary, FILE* file, int32_t sampleLength,
                 int32_t sampleCount, SampleScan& scan) {
    scan = SampleScan();
    std::memset(detection.dictionaryHits, 0, sizeof detection.dictionaryHits);
    std::memset(detection.sampleHistogram, 0, sizeof detection.sampleHistogram);
    uint8_t word[wordBufferLimit + 1];
    int32_t wordLength = 0;
    int prev = 0;

    const int64_t size = fileLength(file);
    // When the samples would need more than the file holds, the whole file becomes a single
    // sample. An empty file then has length 0 and skips the loop.
    if (int64_t(sampleLength) * sampleCount > size) {
        sampleLength = int32_t(size);
        sampleCount = 1;
    }
    const int64_t step = size / sampleCount;
    // The word buffer, prev and the last positions carry over from one sample to the next.
    for (int32_t i = 0; sampleLength > 0 && i < sampleCount; ++i) {
        fseeko(file, i * step, SEEK_SET);
        // Counts passes of the loop, not bytes: a folded UTF-8 pair or a CR with its following
        // byte takes one pass, so a sample can read more than sampleLength bytes.
        int32_t remaining = sampleLength;
        int ch = readByte(file);
        // The position of ch in the whole file, counted from 1.
        int64_t pos = i * step + 1;
        while (ch != EOF) {
            --remaining;
            if (ch > 127) {
                scan.highByteSeen = true;
                if ((detection.textOptions & foldUtf8) != 0) {
                    if (ch == 0xC2 || ch == 0xC3) {
                        int y = readByte(file);  // consumed either way; pos does not grow
                        // Gives the Latin-1 code: C3 A9 becomes 64 + 169 = 233. The result lies in
                        // 128..255 and so still fits the byte tables. Any other sequence ends
                        // folding for the rest of the scan, and ch stays the raw lead byte.
                        if (y >= 0x80 && y <= 0xBF)
                            ch = (ch - 0xC2) * 64 + y;
                        else
                            detection.textOptions &= ~foldUtf8;
                    } else {
                        detection.textOptions &= ~foldUtf8;
                    }
                }
            }
            ++detection.sampleHistogram[ch];
            // Data in records of fixed length repeats bytes at the same distance, so the commonest
            // gap points to the record length. Repeats of prev are passed over; in a run of spaces
            // only the first sets lastSeen.
            if (ch != prev) {
                // A sample may run past the next one's start, so a gap can be negative.
                int64_t gap = pos - scan.lastSeen[ch];
                scan.lastSeen[ch] = pos;
                if (gap >= 0 && gap < gapLimit &&
                    ++scan.gapCount[gap] > scan.gapCount[scan.bestGap])
                    scan.bestGap = int32_t(gap);
            }
            // Control bytes other than tab, LF and CR are odd, and so are high bytes that no found
            // dictionary lists as a lower letter.
            if ((ch < 32 && ch != 9 && ch != 10 && ch != 13) ||
                (ch >= 128 && !catalogue.dictionaryLetter[ch]))
                ++scan.oddByteCount;
            if (ch == '<' || ch == '>') ++scan.markupCount;
            if (catalogue.dictionaryLetter[ch] || isAsciiLetter(ch)) {
                int letter = foldLetter(dictionary, ch);
                word[wordLength++] = uint8_t(letter);
                if (wordLength == wordBufferLimit) {
                    countWord(detection, catalogue, scan, word, wordLength);
                    wordLength = 0;
                }
                prev = letter;
            } else {
                // Any byte that is not a letter ends the word, so words are looked up whole and
                // never by their beginnings.
                if (wordLength >= 1) countWord(detection, catalogue, scan, word, wordLength);
                wordLength = 0;
                if (ch == '\r') {
                    // The byte after a CR only takes part in the tests below.
                    ch = readByte(file);
                    ++pos;
                }
                if (ch == '\n') {
                    prev = 10;
                } else {
                    // Digits count here too, while spaces and control bytes do not. The comma in
                    // "word," follows a letter; a bracket after a space goes to punctOther.
                    if (ch > 32) ++(isAsciiLetter(prev) ? scan.punctAfterLetter : scan.punctOther);
                    prev = ch;
                }
            }
            ch = readByte(file);
            ++pos;
            // The byte just read ahead is dropped here, as the next sample seeks to its own start.
            if (remaining <= 0) break;
        }
    }
    // The word still in the buffer when the last sample ends is not counted.
    fseeko(file, 0, SEEK_SET);
    // The planned amount, which the thresholds in detectText are measured against, not a count of
    // bytes read.
    scan.total = sampleLength * sampleCount;
}

// Works on detection.textOptions in place, so the caller must set it beforehand. recordPeriod
// keeps the caller's value unless the gap test near the end succeeds.
int32_t detectText(DetectionResult& detection, const DictionaryCatalogue& catalogue,
                   const TextDictionary& dictionary, FILE* file, int32_t sampleLength,
                   int32_t sampleCount, int32_t& recordPeriod) {
    SampleScan scan;
    scanSamples(detection, catalogue, dictionary, file, sampleLength, sampleCount, scan);
    const int32_t total = scan.total;
    int32_t& options = detection.textOptions;
    if (!scan.highByteSeen) options &= ~foldUtf8;

    const int32_t q = total / 25;
    int32_t markupFactor = 1;
    // Markup leaves less room for words, so the factor lowers the hit thresholds. With total
    // 10000, q is 400 and 900 brackets give 900 / 400 + 1 = 3. Testing q > 0 avoids a division by
    // zero for totals under 25.
    if (scan.markupCount > q && q > 0) markupFactor = scan.markupCount / q + 1;

    int32_t shortHits = 0;
    for (int32_t i = 0; i < catalogue.dictionaryCount; ++i)
        if (isShortDictionaryName(catalogue.dictionaryFiles[size_t(i)].name))
            shortHits += detection.dictionaryHits[i];
    // Each kind is scored against its own hits, so a strong main dictionary does not push down the
    // short ones.
    const int32_t mainHits = scan.totalHits - shortHits;

    int32_t& chosenMain = detection.chosenDictionary;
    int32_t& chosenShort = detection.chosenShortDictionary;
    chosenMain = chooseDictionary(detection, catalogue, false, mainHits);
    chosenShort = chooseDictionary(detection, catalogue, true, shortHits);
    // With total 10000 and factor 1 a short dictionary needs 121 hits, with factor 3 only 40, and
    // never fewer than 10.
    if (chosenShort >= 0 && (detection.dictionaryHits[chosenShort] < total / (markupFactor * 82) ||
                             detection.dictionaryHits[chosenShort] < 10))
        chosenShort = -1;
    // Beside a main dictionary the short one stays only with strictly more hits; both are then
    // kept.
    if (chosenMain >= 0 && chosenShort >= 0 &&
        detection.dictionaryHits[chosenMain] >= detection.dictionaryHits[chosenShort])
        chosenShort = -1;
    // Stored after the tests above, so a rejected dictionary gets no bonus in the next call.
    detection.previousShortDictionary = chosenShort;

    int32_t hits = 0;
    detection.mainSuffixLength = detection.shortSuffixLength = 0;
    if (chosenMain >= 0) {
        hits += detection.dictionaryHits[chosenMain];
        detection.mainSuffixLength =
            dictionarySuffixLength(catalogue.dictionaryFiles[size_t(chosenMain)].name);
    }
    if (chosenShort >= 0) {
        hits += detection.dictionaryHits[chosenShort];
        detection.shortSuffixLength =
            dictionarySuffixLength(catalogue.dictionaryFiles[size_t(chosenShort)].name);
    }

    int32_t limit = total;
    if (scan.oddByteCount > q) {
        options &= ~(textMode | spaceCodes);
        // More than 4% odd bytes doubles the hits required below: for total 10000 and factor 1,
        // 192 instead of 96.
        limit = 2 * total;
    }
    // A chosen dictionary whose name has no suffix counts as none here.
    if ((detection.mainSuffixLength <= 0 && detection.shortSuffixLength <= 0) ||
        hits < limit / (markupFactor * 104) || hits < 25)
        options &= ~useDictionary;
    // With 100 marks after letters, 50 others are still accepted and 51 are not.
    if (2 * scan.punctOther > scan.punctAfterLetter) options &= ~spaceCodes;
    if ((options & useDictionary) == 0) options = 0;
    // Count times gap estimates the bytes covered by records: a gap of 16 seen 5000 times gives
    // 80000 and passes. Clearing all options just above also clears textMode, which opens this
    // test to files without enough dictionary hits.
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
