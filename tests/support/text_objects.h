// A run's three text objects side by side, as the tests hand them to the
// selection, the transform and the filters.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "text/dictionary/dictionary_catalogue.h"
#include "text/dictionary/dictionary_loader.h"
#include "text/dictionary/dictionary_search.h"
#include "text/dictionary/text_detector.h"
#include "text/dictionary/text_dictionary.h"
#include "filters/text_filter.h"

namespace zelko::testing {

struct TextObjects {
    explicit TextObjects(MemoryDictionary builtIn = {}) : catalogue(std::move(builtIn)) {}

    TextDictionary dictionary;
    DictionaryCatalogue catalogue;
    DetectionResult detection;

    TextWork work() { return TextWork{dictionary, catalogue, detection}; }

    // Where a function needs only the dictionary, the objects stand for it.
    operator TextDictionary&() { return dictionary; }
    operator const TextDictionary&() const { return dictionary; }
};

// The loaders as the encoder and the decoder call them: true when loaded,
// otherwise the reason printed as they print it.
inline bool printedFailure(const std::optional<LoadError>& error) {
    if (error) std::printf("%s", loadErrorMessage(*error).c_str());
    return !error;
}
inline bool loadDictionaries(TextObjects& text, const std::optional<std::string>& mainPath,
                             const std::optional<std::string>& shortPath, bool selectCharset) {
    return printedFailure(zelko::loadDictionaries(text.dictionary, text.catalogue.builtIn,
                                                  text.detection.sampleHistogram, mainPath,
                                                  shortPath, selectCharset));
}
inline bool loadStreamDictionaries(TextObjects& text, FILE* stream, const std::string& directory,
                                   int32_t& headerLength) {
    return printedFailure(zelko::loadStreamDictionaries(text.dictionary, text.catalogue.builtIn,
                                                        stream, directory, headerLength));
}

// The search and the detector over the objects of one run.
inline void findDictionaries(TextObjects& text, const std::string& pattern,
                             const std::string& directory) {
    zelko::findDictionaries(text.catalogue, text.dictionary, pattern, directory);
}
inline void scanSamples(TextObjects& text, FILE* file, int32_t sampleLength, int32_t sampleCount,
                        SampleScan& scan) {
    zelko::scanSamples(text.detection, text.catalogue, text.dictionary, file, sampleLength,
                       sampleCount, scan);
}
inline int32_t detectText(TextObjects& text, FILE* file, int32_t sampleLength, int32_t sampleCount,
                          int32_t& recordPeriod) {
    return zelko::detectText(text.detection, text.catalogue, text.dictionary, file, sampleLength,
                             sampleCount, recordPeriod);
}

}  // namespace zelko::testing
