// The text encoder with the built-in dictionary: whole streams byte for byte,
// and the bodies that the case rules, the word part search, escapes, the
// space rule and the UTF-8 restart give.
#include "text/transform/text_encoder.h"

#include <gtest/gtest.h>

#include "text/transform/text_options.h"
#include "text/transform/text_transform_fixtures.h"

namespace zelko {
namespace {

using testing::builtInState;
using testing::hexBytes;
using testing::optionsWithoutUtf8;
using testing::ScratchDirectory;
using testing::wordForm;

constexpr size_t headerLength = 10;

// Strips the header and four trailing bytes. Ten header bytes hold only with a one-character
// dictionary suffix: four of length, two of options, three more, then "1". A shorter stream would
// make the unsigned subtraction wrap, so it comes back as readable text that fails the comparison.
std::string bodyOf(const std::string& stream) {
    if (stream.size() < headerLength + 4) return "(no body: " + hexBytes(stream) + ")";
    return stream.substr(headerLength, stream.size() - headerLength - 4);
}

class TextEncoder : public ::testing::Test {
  protected:
    // Each call builds a new state, because encoding can change the options held in it. A test
    // that alters the state first must therefore call encodeText directly.
    std::string encode(const std::string& text, int32_t options = optionsWithoutUtf8) {
        state = builtInState(options);
        return testing::encodeText(*state, text, directory.path());
    }
    std::string body(const std::string& text, int32_t options = optionsWithoutUtf8) {
        return bodyOf(encode(text, options));
    }
    // Needs a dictionary already loaded by an earlier encode; before the first one, state is null.
    std::string form(const std::string& word) const { return wordForm(*state, word); }

