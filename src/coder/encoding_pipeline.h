// Compression on two to four threads: a model thread runs every context
// model over the bytes (all of the random source's draws in their one order)
// and leaves per bit the mixer's inputs and weight-set selections in blocks,
// the context maps' inputs as the states and runs to form them from; the
// forming and the first layer of the mixer, whose sets learn only from their
// own outputs and the bits, run per block on a thread of their own or on the
// coding thread; the coding thread runs the final layer, the refiners and
// the coder. From four threads at level 4 and above the models themselves
// run on two lanes (see model_lanes.cpp), and the following lane's maps
// leave records too, formed on the coding thread or, from five threads, on
// a thread of their own. The bytes coded are those of one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "coder/coder.h"
#include "model/coding_session.h"
#include "model/primitives/aligned_array.h"
#include "model/primitives/logit_mixer.h"
#include "model/primitives/pending_draws.h"
#include "platform/handoff.h"

namespace zelko {

class EncodingPipeline : public ByteModelling, private PendingDraws::Settler {
  public:
    // Bytes per block, and blocks in flight between the threads.
    static constexpr int kBlockBytes = 128;
    static constexpr int kBlocks = 8;

    // For a coder that is about to encode the first bit of session, fresh,
    // at level 1..9; threads is 2, or 3 and more for a mixing thread, 4 and
    // more for two model lanes from level 4, and 5 and more for a thread
    // that forms the following lane's inputs. The threads start at the
    // first byte; the session owns the pipeline.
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
        AlignedArray<int32_t> shape;  // per bit: see kShape
        AlignedArray<int16_t, 16> inputs;
        AlignedArray<int32_t> mixed;           // per bit: output count, 7 outputs
        AlignedArray<uint8_t> deferred;        // per bit: the maps' records
        AlignedArray<uint8_t> followDeferred;  // per bit: the following lane's
    };
    // Per bit: input count, known contexts (-1 where the long match takes
    // the byte), the word model's space count and letter mask, from which
    // the mixing side selects the weight sets; the maps' record bytes; for
    // model lanes the following lane's maps' record bytes and the leading
    // lane's draws. What the leading lane leaves the following lane shares
    // lines with what it reads anyway.
    static constexpr int kKnownAt = 1;
    static constexpr int kSpacesAt = 2;
    static constexpr int kLettersAt = 3;
    static constexpr int kRecordsAt = 4;
    static constexpr int kFollowRecordsAt = 5;
    static constexpr int kLeadDrawsAt = 6;
    static constexpr int kShape = 7;
    static constexpr int kMixed = 1 + ModelEnsemble::kSelections;

    void start();
    void runModels(ModelEnsemble& ensemble);
    // The model thread's start of a bit: the session's bit context past bit,
    // the gathering mixer and the records pointed at the bit's place in block.
    uint8_t* beginGathering(Block& block, int bitIndex, int bit, LogitMixer& gathered);
    void gatherBlock(Block& block, ModelEnsemble& ensemble);
    void runMixing();
    void mixBlock(Block& block);
    void formInputs(const uint8_t* record, const uint8_t* end, int16_t* inputs, int c0, int b,
                    int y);
    // The following lane's maps' inputs of a whole block; from the blocks
    // gathered so far, those not formed yet (with wait, the oldest block not
    // coded at least); on a thread of their own.
    void formFollowingBlock(Block& block);
    // Calls f(bitIndex, c0, b, y) for every bit of block: the bit y, and the
    // partial byte c0 and bit position b the models saw after it.
    template <class F>
    static void forEachBit(const Block& block, F f) {
        for (int i = 0; i < block.byteCount; ++i) {
            int c = block.bytes[i];
            for (int j = 0; j < 8; ++j) {
                int b = (j + 1) & 7;
                f(8 * i + j, b == 0 ? 1 : (c | 256) >> (8 - b), b, (c >> (7 - j)) & 1);
            }
        }
    }
    void formGathered(bool wait);
    // Forms block n, gathered, and says so; true where it is the stop.
    bool formBlock(uint32_t n);
    void runForming();
    // What the mixing thread waits for: blocks gathered, or also formed.
    HandoffCounter& mixable() { return lanes_ ? formed_ : gathered_; }
    void submitBlock();
    void codeOldestBlock();
    void codeBit(const int32_t* mixed, int bit);
    // Model lanes (model_lanes.cpp).
    void startLanes(ModelEnsemble& ensemble);
    void runLeadingLane(ModelEnsemble& ensemble);
    void gatherLeadingBlock(Block& block, ModelEnsemble& ensemble);
    void runFollowingLane(ModelEnsemble& ensemble);
    bool settleStep(bool wait, uint32_t limit = UINT32_MAX);
    void settleInBit(uint32_t due, uint32_t limit);
    void settleAll();
    void settleDownTo(uint32_t count) override;

