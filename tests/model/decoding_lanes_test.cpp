// Decoding on model lanes: streams coded on one thread decode to their bytes
// with the lanes forced, at levels 4 and 6, for text, machine code, noise,
// a block met again (the long-match shortcut switching on and off), and
// many small members; the same with blocks of bits taking turns between the
// lanes and the decoding thread alone, at lengths that end them anywhere in
// a byte; a short stream, with the lanes timed, alone; two sessions decoding in turn, each with its lanes,
// also with their four threads on two processors, where the lanes sleep and
// wake at arbitrary points; one thread where lanes do not apply.
#include "model/decoding_lanes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "model/model_inputs.h"
#include "model/model_test_support.h"
#include "support/processor_affinity.h"

namespace zelko {
namespace {

// Every bit on the lanes: no block ends in these streams.
const LaneChoice kLanesThroughout = LaneChoice::alternating(UINT32_MAX);

// A decoding session, on lanes throughout unless told otherwise, over a
// temporary copy of a coded stream.
class LaneDecoding {
  public:
    LaneDecoding(int level, const Bytes& coded, bool lanes = true,
                 const LaneChoice& choice = kLanesThroughout)
        : session_(level) {
        file_ = std::tmpfile();
        if (file_ == nullptr) return;
        std::fwrite(coded.data(), 1, coded.size(), file_);
        std::rewind(file_);
        if (lanes) session_.decodeOnLanes(choice);
        coder_.start(session_, Decoding, file_);
    }
    ~LaneDecoding() {
        if (file_ != nullptr) std::fclose(file_);
    }
    LaneDecoding(const LaneDecoding&) = delete;
    LaneDecoding& operator=(const LaneDecoding&) = delete;

    bool ready() const { return file_ != nullptr; }
    uint8_t next() { return uint8_t(coder_.getByte()); }
    const CodingSession& session() const { return session_; }

