// The text decoder on hand-made streams: what the body bytes mean, the
// withheld space, UTF-8 output, line-start spaces, raw runs, exact counting
// of the stream's bytes, and damaged streams.
#include "text/transform/text_decoder.h"

#include <gtest/gtest.h>

#include "text/transform/text_options.h"
#include "text/transform/text_transform_fixtures.h"

namespace zelko {
namespace {

using testing::builtInState;
using testing::Decoded;
using testing::decodeStream;
using testing::hexBytes;
using testing::printedBy;
using testing::ScratchDirectory;
using testing::streamWithBody;

class TextDecoder : public ::testing::Test {
  protected:
    // Decodes stream with as many calls as the text is long, as extraction
    // does, and checks that the whole stream was counted.
    std::string decodeAll(const std::string& stream, size_t expectedLength) {
        Decoded d = decodeStream(*state, stream, int64_t(expectedLength), directory.path());
        EXPECT_EQ(d.minusOnes, 0) << hexBytes(stream);
        EXPECT_EQ(d.fetchCount, int32_t(stream.size())) << hexBytes(stream);
        EXPECT_FALSE(d.restoreFailed);
        return d.bytes;
    }

    ScratchDirectory directory;
    std::unique_ptr<testing::TextObjects> state = builtInState();
};

TEST_F(TextDecoder, BodiesReadBack) {
    struct Case {
        const char* what;
        std::string body;
        int optionByte2;
        std::string text;
    };
    const Case cases[] = {
        {"upper-case run over a word", "\x0E\x82", 0x30, "THE"},
        {"case end stops the run", "\x0E\x82\x0C\x80", 0x30, "THEa"},
        {"capital", "\x40\x82", 0x30, "The"},
        {"cancelled space", " \x08.", 0x30, "."},
        {"phantom space after case end", "(\x0C \x82", 0x30, "(the"},
        {"withheld space at the end is output", "\x82 ", 0x30, "the "},
        {"two spaces, the first released", "\x82  \x08.", 0x30, "the ."},
        {"escaped character under foldUtf8", "\x06\xE9", 0x30, "\xC3\xA9"},
        {"escaped character without foldUtf8", "\x06\xE9", 0x20, "\xE9"},
        {"line break byte",
         "a\x07"
         "b",
         0x30, "a\r\nb"},
        {"upper-case run over letters",
         "\x0E"
         "abc1d",
         0x30, "ABC1d"},
        {"capital on a literal letter", "\x40q", 0x30, "Q"},
        {"three-byte codeword", "\xF7\xE4\xC4", 0x30, "hello"},
        {"escape as the last byte releases the held space", "\x82 \x06", 0x30, "the "},
    };
    for (const Case& c : cases) {
        std::string stream = streamWithBody(c.body, c.optionByte2);
        EXPECT_EQ(hexBytes(decodeAll(stream, c.text.size())), hexBytes(c.text)) << c.what;
    }
}

TEST_F(TextDecoder, WithoutSpaceCodesByte8IsAnOrdinaryCharacter) {
    std::string stream = streamWithBody(" \x08.", 0x30, 0x4B);
    EXPECT_EQ(hexBytes(decodeAll(stream, 3)), "20 08 2E");
}

TEST_F(TextDecoder, LineStartSwapDropsTheSpaceAfterALineFeed) {
    // lineStartSwap (0x04 of byte 1): a space after LF is nothing, any other
    // character after LF gets one, and a two-byte UTF-8 character only one.
    std::string stream = streamWithBody("a\n b\n\x06\xE9", 0x30, 0x5F);
    EXPECT_EQ(hexBytes(decodeAll(stream, 7)), "61 0A 62 0A 20 C3 A9");
}

TEST_F(TextDecoder, RawRunsInBinaryTextMode) {
    // Binary+text mode with the dictionary: after an escaped binary byte the
    // next 32 bytes are raw, so code and marker bytes among them stand for
    // themselves; the run restarts at every binary byte.
    std::string raw = "\x01" + std::string("\x82\x40", 2) + std::string(31, 'x');
    std::string body = "\x06\x01" + raw.substr(1) + "\x82";
    std::string stream = streamWithBody(body, 0x00, 0x53);
    std::string expected = "\x01" + raw.substr(1) + "the";
    EXPECT_EQ(hexBytes(decodeAll(stream, expected.size())), hexBytes(expected));

    // Neither dictionary nor text mode: the whole body is raw.
    std::string plain = "\x82\x06\x40 \x08";
    std::string rawStream(4, '\0');
    rawStream += std::string("\x03\x00", 2) + plain + std::string(4, '\0');
    rawStream[3] = char(rawStream.size());
    EXPECT_EQ(hexBytes(decodeAll(rawStream, plain.size())), hexBytes(plain));
}

TEST_F(TextDecoder, DamagedStreamsAreCorruptAndEndTheBody) {
    struct Case {
        const char* what;
        std::string stream;
        std::string output;  // what comes before the -1s
    };
    std::string longTotal = streamWithBody("\x82");
    longTotal[0] = '\x7F';
    std::string negativeTrailer = streamWithBody("\x82");
    negativeTrailer[negativeTrailer.size() - 4] = '\x80';
    std::string shortTotal = streamWithBody("\x82");
    shortTotal[3] = 9;
    const Case cases[] = {
        {"two-byte codeword cut by the end", streamWithBody("\x82 \xD0"), "the "},
        {"three-byte codeword cut by the end", streamWithBody("\x82\xF0\xD0"), "the"},
        {"number above wordCount", streamWithBody("\x82\xFF\xEF\xCF\x80"), "the"},
        {"shorter than its option bytes", std::string("\0\0\0\x05\x5B", 5), ""},
        {"header fields missing", std::string("\0\0\0\x0A\x5B\x30\0\0", 8), ""},
        {"total beyond the stream", longTotal, ""},
        {"negative trailer", negativeTrailer, ""},
        {"total below header and trailer", shortTotal, ""},
    };
    for (const Case& c : cases) {
        Decoded d;
        std::string printed =
            printedBy([&] { d = decodeStream(*state, c.stream, 20, directory.path()); });
        EXPECT_EQ(printed, "File is corrupted!\n") << c.what;
        EXPECT_EQ(hexBytes(d.bytes), hexBytes(c.output)) << c.what;
        EXPECT_EQ(d.minusOnes, int32_t(20 - c.output.size())) << c.what;
        EXPECT_TRUE(d.restoreFailed) << c.what;
    }
}

TEST_F(TextDecoder, TextShorterThanListedIsNotRestored) {
    Decoded d;
    std::string printed =
        printedBy([&] { d = decodeStream(*state, streamWithBody("\x82"), 5, directory.path()); });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(d.bytes, "the");
    EXPECT_EQ(d.minusOnes, 2);
    EXPECT_TRUE(d.restoreFailed);
}

TEST_F(TextDecoder, CorruptionOfAnEarlierFileDoesNotCarryOver) {
    Decoded damaged;
    printedBy([&] {
        damaged = decodeStream(*state, streamWithBody("\xFF\xEF\xCF"), 1, directory.path());
    });
    ASSERT_TRUE(damaged.restoreFailed);
    std::string text = "The world, the hello.";
    std::string stream = testing::encodeText(*state, text, directory.path());
    EXPECT_EQ(decodeAll(stream, text.size()), text);
}

TEST_F(TextDecoder, MissingDictionaryYieldsNothing) {
    std::string stream = streamWithBody("\x82");
    stream[9] = '7';  // names temp_QORT_dict7.dic
    Decoded d;
    std::string printed = printedBy([&] { d = decodeStream(*state, stream, 3, directory.path()); });
    EXPECT_EQ(printed, "Can't open dictionary " + directory.path() + "temp_QORT_dict7.dic\n");
    EXPECT_EQ(d.minusOnes, 3);
    EXPECT_TRUE(d.restoreFailed);
}

TEST_F(TextDecoder, DamagedStreamsNeverReadOrWriteOutOfBounds) {
    // Every truncation and many byte changes of a real stream: decoding ends
    // (a step outputs at most a few hundred bytes per body byte) and nothing
    // crashes; run under a sanitizer build to see out-of-bounds access.
    std::string text =
        "The Quick brown FOX, (jumps) over the lazy dog.\r\nCaf\xC3\xA9 iPhone HTMLfile.";
    std::string stream = testing::encodeText(*state, text, directory.path());
    ASSERT_EQ(decodeAll(stream, text.size()), text);
    uint32_t seed = 12345;
    auto nextRandom = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    std::vector<std::string> damaged;
    for (size_t cut = 0; cut < stream.size(); ++cut) damaged.push_back(stream.substr(0, cut));
    for (int i = 0; i < 150; ++i) {
        std::string s = stream;
        for (int k = 0; k < 3; ++k) s[nextRandom() % s.size()] = char(nextRandom() & 255);
        damaged.push_back(s);
    }
    for (const std::string& s : damaged) {
        Decoded d;
        const int64_t bound = int64_t(s.size()) * 600 + 1;
        printedBy([&] { d = decodeStream(*state, s, bound, directory.path()); });
        EXPECT_GT(d.minusOnes, 0) << hexBytes(s);
    }
}

}  // namespace
}  // namespace zelko
