// Recurrence model: the distance scales and the contexts of byte and pair
// recurrences.
#include "model/recurrence_model.h"

#include <gtest/gtest.h>

#include "model/model_test_support.h"
#include "model/primitives/numeric_tables.h"

namespace zelko {
namespace {

TEST(RecurrenceModel, ThreeDistanceScalesGiveDisjointRanges) {
    struct Case {
        uint32_t distance, scaled;
    };
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 16}, Case{65535, 255}, Case{65536, 256},
                   Case{16777215, 383}, Case{16777216, 384}, Case{4294967295u, 511}}) {
        EXPECT_EQ(RecurrenceModel::scaledDistance(c.distance), c.scaled) << c.distance;
    }
}

TEST(RecurrenceModel, ContextsFromByteAndPairDistances) {
    struct Case {
        std::string text;
        uint32_t d1, d2;  // distances of the last byte and of the last pair
        uint32_t start = 0;
    };
    for (const Case& c : {
             Case{"ab", 2, 2},                 // never seen: d1 = min(P, 255) and d2 = P
             Case{"x1234567x1234567x", 8, 8},  // 'x' and "7x" recur every 8 bytes
             Case{"xyxxy", 3, 3},
             Case{"x1234567x1234567x", 8, 8, 0x7ffffff4u},  // across 2^31 bytes
         }) {
        ModelDriver<RecurrenceModel> d(4);
        d.startAt(c.start);
        d.bytes(c.text);
        uint32_t p = c.start + uint32_t(c.text.size());
        uint32_t b1 = uint8_t(c.text.end()[-1]), b2 = uint8_t(c.text.end()[-2]);
        uint32_t g = uint32_t(scaledLog(int(c.d2)));
        EXPECT_EQ(contextsMatch(d.model.map(), 0,
                                {(c.d1 >> 2) | (b1 << 8), (g >> 2) | (b2 << 9) | (b1 << 17),
                                 (b1 << 8) | b2, b2 << 14, b1, (p & 1) | 8192}),
                  allMatch(6))
            << c.text;
        EXPECT_EQ(d.model.lastSeen(int(b1)), int32_t(p));
        EXPECT_EQ(d.model.lastPairSeen(int((b2 << 8) | b1)), int32_t(p));
    }
}

TEST(RecurrenceModel, ByteDistanceStopsAt255) {
    ModelDriver<RecurrenceModel> d(4);
    d.bytes("x" + std::string(400, '.') + "x");
    EXPECT_EQ(contextsMatch(d.model.map(), 0, {(255 >> 2) | ('x' << 8)}), allMatch(1));
}

}  // namespace
}  // namespace zelko