  private:
    FILE* file_ = nullptr;
    CodingSession session_;
    ArithmeticCoder coder_;
};

// Many small members, each a few bytes of text after its type byte.
Bytes manySmallMembers() {
    std::vector<Bytes> files;
    for (int k = 0; k < 300; ++k) files.push_back(bytesOf("member " + std::to_string(k * 7919)));
    files.push_back({});
    files.push_back(bytesOf("1"));
    return archiveStream(files);
}

std::vector<Bytes> streams() {
    Bytes repeated = noiseBytes(3000, 5);
    Bytes block = repeated;
    for (int k = 0; k < 2; ++k) repeated.insert(repeated.end(), block.begin(), block.end());
    Bytes after = noiseBytes(300, 9);
    repeated.insert(repeated.end(), after.begin(), after.end());
    return {
        archiveStream({bytesOf(kEnglish), longRunBytes(), bytesOf(kEnglish)}),
        archiveStream({repeated, fileBytes("/usr/bin/perl", 20000)}),
        manySmallMembers(),
    };
}

TEST(DecodingLanes, DecodeWhatOneThreadCoded) {
    for (int level : {4, 6}) {
        for (const Bytes& stream : streams()) {
            const Bytes coded = encodeStream(level, stream);
            LaneDecoding decoding(level, coded);
            ASSERT_TRUE(decoding.ready());
            Bytes decoded;
            for (size_t i = 0; i < stream.size(); ++i) decoded.push_back(decoding.next());
            EXPECT_TRUE(decoding.session().runsOnLanes()) << level;
            EXPECT_EQ(decoding.session().lanes()->bitsAlone(), 0u) << level;
            EXPECT_TRUE(decoding.session().lanes()->laneStarted()) << level;
            EXPECT_TRUE(decoded == stream)
                << "level " << level << ", " << stream.size() << " bytes";
        }
    }
}

// Blocks of 1, 7, 61 and 4096 bits, taking turns: every hand-over between
// the lanes and one thread keeps the one sequence of draws, whether the
// lane thread has notes to settle, the long match takes the byte or a
// member ends there, and whether the lane thread starts with the first bit
// or after the first block.
TEST(DecodingLanes, BlocksTakingTurnsWithOneThreadDecodeTheSameBytes) {
    const struct {
        uint32_t blockBits;
        bool firstOnLanes;
    } cases[] = {{1, true}, {7, true}, {61, true}, {4096, true}, {61, false}, {4096, false}};
    for (const auto& c : cases) {
        for (const Bytes& stream : streams()) {
            const Bytes coded = encodeStream(4, stream);
            LaneDecoding decoding(4, coded, true,
                                  LaneChoice::alternating(c.blockBits, c.firstOnLanes));
            ASSERT_TRUE(decoding.ready());
            Bytes decoded;
            for (size_t i = 0; i < stream.size(); ++i) decoded.push_back(decoding.next());
            ASSERT_TRUE(decoding.session().runsOnLanes());
            EXPECT_TRUE(decoding.session().lanes()->laneStarted());
            const uint64_t bits = 8 * uint64_t(stream.size());
            const uint64_t alone = decoding.session().lanes()->bitsAlone();
            EXPECT_GT(alone, bits / 2 - c.blockBits - 8) << c.blockBits;
            EXPECT_LT(alone, bits / 2 + c.blockBits + 8) << c.blockBits;
            EXPECT_TRUE(decoded == stream) << "blocks of " << c.blockBits << " bits, "
                                           << c.firstOnLanes << ", " << stream.size() << " bytes";
        }
    }
}

// The timed choice starts on the decoding thread alone and tries the lanes
// only after an interval of blocks: a stream shorter than that never
// starts the lane thread.
TEST(DecodingLanes, ShortStreamsDecodeAloneWithoutStartingTheLaneThread) {
    const Bytes stream = archiveStream({bytesOf(kEnglish)});
    ASSERT_LT(8 * stream.size(), size_t(LaneChoice::kBlockBits) * LaneChoice::kBlocksBetweenTrials);
    LaneDecoding decoding(4, encodeStream(4, stream), true, LaneChoice());
    ASSERT_TRUE(decoding.ready());
    Bytes decoded;
    for (size_t i = 0; i < stream.size(); ++i) decoded.push_back(decoding.next());
    EXPECT_TRUE(decoded == stream);
    ASSERT_TRUE(decoding.session().runsOnLanes());
    EXPECT_FALSE(decoding.session().lanes()->laneStarted());
    EXPECT_EQ(decoding.session().lanes()->bitsAlone(), 8 * stream.size());
}

// Two sessions, each on lanes, decoding a byte each in turn: one lane
// spins while the other session decodes, then sleeps; on two processors the
// four threads also take turns at arbitrary points. Short streams, as a
// bit there may wait for a thread switch.
void expectSessionsSideBySide() {
    Bytes repeated = noiseBytes(400, 5);
    Bytes block = repeated;
    repeated.insert(repeated.end(), block.begin(), block.end());
    const std::vector<Bytes> inputs = {
        archiveStream({bytesOf(kEnglish.substr(0, 300)), longRunBytes()}),
        archiveStream({repeated, fileBytes("/usr/bin/perl", 1000)}),
    };
    const Bytes coded[2] = {encodeStream(4, inputs[0]), encodeStream(4, inputs[1])};
    LaneDecoding first(4, coded[0]);
    LaneDecoding second(4, coded[1]);
    ASSERT_TRUE(first.ready() && second.ready());
    Bytes decoded[2];
    for (size_t i = 0; i < std::max(inputs[0].size(), inputs[1].size()); ++i) {
        if (i < inputs[0].size()) decoded[0].push_back(first.next());
        if (i < inputs[1].size()) decoded[1].push_back(second.next());
    }
    EXPECT_TRUE(first.session().runsOnLanes() && second.session().runsOnLanes());
    EXPECT_TRUE(decoded[0] == inputs[0]);
    EXPECT_TRUE(decoded[1] == inputs[1]);
}

TEST(DecodingLanes, SessionsSideBySideDecodeTheirOwnStreams) { expectSessionsSideBySide(); }

TEST(DecodingLanes, LanesSharingTwoProcessorsDecodeTheSameBytes) {
    test::OnFirstProcessors pinned(2);
    if (pinned.granted() < 2) GTEST_SKIP() << "one processor: no lanes";
    expectSessionsSideBySide();
}

TEST(DecodingLanes, BelowLevelFourUnaskedOrOnOneProcessorStayOnOneThread) {
    const Bytes stream = archiveStream({bytesOf(kEnglish)});
    const struct {
        int level;
        bool lanes;
        bool oneProcessor;
    } cases[] = {{1, true, false}, {3, true, false}, {4, false, false}, {4, true, true}};
    for (const auto& c : cases) {
        std::optional<test::OnFirstProcessors> pinned;
        if (c.oneProcessor) pinned.emplace(1);
        LaneDecoding decoding(c.level, encodeStream(c.level, stream), c.lanes);
        ASSERT_TRUE(decoding.ready());
        Bytes decoded;
        for (size_t i = 0; i < stream.size(); ++i) decoded.push_back(decoding.next());
        EXPECT_TRUE(decoded == stream) << c.level;
        EXPECT_FALSE(decoding.session().runsOnLanes()) << c.level;
    }
}

}  // namespace
}  // namespace zelko
