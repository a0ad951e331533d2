// The text filter while an archive is read: its stream comes out of the
// coder, is copied whole into a file of its own with progress counters, and
// the next file's bytes stay in the coder.
#include "filters/text_filter.h"

#include <gtest/gtest.h>

#include "model/bit_context.h"
#include "text/transform/text_transform_fixtures.h"

namespace zelko {
namespace {

using testing::builtInState;
using testing::printedBy;
using testing::ScratchDirectory;

TEST(TextFilterReading, CopiesItsStreamOutOfTheCoderAndLeavesTheRest) {
    ScratchDirectory directory;
    auto state = builtInState(testing::optionsWithoutUtf8);
    std::string text;
    for (int i = 0; text.size() < 200000; ++i)
        text += "Line " + std::to_string(i) + ": the world is a Hello to THE reader.\n";
    const std::string stream = testing::encodeText(*state, text, directory.path());
    ASSERT_GT(stream.size(), 32768u + 4);

    FILE* archive = testing::streamOf(stream + "next");
    CodingSession session(0);  // level 0: the coder hands out the archive's bytes
    ArithmeticCoder coder;
    coder.start(session, Decoding, archive);
    std::string decoded;
    std::string printed = printedBy([&] {
        TextFilter filter(&coder, state->work(), directory.path());
        for (size_t i = 0; i < text.size(); ++i) decoded += char(filter.decode());
        EXPECT_NE(filter.ownCopy, nullptr);
        EXPECT_EQ(filter.transformedFile, filter.ownCopy);
        EXPECT_FALSE(filter.restoreFailed);
        // Copying fetches the stream once, decoding counts it again.
        EXPECT_EQ(filter.fetchCount, 2 * int32_t(stream.size()));
    });
    EXPECT_TRUE(decoded == text);
    const std::string back(11, '\b');
    EXPECT_EQ(printed.substr(0, 2 * (11 + 11)), "     16384 " + back + "     32768 " + back);
    std::string rest;
    for (int c; (c = coder.getByte()) >= 0;) rest += char(c);
    EXPECT_EQ(rest, "next");
    std::fclose(archive);
}

}  // namespace
}  // namespace zelko
