// The text decoder: opens the stream (header, dictionaries, lengths), then
// interprets one body unit per step — a character, a marker, a codeword with
// its word, or a byte of a raw run — into a small output buffer that decode
// hands out byte by byte.
#include "text/transform/text_decoder.h"

#include <cstdio>

#include "platform/byte_io.h"
#include "text/dictionary/dictionary_loader.h"
#include "text/transform/codewords.h"
#include "text/transform/letter_case.h"
#include "text/transform/option_bytes.h"
#include "text/transform/text_options.h"
#include "text/transform/text_stream.h"

namespace zelko {

namespace {

using DecodeState = TextDecoderState::Stage;

constexpr int32_t textRunLength = 8;
// Outside text mode a binary byte makes this many following bytes raw, and a further binary byte
// within them starts the count again.
constexpr int32_t mixedRunLength = 32;
constexpr int32_t longRunLength = 128;
constexpr int32_t wholeBodyRaw = 1 << 30;

// Tab counts as binary here: of the bytes below 32 just LF and CR do not.
bool isBinary(int x) { return (x < 32 && x != 10 && x != 13) || x >= 128; }

// One is built per decodeText call, so whatever must last between calls lives in the decoder state
// or the dictionary. next opens the stream on the first call and then runs step, which keeps one
// byte read ahead in currentByte; -1 there means the body is over. Text goes from ordinary or
// codeword through emit to outputCharacter, while raw bytes go to outputCharacter directly.
class StreamDecoder {
  public:
    StreamDecoder(TextDecoderState& decoder, TextDictionary& dictionary,
                  const MemoryDictionary& builtIn, TextSource source)
        : dictionary(dictionary), builtIn(builtIn), d(decoder), source(source) {}

    int next(const std::string& directory) {
        if (d.stage == DecodeState::NotStarted) {
            d.outLen = d.outPos = 0;
            // Set before opening, because failOpening moves the stage on to Finished.
            d.stage = DecodeState::Running;
            prepareDecoding(directory);
        }
        if (d.stage != DecodeState::Finished) {
            if (d.currentByte != -1) {
                if (d.outPos < d.outLen) return d.outputBuffer[d.outPos++];
                // A step may put out nothing, as with a capital marker or a space being held, so
                // steps repeat until a byte appears or the body ends.
                do {
                    d.outLen = d.outPos = 0;
                    step();
                    if (d.corrupted) d.stage = DecodeState::Finished;
                } while (d.outLen == 0 && d.currentByte != -1);
                if (d.outPos < d.outLen) return d.outputBuffer[d.outPos++];
            }
            // Bytes of the last step may still be waiting; a held space is appended behind them,
            // and this and later calls hand out the rest.
            releaseHeldSpace();
            d.stage = DecodeState::Finished;
        }
        if (d.outPos < d.outLen) return d.outputBuffer[d.outPos++];
        return -1;
    }

  private:
    bool option(int32_t bit) const { return (dictionary.textOptions & bit) != 0; }

    // Ends the file: nothing more is read from the stream.
    void corrupt() {
        if (!d.quiet) std::printf("File is corrupted!\n");
        d.corrupted = true;
        d.notRestored = true;
        d.currentByte = -1;
    }

