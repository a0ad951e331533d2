// An arbitrary dictionary file beside the program's built-in one: the
// dictionary search reads its charset letters and probe words, then both
// loaders read it as a main and as a short dictionary.
#include <optional>
#include <string>

#include "support/fuzz_support.h"
#include "text/dictionary/dictionary_loader.h"
#include "text/dictionary/dictionary_search.h"
#include "text/dictionary/dictionary_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zelko;
    fuzz::ScratchDirectory scratch;
    scratch.write("temp_QORT_dictX.dic", data, size);
    scratch.write("temp_QORT_dict_shX.dic", data, size);
    const std::string directory = scratch.path() + "/";
    DictionaryCatalogue catalogue(builtInDictionaryEntry());
    TextDictionary dictionary;
    const int32_t histogram[256] = {};
    findDictionaries(catalogue, dictionary, "temp_QORT_dict*.dic", directory);
    loadDictionaries(dictionary, catalogue.builtIn, histogram, directory + "temp_QORT_dictX.dic",
                     directory + "temp_QORT_dict_shX.dic", true);
    releaseWords(dictionary);
    loadDictionaries(dictionary, catalogue.builtIn, histogram, std::nullopt,
                     directory + "temp_QORT_dict_shX.dic", false);
    std::fflush(stdout);
    return 0;
}
