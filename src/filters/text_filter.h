// The filter of text files (types 3 and 4): the word-replacing transform.
#pragma once

#include <cstdio>
#include <string>

#include "filters/filter.h"
#include "text/dictionary/dictionary_catalogue.h"
#include "text/dictionary/text_detector.h"
#include "text/dictionary/text_dictionary.h"
#include "text/transform/text_decoder.h"

namespace zelko {

// The objects of a run that a text filter works with: the dictionary it loads
// into, the catalogue of dictionaries found, and the detection of the file
// being stored.
struct TextWork {
    TextDictionary& dictionary;
    const DictionaryCatalogue& catalogue;
    const DetectionResult& detection;
    // A decoder says nothing of damage: the reading only tries an end.
    bool quiet = false;
};

class TextFilter : public Filter {
  public:
    // Works with the run's objects, with a decoder of its own not started
    // yet. Dictionaries are looked up in directory, by default the program's own.
    TextFilter(ArithmeticCoder* coder, TextWork work);
    TextFilter(ArithmeticCoder* coder, TextWork work, std::string directory);
    ~TextFilter() override;

    void encode(FILE* source, int32_t length) override;
    // On the first call while an archive is read, copies the whole stream out
    // of the coder into ownCopy and reads it from there.
    int decode() override;

    // True when decoding found the stream damaged ("File is corrupted!"), as
    // against cut short or naming a dictionary that cannot be loaded.
    bool streamDamaged() const { return decoder.corrupted; }

    FILE* ownCopy = nullptr;
    bool firstDecode = true;

  private:
    void copyStreamFromCoder();

    TextWork work;
    TextDecoderState decoder;
    std::string directory;  // ends in '/'
};

}  // namespace zelko
