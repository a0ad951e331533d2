// Golden values: the coded bytes of a few fixed inputs at levels 1 and 4.
// Any change to a model, the mixer, a refiner or the coder that alters the
// archive format shows here; speed work must leave these unchanged.
#include <gtest/gtest.h>

#include "model/model_inputs.h"

namespace zelko {
namespace {

struct Golden {
    const char* name;
    int level;
    size_t codedSize;
    uint64_t fingerprint;
};

Bytes goldenInput(const std::string& name) {
    if (name == "one byte") return archiveStream({{'A'}});
    if (name == "English text") return archiveStream({bytesOf(kEnglish)});
    if (name == "random bytes") return archiveStream({noiseBytes(2048, 3)});
    if (name == "long run") return archiveStream({longRunBytes()});
    return archiveStream({bytesOf(kEnglish), {}, noiseBytes(512, 5), longRunBytes()});
}

TEST(GoldenStream, CodedBytesAtLevelsOneAndFour) {
    const Golden golden[] = {
        {"one byte", 1, 2, 0x0a9a0907b6f6b423ull},
        {"English text", 1, 325, 0x5b09fc3c780e8befull},
        {"random bytes", 1, 2055, 0x27d43c2f6ee937deull},
        {"long run", 1, 34, 0x6ccc335c9d310fceull},
        {"several files", 1, 877, 0x77d3391257abf96aull},
        {"one byte", 4, 2, 0x0a9a0c07b6f6b93cull},
        {"English text", 4, 333, 0x8b5c35ff9b3542c4ull},
        {"random bytes", 4, 2089, 0x24960907f9c46769ull},
        {"long run", 4, 37, 0xd987324eaa90efacull},
        {"several files", 4, 884, 0x3a850880d6116df3ull},
    };
    for (const Golden& g : golden) {
        Bytes coded = encodeStream(g.level, goldenInput(g.name));
        EXPECT_EQ(coded.size(), g.codedSize) << g.name << " at level " << g.level;
        EXPECT_EQ(fingerprint(coded), g.fingerprint) << g.name << " at level " << g.level;
    }
}

}  // namespace
}  // namespace zelko
