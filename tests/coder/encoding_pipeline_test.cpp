// The threaded encoder inside its session: two sessions, each running its own
// pipeline (two to six threads, model lanes from four at level 4) and fed
// byte by byte in turn, with drains between, code the bytes one session
// codes alone on one thread.
#include "coder/encoding_pipeline.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "model/model_inputs.h"
#include "model/model_test_support.h"

namespace zelko {
namespace {

TEST(EncodingPipeline, SessionsSideBySideCodeWhatOneThreadCodes) {
    // A stream ending mid-block, and one past several blocks with a long run.
    const std::vector<Bytes> inputs = {
        archiveStream({bytesOf(kEnglish), longRunBytes()}),
        archiveStream({noiseBytes(700, 5), fileBytes("/usr/bin/perl", 6 * 1024)}),
    };
    const std::array<int, 2> threadPairs[] = {{2, 4}, {3, 6}};
    for (int level : {1, 4})
        for (const std::array<int, 2>& threads : threadPairs) {
            std::vector<FILE*> files(inputs.size());
            std::vector<std::unique_ptr<CodingSession>> sessions(inputs.size());
            std::vector<ArithmeticCoder> coders(inputs.size());
            for (size_t k = 0; k < inputs.size(); ++k) {
                files[k] = std::tmpfile();
                ASSERT_NE(files[k], nullptr);
                sessions[k] = std::make_unique<CodingSession>(level);
                coders[k].start(*sessions[k], Encoding, files[k]);
                sessions[k]->adoptModelling(
                    std::make_unique<EncodingPipeline>(coders[k], *sessions[k], threads[k]));
                coders[k].setModelling(sessions[k]->modelling());
            }
            for (size_t i = 0; i < std::max(inputs[0].size(), inputs[1].size()); ++i) {
                for (size_t k = 0; k < inputs.size(); ++k) {
                    if (i < inputs[k].size()) coders[k].putByte(inputs[k][i]);
                    // A drain off the block boundary, as at the end of a member.
                    if (i == 1000) coders[k].drain();
                }
            }
            for (size_t k = 0; k < inputs.size(); ++k) {
                coders[k].finish();
                coders[k].setModelling(nullptr);
                sessions[k]->adoptModelling(nullptr);
                EXPECT_TRUE(readWhole(files[k]) == encodeStream(level, inputs[k]))
                    << "stream " << k << " level " << level << " threads " << threads[k];
                std::fclose(files[k]);
            }
        }
}

}  // namespace
}  // namespace zelko
