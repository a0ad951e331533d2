// The text decoder: the next byte of the file from its transformed stream,
// read through a byte source that counts what it hands out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/byte_io.h"
#include "text/dictionary/dictionary_source.h"
#include "text/dictionary/text_dictionary.h"

namespace zelko {

// The transformed stream the decoder reads: the frame's fields in place from
// stream, the body byte by byte through fetch. Every byte is counted in
// fetched, so that packing can prove the stream was read whole.
struct TextSource {
    FILE* stream;
    int32_t& fetched;

    int fetch() {
        ++fetched;
        return readByte(stream);
    }
};

// The decoder's working state for one stream; a new one starts a new stream.
struct TextDecoderState {
    enum class Stage : int32_t { NotStarted, Running, Finished };
    // One step emits at most a withheld space and a word of 255 letters,
    // each two bytes of UTF-8 and behind a line-start space.
    static constexpr int32_t outputCapacity = 1024;
    Stage stage = Stage::NotStarted;
    int32_t currentByte = -1;
    int32_t bodyLength = 0;
    int32_t bodyRead = 0;
    uint8_t outputBuffer[outputCapacity] = {};
    int32_t outLen = 0;
    int32_t outPos = 0;
    uint8_t wordBuffer[1024] = {};
    bool heldSpace = false;  // heldChar: none or a withheld space
    bool capitalizeNext = false;
    int32_t upperRun = 0;
    int32_t rawCountdown = 0;
    int32_t rawRunLength = 8;
    int32_t binaryCount = 0;
    int32_t charactersOut = 0;
    int32_t previousOut = -1;  // none at the start
    // Read from the low two bits of option byte 1; no other use.
    int32_t variantBits = 3;
    // Set when a decoded codeword names no loaded word or the stream is damaged.
    bool corrupted = false;
    // Set when the stream cannot give the file back (damaged, cut short, or
    // its dictionary cannot be loaded).
    bool notRestored = false;
    // Says nothing of a damaged stream or a missing dictionary: a reading
    // that only tries where the data might end.
    bool quiet = false;
};

// The next byte of the file (0..255), or -1 once the stream has no more. The
// first call of a stream opens it at the current position of source.stream
// and loads the dictionaries it names from directory (or builtIn) into
// dictionary. A damaged stream prints "File is corrupted!" and ends early;
// a dictionary that cannot be loaded prints why; neither when quiet.
int decodeText(TextDecoderState& decoder, TextDictionary& dictionary,
               const MemoryDictionary& builtIn, TextSource source, const std::string& directory);

}  // namespace zelko
