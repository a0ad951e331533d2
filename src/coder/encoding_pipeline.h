// Compression on two or three threads: a model thread runs every context
// model over the bytes (all of the random source's draws in their one order)
// and leaves per bit the mixer's inputs and weight-set selections in blocks,
// the context maps' inputs as the states and runs to form them from; the
// forming and the first layer of the mixer, whose sets learn only from their
// own outputs and the bits, run per block on a thread of their own or on the
// coding thread; the coding thread runs the final layer, the refiners and
// the coder. The bytes coded are those of one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "coder/coder.h"
#include "model/coding_session.h"
#include "model/primitives/aligned_array.h"
#include "model/primitives/logit_mixer.h"
#include "platform/handoff.h"

namespace zelko {

class EncodingPipeline : public ByteModelling {
  public:
    // Bytes per block, and blocks in flight between the threads.
    static constexpr int kBlockBytes = 128;
    static constexpr int kBlocks = 4;

    // For a coder that is about to encode the first bit of session, fresh,
    // at level 1..9; threads is 2, or 3 and more for a mixing thread. The
    // threads start at the first byte; the session owns the pipeline.
    EncodingPipeline(ArithmeticCoder& coder, CodingSession& session, int threads);
    ~EncodingPipeline() override;
    EncodingPipeline(const EncodingPipeline&) = delete;
    EncodingPipeline& operator=(const EncodingPipeline&) = delete;

    void putByte(int c) override;
    void drain() override;

  private:
    // One block: its bytes; per bit (after the model thread learned it) the
    // count of inputs, the selected sets and the inputs; and the first
    // layer's count of outputs and outputs.
    struct Block {
        int32_t byteCount = 0;
        bool stop = false;
        uint8_t bytes[kBlockBytes];
        AlignedArray<int32_t> shape;  // per bit: input count, set count, 7 sets
        AlignedArray<int16_t, 16> inputs;
        AlignedArray<int32_t> mixed;     // per bit: output count, 7 outputs
        AlignedArray<uint8_t> deferred;  // per bit: the maps' records
    };
    // Per bit: input count, set count, the sets, the maps' record bytes.
    static constexpr int kShape = 3 + ModelEnsemble::kSelections;
    static constexpr int kMixed = 1 + ModelEnsemble::kSelections;

    void start();
    void runModels(ModelEnsemble& ensemble);
    void gatherBlock(Block& block, ModelEnsemble& ensemble);
    void runMixing();
    void mixBlock(Block& block);
    void formInputs(const Block& block, int bitIndex, int16_t* inputs, int c0, int b, int y);
    void submitBlock();
    void codeOldestBlock();
    void codeBit(const int32_t* mixed, int bit);

    ArithmeticCoder& coder_;
    CodingSession& session_;
    bool mixingThread_;
    int32_t inputCapacity_;
    Block blocks_[kBlocks];
    // Blocks handed to the model thread, blocks it has gathered, and blocks
    // the mixing thread has mixed.
    HandoffCounter submitted_;
    HandoffCounter gathered_;
    HandoffCounter mixed_;
    uint32_t submittedCount_ = 0;  // the coding thread's own copies
    uint32_t codedCount_ = 0;

    // The maps' records go here; their inputs are formed with these tables
    // (per map, one per context) before the first layer.
    DeferredInputs deferredSink_;
    int32_t deferredStride_ = 0;
    std::vector<std::unique_ptr<HistoryProbabilityTable[]>> formTables_;
    // The first layer, on the mixing thread or the coding thread.
    std::unique_ptr<LogitMixer> firstLayer_;
    // The coding thread's side: final layer, the session's refiners and the
    // bytes as they are coded, and the probability of the next bit.
    std::unique_ptr<LogitMixer> finalLayer_;
    PredictorRefiners* refiners_ = nullptr;
    RefinerContext context_{0, 1, 0, 0};
    int probability_ = 2048;

    std::thread modelThread_;
    std::thread mixThread_;
};

}  // namespace zelko
