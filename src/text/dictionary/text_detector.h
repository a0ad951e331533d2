// Text detection: samples of a file decide the transform's options and which
// main and short dictionary (by their probe words) fit the file best.
#pragma once

#include <cstdint>
#include <cstdio>

#include "text/dictionary/dictionary_catalogue.h"
#include "text/dictionary/text_dictionary.h"

namespace zelko {

constexpr int32_t gapLimit = 1024;

// What the latest detection decided, zero before the first (as the file order
// expects; previousShortDictionary starts at -1 and carries to the next one).
struct DetectionResult {
    int32_t textOptions = 0;
    int32_t dictionaryHits[maxDictionaryFiles] = {};
    int32_t sampleHistogram[256] = {};
    int32_t chosenDictionary = 0;
    int32_t chosenShortDictionary = 0;
    int32_t previousShortDictionary = -1;
    int32_t mainSuffixLength = 0;
    int32_t shortSuffixLength = 0;
};

// What one pass over the samples measured.
struct SampleScan {
    int64_t lastSeen[256] = {};
    int32_t gapCount[gapLimit] = {};
    int32_t bestGap = 0;
    int32_t oddByteCount = 0;
    int32_t markupCount = 0;
    int32_t punctAfterLetter = 0;
    int32_t punctOther = 0;
    int32_t totalHits = 0;
    int32_t total = 0;  // sampleLength × sampleCount after shortening to the file
    bool highByteSeen = false;
};

// Reads the samples into scan, sampleHistogram and dictionaryHits (both
// cleared first); clears foldUtf8 in textOptions on a byte that is not a
// two-byte UTF-8 character. Letters are those of the catalogue and of pair 0
// of the dictionary's charset tables. Leaves the file at its start.
void scanSamples(DetectionResult& detection, const DictionaryCatalogue& catalogue,
                 const TextDictionary& dictionary, FILE* file, int32_t sampleLength,
                 int32_t sampleCount, SampleScan& scan);

// Samples the file and sets textOptions (the caller starts it at 1229),
// chosenDictionary, chosenShortDictionary, previousShortDictionary and the
// suffix lengths. recordPeriod is set only when the file is judged a file of
// fixed-length records. Returns textOptions, always positive.
int32_t detectText(DetectionResult& detection, const DictionaryCatalogue& catalogue,
                   const TextDictionary& dictionary, FILE* file, int32_t sampleLength,
                   int32_t sampleCount, int32_t& recordPeriod);

}  // namespace zelko