    // Members are grouped by the thread that writes them, each group on
    // lines of its own, so that no thread's writes slow another's reads.
    ArithmeticCoder& coder_;
    CodingSession& session_;
    bool mixingThread_;
    bool lanes_;
    bool formingThread_;
    int32_t inputCapacity_;
    int32_t deferredStride_ = 0;
    int32_t followStride_ = 0;
    Block blocks_[kBlocks];
    // Blocks handed to the model thread, blocks it has gathered, blocks whose
    // following lane's inputs are formed (model lanes), and blocks the mixing
    // thread has mixed.
    HandoffCounter submitted_;
    HandoffCounter gathered_;
    HandoffCounter formed_;
    HandoffCounter mixed_;

    // The coding thread's side: its copies of the counts, final layer, the
    // session's refiners and the bytes as they are coded, and the
    // probability of the next bit.
    alignas(64) uint32_t submittedCount_ = 0;
    uint32_t codedCount_ = 0;
    uint32_t formedCount_ = 0;  // where the coding thread forms
    std::unique_ptr<LogitMixer> finalLayer_;
    PredictorRefiners* refiners_ = nullptr;
    RefinerContext context_{0, 1, 0, 0};
    int probability_ = 2048;

    // The first layer, on the mixing thread or the coding thread, the bytes
    // as it mixes them (only the last few, for the weight sets), and the
    // tables the maps' inputs are formed with (per map, one per context).
    alignas(64) std::unique_ptr<LogitMixer> firstLayer_;
    BitContext mixBits_;
    std::vector<std::unique_ptr<HistoryProbabilityTable[]>> formTables_;

    // The model thread's side: where the maps' records go. With model lanes
    // the leading lane's: it settles its noted promotions with
    // settleRandom_; its bit (counted over the run, wrapping) and the notes
    // written before it; where settling stands: block, bit in it, bit over
    // the run, notes of that bit settled; the following lane's count seen.
    alignas(64) DeferredInputs deferredSink_;
    LaggedXorGenerator settleRandom_;
    std::unique_ptr<PendingDraws> pending_;
    uint32_t leadBit_ = 0;
    uint32_t bitStartNotes_ = 0;
    uint32_t settleBlock_ = 0;
    int32_t settleIndex_ = 0;
    uint32_t settleBit_ = 0;
    uint32_t settledInBit_ = 0;
    uint32_t followSeen_ = 0;
    // Per bit of each block, the leading lane's draws, for settling: the
    // copy in the shape is on lines the following lane writes.
    uint8_t leadDraws_[kBlocks][8 * kBlockBytes];

    // The following lane's bit context, where its maps' records go, its
    // gathering mixer and random source.
    alignas(64) BitContext laneBits_;
    DeferredInputs followSink_;
    std::unique_ptr<LogitMixer> followMixer_;
    LaggedXorGenerator followRandom_;
    // Per bit of each block, the following lane's draws, which the leading
    // lane's settling reads: 64 bits to a line, where the shapes take one or
    // two lines a bit.
    uint8_t followDraws_[kBlocks][8 * kBlockBytes];

    // The bits each lane has done.
    HandoffCounter leadBits_;
    HandoffCounter followBits_;

    std::thread modelThread_;
    std::thread mixThread_;
    std::thread followThread_;
    std::thread formThread_;
};

}  // namespace zelko
