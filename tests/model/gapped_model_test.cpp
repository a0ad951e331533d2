// Gapped model: the gapped and masked contexts of map A and the single bytes
// of map B.
#include "model/gapped_model.h"

#include <gtest/gtest.h>

#include "model/model_test_support.h"

namespace zelko {
namespace {

TEST(GappedModel, ContextsPickBytesWithGapsAndHighBits) {
    ModelDriver<GappedModel> d(4);
    d.bytes({char(0x81), char(0x82), char(0x83), char(0x84), char(0x85), char(0x86), char(0x87),
             char(0x88)});
    // b1 = 0x88 back to b8 = 0x81; lastBytes = 0x85868788.
    EXPECT_EQ(contextsMatch(d.model.pairMap(), 0,
                            {0x00860088u, 0x85000088u, 0x00868700u, (0x84u + 512) * 256 + 0x88,
                             (0x83u + 1024) * 256 + 0x88, (0x83u + 1536) * 256 + 0x86,
                             (0x81u + 2048) * 256 + 0x85, 0x00808080u, 0x80808080u + 1,
                             0x00808088u + 2, 0x80808088u + 3}),
              allMatch(11));
    EXPECT_EQ(
        contextsMatch(d.model.singleByteMap(), 0, {0x88, 0x87, 0x86, 0x85, 0x84, 0x83, 0x82, 0x81}),
        allMatch(8));
}

}  // namespace
}  // namespace zelko