    void prepareDecoding(const std::string& directory) {
        FILE* stream = source.stream;
        d.binaryCount = 0;
        dictionary.secondCharset = 0;
        dictionary.partialMatchMinimum = 5;
        dictionary.textOptions = readerStartOptions;

        // Lengths and seeks below count from here, so the stream need not begin at offset 0 of the
        // file.
        const int64_t start = ftello(stream);
        uint32_t totalLength = 0;
        const bool framed = readBigEndian32(stream, totalLength);
        const int first = readByte(stream);
        const int second = readByte(stream);
        if (!framed || first == EOF || second == EOF) return failOpening(true);
        const ReadOptions options = readOptionBytes(first, second);
        dictionary.textOptions = options.textOptions;
        d.variantBits = options.variantBits;

        int32_t headerLength = plainHeaderLength;
        if (auto error =
                loadStreamDictionaries(dictionary, builtIn, stream, directory, headerLength)) {
            if (!d.quiet) std::printf("%s", loadErrorMessage(*error).c_str());
            // Damaged dictionary fields are a damaged stream, not a missing file.
            d.corrupted = error->kind == LoadError::CorruptHeader;
            // False keeps the corrupted value just set and prints no second message.
            return failOpening(false);
        }

        const int64_t trailerValue = readTrailerNumber(stream);
        // Measured from where readTrailerNumber leaves the position, so it must come before the
        // seek to the body.
        const int64_t streamSize = ftello(stream) - start;
        fseeko(stream, start + headerLength, SEEK_SET);
        // With totalLength 1000, trailerValue 20 and header and trailer 10 bytes together, frame
        // is 30 and the body 970.
        const int64_t frame = trailerValue + headerLength + trailerLength;
        const int64_t bodyLength = int64_t(totalLength) - frame;
        // Lengths that do not add up would count or read past the stream.
        if (trailerValue < 0 || bodyLength < 0 || streamSize < headerLength + trailerLength ||
            int64_t(totalLength) > streamSize ||
            int64_t(source.fetched) + int64_t(totalLength) > INT32_MAX)
            return failOpening(true);
        // The check above keeps this sum within 32 bits, as frame is at most totalLength.
        source.fetched += int32_t(frame);
        d.bodyLength = int32_t(bodyLength);

        d.heldSpace = false;
        d.capitalizeNext = false;
        d.upperRun = 0;
        d.rawCountdown = 0;
        d.rawRunLength = option(textMode) ? textRunLength : mixedRunLength;
        // The countdown starts above zero, so step takes even the first byte as raw and interprets
        // no marker.
        if (!option(useDictionary) && !option(textMode))
            d.rawRunLength = d.rawCountdown = wholeBodyRaw;
        d.charactersOut = 0;
        d.bodyRead = 0;
        // Not a newline, so lineStartSwap leaves the first character alone.
        d.previousOut = -1;
        d.currentByte = fetch();
    }

    // The stream yields no bytes: a damaged frame, or a dictionary that
    // cannot be loaded (the loader has said why).
    void failOpening(bool damaged) {
        if (damaged && !d.quiet) std::printf("File is corrupted!\n");
        if (damaged) d.corrupted = true;
        d.notRestored = true;
        d.currentByte = -1;
        d.stage = DecodeState::Finished;
    }

    int fetch() {
        // Stops at the body's length, not at the end of the file, so the trailer is not decoded as
        // text.
        if (d.bodyRead >= d.bodyLength) return -1;
        ++d.bodyRead;
        return source.fetch();
    }

    void outputByte(int b) {
        // What one step puts out has to fit in outputCapacity, as a byte past it is dropped. A
        // word can have 255 letters, and foldUtf8 can double them.
        if (d.outLen < TextDecoderState::outputCapacity) d.outputBuffer[d.outLen++] = uint8_t(b);
    }

    void outputCharacter(int x) {
        // After a newline a space is swallowed and another character gets a space before it:
        // newline, space, a becomes newline, a, while newline, a becomes newline, space, a.
        if (option(lineStartSwap) && d.previousOut == '\n') {
            if (x == ' ') {
                ++d.charactersOut;
                d.previousOut = x;
                return;
            }
            outputByte(' ');
        }
        // Byte 233 becomes 195 and 169 (233 = 3 × 64 + 41).
        if (option(foldUtf8) && x >= 128) {
            outputByte(192 + x / 64);
            outputByte(128 + x % 64);
        } else {
            outputByte(x);
        }
        ++d.charactersOut;
        d.previousOut = x;
    }

    // Spaces are withheld one at a time, so that a byte 8 after one can
    // still cancel it.
    void emit(int x) {
        if (!d.heldSpace) {
            if (x == ' ') {
                d.heldSpace = true;
                return;
            }
        } else {
            outputCharacter(' ');
            // The new space takes the place of the one just put out, so heldSpace stays set.
            if (x == ' ') return;
            d.heldSpace = false;
        }
        outputCharacter(x);
    }

    void releaseHeldSpace() {
        if (!d.heldSpace) return;
        d.heldSpace = false;
        outputCharacter(' ');
    }

    void rawByte(int b) {
        // Bypassing emit loses no space: a raw run starts at the body's start or after step
        // emitted a binary byte, and neither leaves one held.
        outputCharacter(b);
        if (!option(textMode) && isBinary(b)) {
            d.rawCountdown = d.rawRunLength;
            ++d.binaryCount;
        } else if (--d.rawCountdown == 0 &&
                   int64_t(d.binaryCount) * 100 / (int64_t(d.charactersOut) + 5000) > 25) {
            // Reached when a run ends and the share of binary bytes is high: after 5000 characters
            // it takes 2600 of them (260000 / 10000 = 26). The added 5000 keeps a few early ones
            // from tipping it.
            d.rawRunLength = d.rawCountdown = longRunLength;
        }
    }

