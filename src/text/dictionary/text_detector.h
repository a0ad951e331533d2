// Text detection: samples of a file decide the transform's options and which
// main and short dictionary (by their probe words) fit the file best.
#pragma once

#include <cstdint>
#include <cstdio>

#include "text/dictionary/wrt_state.h"

namespace zelko {

constexpr int32_t gapLimit = 1024;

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
// two-byte UTF-8 character. Leaves the file at its start.
void scanSamples(WrtState& state, FILE* file, int32_t sampleLength, int32_t sampleCount,
                 SampleScan& scan);

// Samples the file and sets textOptions (the caller starts it at 1229),
// chosenDictionary, chosenShortDictionary, previousShortDictionary and the
// suffix lengths. recordPeriod is set only when the file is judged a file of
// fixed-length records. Returns textOptions, always positive.
int32_t detectText(WrtState& state, FILE* file, int32_t sampleLength, int32_t sampleCount,
                   int32_t& recordPeriod);

}  // namespace zelko
