// Round trips through the coder and the real predictor at every level, with
// a fresh coding session for each direction: whatever the models do, decoding
// must see the same probabilities as encoding.
#include <gtest/gtest.h>

#include <memory>

#include "model/model_inputs.h"
#include "support/large_level_lock.h"

namespace zelko {
namespace {

struct Input {
    const char* name;
    Bytes stream;
};

std::vector<Input> everyKindOfInput() {
    Bytes english = bytesOf(kEnglish);
    return {
        {"no files", {}},
        {"empty file", archiveStream({{}})},
        {"three empty files", archiveStream({{}, {}, {}})},
        {"one byte", archiveStream({{'A'}})},
        // Fresh tables cost a page fault per probe, so the larger inputs share
        // one run: English text, random bytes, an empty file, a long run of
        // one byte, the text again, and the machine's own files.
        {"several files", archiveStream({english,
                                         noiseBytes(3000, 7),
                                         {},
                                         longRunBytes(),
                                         english,
                                         fileBytes("/usr/share/common-licenses/GPL-3", 8 * 1024),
                                         fileBytes("/usr/bin/perl", 8 * 1024)})},
    };
}

void expectRoundTrip(int level, const Input& input) {
    Bytes coded = encodeStream(level, input.stream);
    ASSERT_FALSE(coded.empty()) << input.name;
    Bytes decoded = decodeStream(level, coded, input.stream.size());
    EXPECT_TRUE(decoded == input.stream) << input.name << " at level " << level;
}

// One test for all levels, so that the large levels run one after another;
// they also wait for any other test at levels 8 and 9.
TEST(RoundTrip, EveryKindOfInputAtEveryLevel) {
    std::vector<Input> inputs = everyKindOfInput();
    ASSERT_GT(inputs.back().stream.size(), 20000u);  // the machine's files were found
    for (int level = 1; level <= 9; ++level) {
        std::unique_ptr<test::LargeLevelLock> lock;
        if (test::isLargeLevel(level)) lock = std::make_unique<test::LargeLevelLock>();
        for (const Input& input : inputs) expectRoundTrip(level, input);
    }
}

TEST(RoundTrip, ArchiveWithNoFilesIsTheSingleFinalByte) {
    for (int level = 1; level <= 9; ++level) EXPECT_EQ(encodeStream(level, {}), Bytes{0}) << level;
}

// Heavy (about a minute): megabytes of the machine's text and machine code
// in one run, past the refiners' rate switches at 1 and 2 MiB.
TEST(RoundTripHeavy, FewMegabytesOfRealFiles) {
    Input files{"real files", archiveStream(realFiles(2 * 1024 * 1024))};
    ASSERT_GT(files.stream.size(), 2097152u + 4096);
    expectRoundTrip(1, files);
}

}  // namespace
}  // namespace zelko
