// Codewords of the built-in dictionary: the three tiers, and reading them
// back, also when the body ends inside one.
#include "text/transform/codewords.h"

#include <gtest/gtest.h>

#include "text/dictionary/dictionary_loader.h"
#include "text/transform/text_transform_fixtures.h"

namespace zelko {
namespace {

using testing::builtInState;
using testing::hexBytes;
using testing::wordForm;

std::unique_ptr<testing::TextObjects> loadedBuiltIn() {
    auto state = builtInState();
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed load is only
    // recorded here.
    EXPECT_TRUE(loadDictionaries(*state, std::string("./temp_QORT_dict1.dic"), std::nullopt, true));
    return state;
}

std::string bytesOf(const Codeword& code) {
    return std::string(reinterpret_cast<const char*>(code.bytes), size_t(code.length));
}

TEST(Codewords, BuiltInDictionaryWordsAndTierBoundaries) {
    auto state = loadedBuiltIn();
    struct Case {
        int32_t number;
        const char* hex;
    };
    // One byte 80 to CF covers words 1 to 80. A lead byte D0 to EF before it adds 32 × 80 = 2560
    // words, up to 2640, and F0 to FF before both adds 16 × 2560 = 40960, up to 43600. So 43599 is
    // one below the last codeword, FF EF CF.
    const Case cases[] = {
        {1, "80"},       {3, "82"},          {80, "CF"},          {81, "D0 80"},
        {2640, "EF CF"}, {2641, "F0 D0 80"}, {43599, "FF EF CE"},
    };
    for (const Case& c : cases) {
        Codeword code = codewordOf(*state, c.number);
        EXPECT_EQ(hexBytes(bytesOf(code)), c.hex) << c.number;
        // The first byte is passed to readCodeword directly, so the callback continues with the
        // second and answers -1 at the end.
        size_t next = 1;
        const std::string bytes = bytesOf(code);
        int32_t read = readCodeword(*state, code.bytes[0], [&] {
            return next < bytes.size() ? int(uint8_t(bytes[next++])) : -1;
        });
        EXPECT_EQ(read, c.number);
        EXPECT_EQ(next, bytes.size()) << "reads exactly its own bytes";
    }
    const std::pair<const char*, const char*> words[] = {{"a", "80"},
                                                         {"the", "82"},
                                                         {"world", "E9 BA"},
                                                         {"hello", "F7 E4 C4"},
                                                         {"daly", "FF EF CE"}};
    // Worked out for "world": (E9 - D0) × 80 + (BA - 80) + 81 = 2000 + 58 + 81 = 2139.
    for (const auto& [word, hex] : words) EXPECT_EQ(hexBytes(wordForm(*state, word)), hex) << word;
}

TEST(Codewords, EveryNumberReadsBackItself) {
    auto state = loadedBuiltIn();
    // Reading each number back also proves that no two numbers share a codeword.
    for (int32_t n = 1; n <= maxWordNumber; ++n) {
        Codeword code = codewordOf(*state, n);
        int32_t next = 1;
        int32_t read = readCodeword(*state, code.bytes[0], [&] {
            return next < code.length ? int(code.bytes[next++]) : -1;
        });
        // Stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ(read, n);
    }
}

TEST(Codewords, BodyEndingInsideACodewordNamesNoWord) {
    auto state = loadedBuiltIn();
    for (const std::string& start :
         {std::string("\xD0"), std::string("\xF0"), std::string("\xF0\xD0")}) {
        // D0 lacks its last byte, F0 both following bytes and F0 D0 the third, so the callback's
        // -1 is met at each place where a codeword can end early.
        size_t next = 1;
        int32_t read = readCodeword(*state, uint8_t(start[0]), [&] {
            return next < start.size() ? int(uint8_t(start[next++])) : -1;
        });
        // Word numbers start at 1, which leaves 0 free to mean no word.
        EXPECT_EQ(read, 0) << hexBytes(start);
    }
}

}  // namespace
}  // namespace zelko
