// Word and line model: case folding, word boundaries, line positions, the
// space and letter masks and the contexts built from them.
#include "model/word_line_model.h"

#include <gtest/gtest.h>

#include "model/model_test_support.h"

namespace zelko {
namespace {

// Feeds short byte strings to fresh models and checks the resulting hashes, masks and line
// positions against each other or against worked values. Contexts are checked by slot: 16 to 19
// hold column, last byte and byte above; last byte and byte above; column and last byte; column
// alone. Tests starting at 18 or 19 therefore look at the tail of that group. This constant is the
// word hash after "ab": 97 * 8416 + 98 = 816450.
constexpr uint32_t kWordAb = 'a' * 8416u + 'b';

TEST(WordLineModel, CaseFoldsForWordsTextAndLettersButNotForRawContexts) {
    ModelDriver<WordLineModel> upper(4);
    upper.bytes("say THE");
    uint32_t upperWord = upper.model.wordHash(0), upperText = upper.model.textHash();
    uint32_t upperLetters = upper.model.letterMask(), upperFirst = upper.model.map().contextHash(0);
    ModelDriver<WordLineModel> lower(4);
    lower.bytes("say the");
    EXPECT_EQ(lower.model.wordHash(0), upperWord);
    EXPECT_EQ(lower.model.textHash(), upperText);
    EXPECT_EQ(lower.model.letterMask(), upperLetters);
    EXPECT_NE(lower.model.map().contextHash(0), upperFirst);  // h holds the raw last byte
}

TEST(WordLineModel, RunOfNonLettersShiftsThePreviousWordsOnce) {
    ModelDriver<WordLineModel> d(4);
    d.bytes("ab");
    EXPECT_EQ(d.model.wordHash(0), kWordAb);
    d.bytes("!?, ");
    EXPECT_EQ(d.model.wordHash(0), 0u);
    // Four non-letters move the word just once; a second shift would leave 0 here and carry the
    // hash on to index 2. The first move multiplies by 11, the next by a further 13.
    EXPECT_EQ(d.model.wordHash(1), kWordAb * 11u);
    EXPECT_EQ(d.model.wordHash(2), 0u);
    d.bytes("ab.");
    EXPECT_EQ(d.model.wordHash(1), kWordAb * 11u);
    EXPECT_EQ(d.model.wordHash(2), kWordAb * 11u * 13u);
}

TEST(WordLineModel, LinePositionsAndTheColumnContexts) {
    ModelDriver<WordLineModel> d(4);
    d.bytes("abc");
    EXPECT_EQ(d.model.lineStart(), -2);
    EXPECT_EQ(d.model.previousLineStart(), -3);
    // Before any newline the column is bytesCoded + 2 and the byte above is
    // read at column - 3 = 2: 'c'.
    EXPECT_EQ(contextsMatch(d.model.map(), 16,
                            {(5u << 16) | ('c' << 8) | 'c', ('c' << 8) | 'c', (5u << 8) | 'c', 5u}),
              allMatch(4));
    d.bytes("\nxy\nq");
    // The newlines are at offsets 3 and 6 of eight bytes, so the column is 8 - 6 = 2 and the byte
    // above is at 3 + 2 = 5.
    EXPECT_EQ(d.model.lineStart(), 6);
    EXPECT_EQ(d.model.previousLineStart(), 3);
    // Column 2 of this line; above it, column 2 after the newline at 3: 'y'.
    EXPECT_EQ(contextsMatch(d.model.map(), 16,
                            {(2u << 16) | ('q' << 8) | 'y', ('q' << 8) | 'y', (2u << 8) | 'q', 2u}),
              allMatch(4));
}

TEST(WordLineModel, ColumnCountsFromTheLastNewlineAcrossTheCounterSignChange) {
    // From the second start the counter ends at 0x80000002, negative when signed, yet its distance
    // from the newline at 0x7ffffffe must still be 4.
    for (uint32_t start : {0u, 0x7ffffffeu}) {
        ModelDriver<WordLineModel> d(4);
        d.startAt(start);
        d.bytes("\nxyz");
        EXPECT_EQ(d.model.lineStart(), int32_t(start));
        EXPECT_EQ(contextsMatch(d.model.map(), 18, {(4u << 8) | 'z', 4u}), allMatch(2)) << start;
    }
}

TEST(WordLineModel, ColumnSaturatesAt255) {
    ModelDriver<WordLineModel> d(4);
    d.bytes("\n" + std::string(300, '-'));
    EXPECT_EQ(contextsMatch(d.model.map(), 19, {255}), allMatch(1));
}

TEST(WordLineModel, MasksMarkSpacesAndLettersOnly) {
    struct Case {
        std::string text;
        uint32_t spaces, letters;
        int spaceCount, letterCount;
    };
    // Bit 0 is the newest byte, so 'a', '1', ' ' and 0xE9 take bits 3 down to 0. Bytes such as
    // 0xE9 count as letters, a newline counts as a space, and a tab as neither.
    for (const Case& c : {Case{"a1 \xe9", 0b0010, 0b1001, 1, 2}, Case{"7.\n", 0b001, 0, 1, 0},
                          Case{"Ab\tZ", 0, 0b1101, 0, 3}}) {
        ModelDriver<WordLineModel> d(4);
        d.bytes(c.text);
        EXPECT_EQ(d.model.spaceMask(), c.spaces) << c.text;
        EXPECT_EQ(d.model.letterMask(), c.letters) << c.text;
        EXPECT_EQ(d.model.spaceCount(), c.spaceCount) << c.text;
        EXPECT_EQ(d.model.letterCount(), c.letterCount) << c.text;
    }
}

TEST(WordLineModel, CountsForgetBytesThatLeaveTheMasks) {
    ModelDriver<WordLineModel> d(4);
    d.bytes(std::string(40, ' ') + std::string(5, 'x'));
    // The masks cover 32 bytes: after five letters, 27 of the 40 spaces remain, in bits 5 to 31.
    EXPECT_EQ(d.model.spaceCount(), 27);
    EXPECT_EQ(d.model.letterCount(), 5);
    EXPECT_EQ(d.model.spaceMask(), 0xffffffe0u);
}

}  // namespace
}  // namespace zelko
