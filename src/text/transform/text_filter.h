// The filter of text files (types 3 and 4): the word-replacing transform.
#pragma once

#include <cstdio>
#include <string>

#include "filters/filter.h"
#include "text/dictionary/wrt_state.h"
#include "text/transform/text_decoder.h"

namespace zelko {

class TextFilter : public Filter {
  public:
    // Works in state, with a decoder of its own not started yet.
    // Dictionaries are looked up in directory, by default the program's own.
    TextFilter(ArithmeticCoder* coder, WrtState& state);
    TextFilter(ArithmeticCoder* coder, WrtState& state, std::string directory);
    ~TextFilter() override;

    void encode(FILE* source, int32_t length) override;
    // On the first call while an archive is read, copies the whole stream out
    // of the coder into ownCopy and reads it from there.
    int decode() override;

    FILE* ownCopy = nullptr;
    bool firstDecode = true;

  private:
    void copyStreamFromCoder();

    WrtState& state;
    TextDecoderState decoder;
    std::string directory;  // ends in '/'
};

}  // namespace zelko
