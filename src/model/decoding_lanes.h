// Decoding lanes: the context models of one decoding on two threads, joined
// at every bit. The leading lane's models run on the decoding thread, the
// following lane's on a lane thread beside it, or on the decoding thread too
// for the blocks of bits where that is faster (LaneChoice); see
// decoding_lanes.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "model/bit_context.h"
#include "model/lane_choice.h"
#include "model/model_ensemble.h"
#include "model/primitives/aligned_array.h"
#include "model/primitives/lagged_xor_generator.h"
#include "model/primitives/logit_mixer.h"
#include "model/primitives/pending_draws.h"
#include "platform/handoff.h"

namespace zelko {

class DecodingLanes final : private PendingDraws::Settler {
    // A mixer that only gathers, on lines of its own.
    struct alignas(64) GatheringMixer {
        explicit GatheringMixer(int inputs) : mixer(inputs, 1, 1, 0) {}
        LogitMixer mixer;
    };

  public:
    // Where the two threads run, and the round trip of a hand-off measured
    // between the two processors.
    struct Placement {
        int decoding;
        int lane;
        int64_t roundTripNs;
    };

    // The first allowed processor with a quick round trip to the calling
    // thread's, else the fastest, measured from there; nothing where fewer
    // than two processors are allowed or none can be pinned. The calling
    // thread may run anywhere it is allowed afterwards.
    static std::optional<Placement> measurePlacement();

    // For a session at level 4..9 before its first bit: the following lane's
    // bit context, which the ensemble is then made with; choice says which
    // way each block of bits decodes.
    DecodingLanes(int level, int64_t streamBytes, const LaneChoice& choice = LaneChoice());
    ~DecodingLanes();
    DecodingLanes(const DecodingLanes&) = delete;
    DecodingLanes& operator=(const DecodingLanes&) = delete;

    const BitContext* laneBits() const { return &laneBits_; }

    // Decodes on ensemble, made with laneBits(), which reads bits and draws
    // from random (the session's): on the decoding thread alone until the
    // choice first takes the lanes, which starts the lane thread, pinned to
    // the lane processor of a placement measured then. The calling thread,
    // which decodes, keeps its affinity (pinned, it would hand the pin on
    // to everything it starts later), and a busy thread stays where it runs.
    void start(ModelEnsemble& ensemble, LaggedXorGenerator& random);

    // In place of the ensemble's predictNext, on the decoding thread, once
    // the session's bit context has advanced past bit: 0..4095.
    int predictNext(int bit);

    // Bits decoded so far on the decoding thread alone, and whether the
    // lane thread has started.
    uint64_t bitsAlone() const { return bitsAlone_; }
    bool laneStarted() const { return laneThread_.joinable(); }

  private:
    void runFollowingLane(std::optional<int> processor);
    // The lane thread's part of its bit, given the bit's hand-off: the
    // following lane's models, their inputs and the word model's state
    // left in followDone_'s words; returns the count of notes written.
    uint32_t followBit(uint32_t fork);
    // At a block's end: times it and turns to the way the choice says.
    void endBlock();
    // From the lanes to the decoding thread alone: the lane thread settles
    // its notes and waits, and the following maps draw from the session's
    // source in place. resume turns back, starting the lane thread the
    // first time.
    void park();
    void resume();
    // The following maps' source of draws, and where they note promotions
    // (nullptr: they draw in place).
    void drawFollowingMapsFrom(LaggedXorGenerator& random, PendingDraws* pending);
    // The lane thread's settling: its source stepped past the leading lane's
    // draws of its bit (leadDraws, once; settleDownTo waits for them inside
    // the bit), then its notes, oldest first.
    void skipLeadingDraws(uint32_t leadDraws);
    void settleDownTo(uint32_t count) override;

    ModelEnsemble* ensemble_ = nullptr;
    LaggedXorGenerator* random_ = nullptr;

    // The decoding thread's side: the bits decoded, the leading lane's draws
    // at the last one, the two input buffers the bits alternate between (the
    // mixer trains on one while the next bit's inputs fill the other), and
    // the mixer that takes the match model's inputs before training.
    alignas(64) uint32_t bit_ = 0;
    uint32_t leadDraws_ = 0;
    LaneChoice choice_;
    uint32_t blockBitsLeft_;
    int64_t blockStart_ = 0;
    bool alone_ = true;
    uint64_t bitsAlone_ = 0;
    AlignedArray<int16_t, 16> inputs_[2];
    std::unique_ptr<GatheringMixer> matchInputs_;

    // Per bit from the decoding thread: the bit, the long-match flag and the
    // leading draws of the bit before, packed into the count; then the
    // leading draws of the bit. A parked lane thread waits for resumes_,
    // and ends there once stopping_ is set.
    HandoffCounter forks_;
    HandoffCounter leadDone_;
    HandoffCounter resumes_;
    uint32_t resumeCount_ = 0;
    bool stopping_ = false;

    // The lane thread's side: its bit context, bit, gathering mixer, random
    // source and notes; whether its bit's leading draws are skipped; and
    // the end of its bit: the count of notes in the count, and with it the
    // inputs' count and the word model's state the weight sets need.
    alignas(64) BitContext laneBits_;
    uint32_t laneBit_ = 0;
    std::unique_ptr<GatheringMixer> followInputs_;
    LaggedXorGenerator followRandom_;
    std::unique_ptr<PendingDraws> pending_;
    bool leadSkipped_ = true;
    HandoffCounter followDone_;

    std::thread laneThread_;
};

}  // namespace zelko
