// Encoding and then decoding as packFile verifies a form: the decoder must
// give back every byte and consume exactly the whole stream, for real prose,
// UTF-8, markup, source code, control bytes and CR LF text. Also the forms
// that verification must reject.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "text/dictionary/dictionary_fixtures.h"
#include "text/transform/text_options.h"
#include "text/transform/text_transform_fixtures.h"

namespace zelko {
namespace {

using testing::builtInState;
using testing::Decoded;
using testing::decodeStream;
using testing::ScratchDirectory;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string withCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string markup() {
    std::string page =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n<html lang=\"en\">\n"
        "<head><title>The Archive &amp; Its Files</title></head>\n<body>\n";
    for (int i = 0; i < 40; ++i) {
        page += "  <p class=\"note\">Item " + std::to_string(i) +
                ": the <b>QUICK</b> brown fox&mdash;<a href=\"http://example.com/a?b=c&d=" +
                std::to_string(i * 7) + "\">jumps</a> over the lazy dog.</p>\n";
    }
    return page + "</body>\n</html>\n";
}

std::string accentedUtf8() {
    std::string text;
    for (int i = 0; i < 30; ++i)
        text +=
            "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65, na\xC3\xAFve \xC3\x89LAN, "
            "\xC2\xA9 2024 \xC2\xBF\x51u\xC3\xA9? \xC3\x80 la fa\xC3\xA7on de M\xC3\xBCller.\n";
    return text;
}

std::string controlBytes() {
    std::string text;
    for (int i = 0; i < 512; ++i) {
        text += char(i % 256);
        if (i % 5 == 0) text += " the word, ";
    }
    return text + "\x06\x07\x08\x0C\x0E\x40";
}

class TextRoundTrip : public ::testing::Test {
  protected:
    // The stream of text, decoded as packFile does: length calls.
    Decoded roundTrip(const std::string& text, std::string* stream = nullptr,
                      int32_t options = testing::detectorOptions) {
        state = builtInState(options);
        std::string form = testing::encodeText(*state, text, directory.path());
        if (stream != nullptr) *stream = form;
        return decodeStream(*state, form, int64_t(text.size()), directory.path());
    }

    void expectRestored(const std::string& what, const std::string& text) {
        std::string stream;
        Decoded d = roundTrip(text, &stream);
        EXPECT_TRUE(d.bytes == text) << what;
        EXPECT_EQ(d.minusOnes, 0) << what;
        EXPECT_EQ(d.fetchCount, int32_t(stream.size())) << what;
        EXPECT_LT(stream.size(), text.size() + 14 + text.size() / 2) << what;
    }

