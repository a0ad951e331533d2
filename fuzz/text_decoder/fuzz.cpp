// The text decoder on an arbitrary stream behind a two-byte call count, with
// the dictionaries of the program's directory (the built-in one among them).
#include "support/fuzz_support.h"
#include "text/dictionary/dictionary_source.h"
#include "filters/text_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    {
        zelko::DictionaryCatalogue catalogue(zelko::builtInDictionaryEntry());
        zelko::TextDictionary dictionary;
        zelko::DetectionResult detection;
        zelko::TextFilter filter(nullptr, {dictionary, catalogue, detection});
        zelko::fuzz::decodeForm(filter, data, size);
    }
    std::fflush(stdout);
    return 0;
}
