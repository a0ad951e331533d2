// The order key of a new archive's files: its wrapping arithmetic and the
// order of the kinds it gives.
#include "archive/storage_order.h"

#include <gtest/gtest.h>

#include "filters/filter.h"

namespace zelko {
namespace {

TEST(OrderKey, SignedThirtyTwoBitWithWrapAround) {
    struct KeyCase {
        int32_t dictionary, type, shortDictionary, textOptions, key;
    };
    const KeyCase cases[] = {
        {0, FilterNone, 0, 0, 1073707008},          {0, FilterX86, 0, 0, 1073182720},
        {0, FilterText, 0, 1229, 1072657203},       {2, FilterText, 1, 1229, 1072589619},
        {3, FilterText, -1, 1221, 1072560955},      {-65536, FilterNone, 0, 0, -1073776640},
        {0, FilterNone, 0, INT32_MIN, -1073776640},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(orderKey(c.dictionary, c.type, c.shortDictionary, c.textOptions), c.key)
            << c.dictionary << " " << c.type << " " << c.shortDictionary << " " << c.textOptions;
    }
}

// Text first, then executables, then unfiltered files.
TEST(OrderKey, TextBeforeExecutablesBeforeTheRest) {
    int32_t text = orderKey(0, FilterText, 0, 1229);
    int32_t exe = orderKey(0, FilterX86, 0, 0);        // no detection has run yet
    int32_t plain = orderKey(0, FilterNone, 0, 1229);  // keeps the options the text left
    EXPECT_LT(text, exe);
    EXPECT_LT(exe, plain);
    EXPECT_LT(orderKey(1, FilterText, 0, 1229), orderKey(0, FilterText, 0, 1229));
    EXPECT_LT(orderKey(0, FilterText, 0, 1229), orderKey(0, FilterText, 0, 1221));
}

}  // namespace
}  // namespace zelko
