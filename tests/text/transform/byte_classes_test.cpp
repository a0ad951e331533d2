// The code bytes and marker bytes for the option bits and the file's charset.
#include "text/transform/byte_classes.h"

#include <gtest/gtest.h>

#include "text/transform/text_options.h"

namespace zelko {
namespace {

// Lists the bytes with a non-zero entry in ascending order, so a failed comparison names the bytes
// and not just a mismatch.
std::vector<int> bytesWhere(const uint8_t (&table)[256]) {
    std::vector<int> bytes;
    for (int b = 0; b < 256; ++b)
        if (table[b]) bytes.push_back(b);
    return bytes;
}

std::vector<int> range(int from, int to) {
    std::vector<int> r;
    for (int b = from; b <= to; ++b) r.push_back(b);
    return r;
}

std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    // bytesWhere lists in ascending order, so the expected list must be sorted too. Repeats are
    // not removed; the joined lists must not overlap.
    std::sort(a.begin(), a.end());
    return a;
}

struct ClassCase {
    const char* what;
    int32_t options;
    std::vector<int> controlBytes;
};

TEST(BuildByteClasses, WithoutCharsetLettersTheCodeBytesAre128To255) {
    // These are control bytes under any options; 8 joins them only with spaceCodes, and the code
    // bytes only with useDictionary.
    const std::vector<int> markers = {6, 7, 12, 14, 64};
    const std::vector<ClassCase> cases = {
        {"dictionary and spacing", useDictionary | spaceCodes | capitalCodes,
         join(join(markers, {8}), range(128, 255))},
        {"dictionary without spacing", useDictionary, join(markers, range(128, 255))},
        {"no dictionary: only the markers", textMode | spaceCodes, join(markers, {8})},
        {"nothing set", 0, markers},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = std::make_unique<TextDictionary>();
        state->textOptions = c.options;
        ASSERT_TRUE(buildByteClasses(*state));
        // The code bytes are worked out whatever the options, but only the dictionary makes them
        // control bytes.
        EXPECT_EQ(bytesWhere(state->isCodeByte), range(128, 255));
        EXPECT_EQ(bytesWhere(state->isControlByte), c.controlBytes);
        ASSERT_EQ(state->codeByteCount, 128);
        for (int i = 0; i < 128; ++i) ASSERT_EQ(state->codeBytes[i], 128 + i);
        EXPECT_EQ(state->codeIndex[200], 72);
        // The word table exists only when the dictionary is in use.
        EXPECT_EQ(state->wordAt != nullptr, (c.options & useDictionary) != 0);
    }
}

TEST(BuildByteClasses, LettersOfTheFilesPairAreNoCodeBytes) {
    auto state = std::make_unique<TextDictionary>();
    // Pair 2: upper C0, C1; lower E0, E1. Pair 0 has other letters that must not matter.
    state->upperPosition[2][0xC0] = 1;
    state->upperPosition[2][0xC1] = 2;
    state->lowerPosition[2][0xE0] = 1;
    state->lowerPosition[2][0xE1] = 2;
    state->lowerPosition[0][0x90] = 1;
    // Selects the pair whose letters count, so 0x90, a letter of pair 0 only, remains a code byte.
    state->secondCharset = 2;

    state->textOptions = useDictionary;
    ASSERT_TRUE(buildByteClasses(*state));
    // 128 less the two upper and the two lower letters.
    EXPECT_EQ(state->codeByteCount, 124);
    EXPECT_FALSE(state->isCodeByte[0xC1]);
    EXPECT_FALSE(state->isCodeByte[0xE0]);
    EXPECT_TRUE(state->isCodeByte[0x90]);
    EXPECT_FALSE(state->isControlByte[0xE0]);
    // The index counts only the code bytes below: C0 and C1 are taken out, so C2 moves from 66 to
    // 64.
    EXPECT_EQ(state->codeIndex[0xC2], 0xC2 - 128 - 2);
    // A byte that is no code byte has index 0, the same as the first code byte, so isCodeByte has
    // to be asked before the index is used.
    EXPECT_EQ(state->codeIndex[0xE0], 0);
    EXPECT_EQ(state->codeBytes[123], 255);
    EXPECT_EQ(state->codeBytes[124], 0);  // the tail stays zero

    // Upper-case letters stay code bytes (escaped in text) under capitalCodes.
    state->textOptions = useDictionary | capitalCodes;
    ASSERT_TRUE(buildByteClasses(*state));
    // Only the two lower letters are taken out now, and the build on the same state brings C0 and
    // C1 back.
    EXPECT_EQ(state->codeByteCount, 126);
    EXPECT_TRUE(state->isCodeByte[0xC1]);
    EXPECT_TRUE(state->isControlByte[0xC1]);
    EXPECT_FALSE(state->isCodeByte[0xE1]);

    // Without the dictionary the letters are not taken out.
    state->textOptions = textMode;
    ASSERT_TRUE(buildByteClasses(*state));
    EXPECT_EQ(state->codeByteCount, 128);
    EXPECT_EQ(state->codeIndex[0xE0], 0xE0 - 128);
}

TEST(BuildByteClasses, ARebuildLeavesNoStaleCodePositions) {
    auto state = std::make_unique<TextDictionary>();
    state->textOptions = useDictionary;
    ASSERT_TRUE(buildByteClasses(*state));
    ASSERT_EQ(state->codeIndex[0xFF], 127);
    // Positions run from 1 to 16, since 0 stands for no letter; starting at 0 would leave 0x80 a
    // code byte.
    for (int b = 0x80; b < 0x90; ++b) state->lowerPosition[0][b] = b - 0x7F;
    ASSERT_TRUE(buildByteClasses(*state));
    EXPECT_EQ(state->codeByteCount, 112);
    // The first build gave 0x8F index 15; it must go back to 0 now that the byte is a letter.
    EXPECT_EQ(state->codeIndex[0x80], 0);
    EXPECT_EQ(state->codeIndex[0x8F], 0);
    EXPECT_EQ(state->codeIndex[0xFF], 111);
    // Entries 112 to 127 held F0 to FF after the first build and must be cleared, not just left
    // beyond the count.
    for (int i = 112; i < 256; ++i) ASSERT_EQ(state->codeBytes[i], 0) << i;
}

}  // namespace
}  // namespace zelko
