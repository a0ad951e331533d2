// The option bytes of the stream header, written and read back.
#include "text/transform/option_bytes.h"

#include <gtest/gtest.h>

#include "text/transform/text_options.h"

namespace zelko {
namespace {

TEST(OptionBytes, WriterNormalisesAndRecordsTheOptions) {
    struct Case {
        const char* what;
        int32_t options;
        int first, second;
        int32_t normalised;
    };
    // In byte 1, 0x80 is pairCodes, 0x40 useDictionary, 0x10 spaceCodes, 0x08 textMode and 0x04
    // lineStartSwap; the writer sets the low two bits in each case. Byte 2 has capitalCodes at
    // 0x20 and foldUtf8 at 0x10. So 1229 gives 0x40 + 0x10 + 0x08 + 0x03 = 0x5B.
    const Case cases[] = {
        {"the detector's options", 1229, 0x5B, 0x30, 1229},
        {"without foldUtf8", 1228, 0x5B, 0x20, 1228},
        {"without spaceCodes", 1221, 0x4B, 0x30, 1221},
        {"binary+text drops capitalCodes", useDictionary | capitalCodes | spaceCodes, 0x53, 0x00,
         useDictionary | spaceCodes},
        {"no dictionary drops pairCodes", textMode | pairCodes | lineStartSwap, 0x0F, 0x00,
         textMode | lineStartSwap},
        {"pairCodes kept with the dictionary", useDictionary | textMode | pairCodes, 0xCB, 0x00,
         useDictionary | textMode | pairCodes},
    };
    for (const Case& c : cases) {
        // optionBytes changes its argument to the normalised options, so it needs a copy that can
        // be written to.
        int32_t options = c.options;
        OptionBytes bytes = optionBytes(options);
        EXPECT_EQ(bytes.first, c.first) << c.what;
        EXPECT_EQ(bytes.second, c.second) << c.what;
        EXPECT_EQ(options, c.normalised) << c.what;
    }
}

TEST(OptionBytes, ReaderStartsFrom1221AndSetsTheSevenBits) {
    struct Case {
        const char* what;
        int first, second;
        int32_t options;
        int32_t variantBits;
    };
    // wordPartSearch has no bit in the stream and comes from the starting value in each case. In
    // 0x8E the 0x80 is dropped for lack of 0x40, 0x08 and 0x04 set their options, and the
    // remaining 0x02 becomes variantBits.
    const Case cases[] = {
        {"the detector's stream", 0x5B, 0x30, 1229, 3},
        {"nothing but the dictionary", 0x40, 0x00, wordPartSearch | useDictionary, 0},
        {"unused bits of byte 2 ignored", 0x4B, 0xCF, wordPartSearch | useDictionary | textMode, 3},
        {"capitalCodes dropped outside text mode", 0x41, 0x20, wordPartSearch | useDictionary, 1},
        {"pairCodes dropped without the dictionary", 0x8E, 0x10,
         wordPartSearch | textMode | lineStartSwap | foldUtf8, 2},
    };
    for (const Case& c : cases) {
        ReadOptions read = readOptionBytes(c.first, c.second);
        EXPECT_EQ(read.textOptions, c.options) << c.what;
        EXPECT_EQ(read.variantBits, c.variantBits) << c.what;
    }
}

}  // namespace
}  // namespace zelko
