// Decoding on model lanes: streams coded on one thread decode to their bytes
// with the lanes forced, at levels 4 and 6, for text, machine code, noise,
// a block met again (the long-match shortcut switching on and off), and
// many small members; two sessions decoding in turn, each with its lanes,
// also with their four threads on two processors, where the lanes sleep and
// wake at arbitrary points; one thread where lanes do not apply.
#include "model/decoding_lanes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "model/model_inputs.h"
#include "model/model_test_support.h"
#include "support/processor_affinity.h"

namespace zelko {
namespace {

// A decoding session, on lanes unless told otherwise, over a temporary copy
// of a coded stream.
class LaneDecoding {
  public:
    LaneDecoding(int level, const Bytes& coded, bool lanes = true) : session_(level) {
        file_ = std::tmpfile();
        if (file_ == nullptr) return;
        std::fwrite(coded.data(), 1, coded.size(), file_);
        std::rewind(file_);
        if (lanes) session_.decodeOnLanes();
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
            EXPECT_TRUE(decoded == stream)
                << "level " << level << ", " << stream.size() << " bytes";
        }
    }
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