    // False when the codeword names no loaded word (the stream is corrupt).
    bool codeword(int first) {
        const int32_t n = readCodeword(dictionary, first, [this] { return fetch(); });
        const TextDictionary& words = wordTables(dictionary);
        // n is 0 when the body ended inside the codeword, and readCodeword does not check the
        // upper end, so both are tested before wordAt is indexed.
        if (n < 1 || n > dictionary.wordCount || words.wordAt == nullptr) return false;
        const int32_t length = words.wordLength[n];
        // Capitals are made in a copy, as the stored word serves later codewords and may be shared
        // with other dictionaries.
        uint8_t* word = d.wordBuffer;
        for (int32_t i = 0; i < length; ++i) word[i] = words.wordAt[n][i];
        if (d.capitalizeNext) {
            d.capitalizeNext = false;
            if (length > 0) word[0] = uint8_t(upperOf(dictionary, word[0], 0));
        }
        const int s = dictionary.secondCharset;
        for (int32_t i = 0; i < length; ++i) {
            int x = word[i];
            // Case is changed while the letter still belongs to pair 0; after fromPairZero the
            // pair 0 tables would no longer fit it.
            if (d.upperRun != 0) x = upperOf(dictionary, x, 0);
            if (s > 0) x = fromPairZero(dictionary, x, s);
            emit(x);
        }
        return true;
    }

    void ordinary(int b) {
        // Bytes written as text are already in the file's own pair, unlike the letters of stored
        // words.
        const int s = dictionary.secondCharset;
        if (d.upperRun == 0) {
            if (d.capitalizeNext) {
                d.capitalizeNext = false;
                b = upperOf(dictionary, b, s);
            }
        } else {
            if (d.upperRun == 2) d.upperRun = 1;
            // The run lasts while lower-case letters come: after a 14, abc-d comes out as ABC-d,
            // since the hyphen ends it.
            if (isLowerLetter(dictionary, b, s))
                b = upperOf(dictionary, b, s);
            else
                d.upperRun = 0;
        }
        emit(b);
    }

    void step() {
        const int b = d.currentByte;
        // Tested first, so that inside a raw run marker and code bytes are plain data.
        if (d.rawCountdown > 0) {
            rawByte(b);
        } else if (dictionary.isCodeByte[b] && option(useDictionary)) {
            // Returns without the fetch at the end, which would overwrite the -1 that corrupt put
            // in currentByte.
            if (!codeword(b)) return corrupt();
        } else if (!dictionary.isControlByte[b]) {
            // Without the dictionary, bytes from 128 on come here too: buildByteClasses marks them
            // as code bytes but not as control bytes.
            ordinary(b);
        } else {
            switch (b) {
                case 6: {
                    d.capitalizeNext = false;
                    d.upperRun = 0;
                    // The byte after a 6 is taken literally, whatever its class, and no pending
                    // capital applies to it.
                    const int x = fetch();
                    if (x < 0) {
                        releaseHeldSpace();
                        break;
                    }
                    emit(x);
                    if (!option(textMode) && isBinary(x)) d.rawCountdown = d.rawRunLength;
                    break;
                }
                case 7:
                    emit('\r');
                    // Goes through ordinary so that the newline uses up a pending capital or ends
                    // a run of capitals.
                    ordinary('\n');
                    break;
                case 8:
                    // Cancels the space before it, which emit has not yet put out. Without
                    // spaceCodes 8 is no control byte and goes to ordinary.
                    d.heldSpace = false;
                    break;
                case 64:
                    d.capitalizeNext = true;
                    d.upperRun = 0;
                    break;
                case 14:
                    d.upperRun = 2;
                    break;
                case 12: {
                    d.capitalizeNext = false;
                    d.upperRun = 0;
                    const int after = fetch();
                    // A 12 puts nothing out and swallows one space after it. The next unit's byte
                    // is then already read, so the return skips the fetch below, which would lose
                    // it.
                    d.currentByte = after == ' ' ? fetch() : after;
                    return;
                }
                default:
                    ordinary(b);
                    break;
            }
        }
        d.currentByte = fetch();
    }

    TextDictionary& dictionary;
    const MemoryDictionary& builtIn;
    TextDecoderState& d;
    TextSource source;
};

}  // namespace

// Returns the next byte, or -1 at the end. Progress is kept in decoder and the loaded words in
// dictionary, so the same two must be passed until the stream is done.
int decodeText(TextDecoderState& decoder, TextDictionary& dictionary,
               const MemoryDictionary& builtIn, TextSource source, const std::string& directory) {
    return StreamDecoder(decoder, dictionary, builtIn, source).next(directory);
}

}  // namespace zelko