    ScratchDirectory directory;
    std::unique_ptr<testing::TextObjects> state;
};

TEST_F(TextRoundTrip, RealAndMadeTextsComeBackWhole) {
    const std::string prose = fileText("/usr/share/common-licenses/GPL-3");
    ASSERT_GT(prose.size(), 30000u) << "base-files ships the licence texts";
    const std::pair<std::string, std::string> cases[] = {
        {"English prose", prose},
        {"prose with CR LF", withCrLf(fileText("/usr/share/common-licenses/Apache-2.0"))},
        {"UTF-8 with accented letters", accentedUtf8()},
        {"HTML and XML", markup()},
        {"source code", fileText(__FILE__)},
        {"control bytes and markers", controlBytes()},
        {"Latin-1 bytes (restart without foldUtf8)", "na\xEFve caf\xE9 " + prose.substr(0, 2000)},
        {"case patterns", "McDonald iPhone HTMLfile THE The tHE a A. I'm OK; x.Y"},
        {"1024-letter word", std::string(1024, 'q') + " " + std::string(1023, 'Q') + "!"},
        {"spaces at the ends", "  the  end  "},
        {"runs of punctuation", "...,,,;;;:::!!!?? ?---((( )))"},
    };
    for (const auto& [what, text] : cases) expectRestored(what, text);
}

TEST_F(TextRoundTrip, EnglishProseShrinks) {
    const std::string prose = fileText("/usr/share/common-licenses/GPL-3");
    std::string stream;
    roundTrip(prose, &stream);
    EXPECT_LT(stream.size(), prose.size() * 3 / 4);
}

TEST_F(TextRoundTrip, UpperRunOf1023LettersBeforeLowerCaseIsRejected) {
    // The run is flushed at the limit without a case end, so the decoder keeps
    // upper-casing the letters after it: verification must see the difference.
    const std::string text = std::string(1023, 'Q') + "abc";
    Decoded d = roundTrip(text);
    ASSERT_EQ(d.bytes.size(), text.size());
    EXPECT_EQ(d.bytes.substr(0, 1023), text.substr(0, 1023));
    EXPECT_EQ(d.bytes.substr(1023), "ABC");
}

TEST_F(TextRoundTrip, EmptyFileFormIsNeverConsumed) {
    std::string stream;
    Decoded d = roundTrip("", &stream);
    EXPECT_EQ(stream.size(), 14u);
    EXPECT_EQ(d.fetchCount, 0) << "packFile then rejects the form, 0 against 14";
}

// A dictionary spelled in pair 0 (Latin-1 accents) whose pair 1 holds the same
// letters at other byte values, and a file written in pair 1.
TEST(TextRoundTripCharsets, FileInAnotherCodePageMatchesTheDictionaryWords) {
    ScratchDirectory directory;
    testing::CharsetLines charsets{};
    charsets[0] = "\xC0\xC9";  // pair 0: upper, lower
    charsets[1] = "\xE0\xE9";
    charsets[2] = "\x90\x91";  // pair 1
    charsets[3] = "\xB0\xB1";
    directory.write("temp_QORT_dict2.dic",
                    testing::dictionaryText({"caf\xE9", "the", "\xE9t\xE9"}, charsets));
    auto state = builtInState(testing::optionsWithoutUtf8);
    state->catalogue.dictionaryFiles = {{"temp_QORT_dict2.dic", "temp_qort_dict2.dic"}};
    state->detection.sampleHistogram[0xB1] = 5;  // the detector saw pair 1's letters

    const std::string text = "Caf\xB1 the \xB1t\xB1 \xE9t\xE9.";
    std::string stream = testing::encodeText(*state, text, directory.path());
    ASSERT_EQ(state->dictionary.secondCharset, 1);
    // Header: pair 1; body: capital, café; the; été; then pair 0's own é,
    // which is no letter of pair 1 but a code byte, escaped.
    const std::string body = std::string("\x40\x80 \x81 \x82 ", 7) + "\x06\xE9t\x06\xE9.";
    EXPECT_EQ(testing::hexBytes(stream.substr(6, 4 + body.size())),
              testing::hexBytes(std::string("\x01\x00\x01"
                                            "2",
                                            4) +
                                body));
    Decoded d = decodeStream(*state, stream, int64_t(text.size()), directory.path());
    EXPECT_EQ(testing::hexBytes(d.bytes), testing::hexBytes(text));
    EXPECT_EQ(d.fetchCount, int32_t(stream.size()));
}

// One codeword can give 255 letters of two UTF-8 bytes each, after a
// withheld space: far more than the longest built-in word.
TEST(TextRoundTripCharsets, LongestWordOfTwoByteLettersInOneStep) {
    ScratchDirectory directory;
    testing::CharsetLines charsets{};
    charsets[0] = "\xC9";
    charsets[1] = "\xE9";
    const std::string longWord(255, '\xE9');
    directory.write("temp_QORT_dict2.dic", testing::dictionaryText({longWord}, charsets));
    auto state = builtInState(testing::detectorOptions);
    state->catalogue.dictionaryFiles = {{"temp_QORT_dict2.dic", "temp_qort_dict2.dic"}};

    std::string lower;
    for (int i = 0; i < 255; ++i) lower += "\xC3\xA9";
    for (const std::string& text : {" " + lower + " ", "x\n " + lower + "\n" + lower}) {
        std::string stream = testing::encodeText(*state, text, directory.path());
        ASSERT_LT(stream.size(), 30u) << "the word went in as a codeword";
        Decoded d = decodeStream(*state, stream, int64_t(text.size()), directory.path());
        EXPECT_TRUE(d.bytes == text);
        EXPECT_EQ(d.fetchCount, int32_t(stream.size()));
    }
}

}  // namespace
}  // namespace zelko