    ScratchDirectory directory;
    std::unique_ptr<testing::TextObjects> state;
};

// The first length is 0x16 = 22: ten header bytes, eight of body, four at the end. In the second
// text a character follows the full stop, so 20 08 goes before it, and with the final space the
// length grows by three to 0x19.
TEST_F(TextEncoder, HelloWorldStreamsByteForByte) {
    EXPECT_EQ(hexBytes(encode("Hello world.")),
              "00 00 00 16 5B 20 00 00 01 31 40 F7 E4 C4 20 E9 BA 2E 00 00 00 00");
    EXPECT_EQ(hexBytes(encode("Hello world. ")),
              "00 00 00 19 5B 20 00 00 01 31 40 F7 E4 C4 20 E9 BA 20 08 2E 20 00 00 00 00");
}

TEST_F(TextEncoder, EmptyFileWithTheDictionaryGivenByHand) {
    EXPECT_EQ(hexBytes(encode("", testing::detectorOptions)),
              "00 00 00 0E 5B 30 00 00 01 31 00 00 00 00");
}

// With no suffix character the header is nine bytes, so the empty stream is 9 + 4 = 13 instead of
// 14.
TEST_F(TextEncoder, EmptyFileWithNoDictionaryChosenIs13Bytes) {
    state = builtInState(testing::detectorOptions);
    state->detection.chosenDictionary = -1;
    state->detection.mainSuffixLength = 0;
    EXPECT_EQ(hexBytes(testing::encodeText(*state, "", directory.path())),
              "00 00 00 0D 5B 30 00 00 00 00 00 00 00");
}

// 40 capitalises the first letter of the next word, 0E starts an upper-case run and 0C ends it
// before lower case. A single capital letter takes 40, and a run that reaches the end of the text
// needs no 0C.
TEST_F(TextEncoder, CaseRulesSplitWordsAtCaseChanges) {
    encode("");  // loads the dictionary for form()
    struct Case {
        const char* text;
        std::string body;
    };
    // The expected strings are built here from the state loaded above, so the new states made in
    // the loop don't affect them.
    const Case cases[] = {
        {"McDonald", "\x40" + form("mc") + "\x40" + form("donald")},
        {"iPhone", form("i") + "\x40" + form("phone")},
        {"HTMLfile", "\x0E" + form("html") + "\x0C" + form("file")},
        {"THE", "\x0E" + form("the")},
        {"A", "\x40" + form("a")},
        {"The END", "\x40" + form("the") + " \x0E" + form("end")},
    };
    for (const Case& c : cases) EXPECT_EQ(hexBytes(body(c.text)), hexBytes(c.body)) << c.text;
}

TEST_F(TextEncoder, WithoutCapitalCodesLettersKeepTheirCase) {
    // "Hello" is not a dictionary word, so it stays literal.
    EXPECT_EQ(body("Hello the", optionsWithoutUtf8 & ~capitalCodes),
              "Hello " + std::string("\x82"));
}

// The 1024th letter starts a new word, so the "a" gets its own dictionary form instead of joining
// the run.
TEST_F(TextEncoder, WordOf1024LettersIsCutAfter1023) {
    encode("");
    ASSERT_EQ(form("zzzzzz"), "zzzzzz") << "the fixture needs a word the dictionary lacks";
    EXPECT_EQ(body(std::string(1023, 'z') + "a"), std::string(1023, 'z') + form("a"));
}

TEST_F(TextEncoder, WordPartSearchPrefersTheLongestPrefixOfSixLetters) {
    encode("");
    // These preconditions keep the cases meaningful: both "nation" and "national" must be words
    // for the longer one to win, and the joined strings must not be words themselves.
    ASSERT_NE(form("nation"), "nation");
    ASSERT_NE(form("national"), "national");
    ASSERT_EQ(form("nationalxq"), "nationalxq");
    ASSERT_EQ(form("xqworld"), "xqworld");
    ASSERT_NE(form("answer"), "answer");
    struct Case {
        const char* what;
        const char* text;
        std::string body;
    };
    const Case cases[] = {
        {"longest prefix", "nationalxq", form("national") + "xq"},
        {"suffix when no prefix", "xqanswer", "xq" + form("answer")},
        {"parts under six letters stay literal", "xqworld", "xqworld"},
        {"a word of six letters is never split", "qnatio", "qnatio"},
    };
    for (const Case& c : cases) EXPECT_EQ(hexBytes(body(c.text)), hexBytes(c.body)) << c.what;
    EXPECT_EQ(body("nationalxq", optionsWithoutUtf8 & ~wordPartSearch), "nationalxq");
}

// Eight of the nine bytes gain the prefix 06, and the digit passes as it is, giving 17 bytes.
TEST_F(TextEncoder, MarkerAndCodeBytesInTheTextAreEscaped) {
    std::string text = {'\x06', '\x07', '\x08', '\x0C', '\x0E', '\x40', '\x80', '\xFF', '1'};
    EXPECT_EQ(hexBytes(body(text)), "06 06 06 07 06 08 06 0C 06 0E 06 40 06 80 06 FF 31");
    EXPECT_EQ(hexBytes(body("\x08", optionsWithoutUtf8 & ~spaceCodes)), "08")
        << "byte 8 is ordinary without spaceCodes";
}

// A space and 08 before a full stop, or 0C and a space before a word, stand for a place where the
// text has no space. Only the end of each body is compared, so the form of the first word doesn't
// matter.
TEST_F(TextEncoder, SpaceRuleAroundPunctuation) {
    encode("");
    struct Case {
        const char* what;
        std::string text;
        int32_t options;
        std::string bodyEnd;
    };
    const Case cases[] = {
        {"full stop ending a file of one-byte characters", "cafe done.", optionsWithoutUtf8,
         form("done") + "."},
        {"full stop with a character after it", "cafe done.\n", optionsWithoutUtf8,
         form("done") + " \x08.\n"},
        {"UTF-8 pairs make the final full stop look followed", "caf\xC3\xA9 done.",
         testing::detectorOptions, form("done") + " \x08."},
        {"punctuation before a lower-case word", "(the", optionsWithoutUtf8,
         "(\x0C " + form("the")},
        {"no spaceCodes, no pair", "cafe done.\n", optionsWithoutUtf8 & ~spaceCodes,
         form("done") + ".\n"},
    };
    for (const Case& c : cases) {
        std::string b = body(c.text, c.options);
        // Without this check a short body would make the substr start wrap and throw.
        ASSERT_GE(b.size(), c.bodyEnd.size()) << c.what;
        EXPECT_EQ(hexBytes(b.substr(b.size() - c.bodyEnd.size())), hexBytes(c.bodyEnd)) << c.what;
    }
}

// Both one-letter texts give the body 06 E9, so only the second option byte, 30 or 20, tells the
// decoder whether to write C3 A9 or E9.
TEST_F(TextEncoder, FoldedUtf8IsOneCharacterAndOtherHighBytesRestartWithoutIt) {
    EXPECT_EQ(hexBytes(encode("\xC3\xA9", testing::detectorOptions)),
              "00 00 00 10 5B 30 00 00 01 31 06 E9 00 00 00 00");
    // A Latin-1 byte is no UTF-8: the stream is written again without foldUtf8.
    EXPECT_EQ(hexBytes(encode("\xE9", testing::detectorOptions)),
              "00 00 00 10 5B 20 00 00 01 31 06 E9 00 00 00 00");
    EXPECT_EQ(state->dictionary.textOptions & foldUtf8, 0);
    // The lone C3 comes after a valid pair, yet that pair is also written as two escaped bytes:
    // the restart covers the whole text, not just the rest.
    EXPECT_EQ(hexBytes(bodyOf(encode("\xC3\xA9\xC3(", testing::detectorOptions))),
              "06 C3 06 A9 06 C3 28");
}

// The catalogue names a file that the scratch directory lacks. Output stops after the option
// bytes, with the length field still zero.
TEST_F(TextEncoder, MissingDictionaryLeavesTheStreamIncomplete) {
    state = builtInState(optionsWithoutUtf8);
    state->catalogue.dictionaryFiles = {{"temp_QORT_dict9.dic", "temp_qort_dict9.dic"}};
    std::string stream;
    std::string printed =
        testing::printedBy([&] { stream = testing::encodeText(*state, "the", directory.path()); });
    EXPECT_EQ(printed, "Can't open dictionary " + directory.path() + "temp_QORT_dict9.dic\n");
    EXPECT_EQ(hexBytes(stream), "00 00 00 00 5B 20");
}

}  // namespace
}  // namespace zelko
