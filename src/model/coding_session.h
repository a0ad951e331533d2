// A coding session: everything one coded stream's bits are predicted from.
// It owns the bit context and history buffer, the random source, the model
// ensemble and the five refiners that turn the ensemble's probability into
// the one the coder uses. Sessions share nothing, so two of them can code
// side by side, in one thread or in several.
#pragma once

#include <cstdint>
#include <memory>

#include "model/bit_context.h"
#include "model/byte_modelling.h"
#include "model/decoding_lanes.h"
#include "model/level_sizes.h"
#include "model/model_ensemble.h"
#include "model/primitives/lagged_xor_generator.h"
#include "model/primitives/probability_refiner.h"

namespace zelko {

// Scrambles three byte contexts into one refiner context.
inline uint32_t mixHash3(uint32_t x, uint32_t y, uint32_t z) {
    uint32_t h = x * 110002499u + y * 30005491u + z * 50004239u;
    return h ^ (h >> 9) ^ (x >> 2) ^ (y >> 3) ^ (z >> 4);
}

// The refiners' learning rate slows as the run grows: 6, then 7 after
// 1048576 bytes, then 8 after 2097152.
inline int refinedRate(int32_t bytesCoded) {
    return 6 + (bytesCoded > 1048576) + (bytesCoded > 2097152);
}

// The five stages that refine the ensemble's probability, in creation order.
struct PredictorRefiners {
    ProbabilityRefiner orderZeroRefiner{kOrderZeroRefinerContexts};
    ProbabilityRefiner orderOneRefiner{kRefinerContexts};
    ProbabilityRefiner orderTwoRefiner{kRefinerContexts};
    ProbabilityRefiner orderThreeRefiner{kRefinerContexts};
    ProbabilityRefiner coarseOrderThreeRefiner{kRefinerContexts};
};

// What the refiners learn from and key on besides the ensemble's
// probability, as the bit context holds it after a bit: the bit, the partial
// byte, the last bytes (newest in bits 0..7) and the bytes coded.
struct RefinerContext {
    int32_t codedBit;
    int32_t partialByte;
    uint32_t lastBytes;
    int32_t bytesCoded;
};

// The ensemble's probability pr refined by the five stages, 0..4095; the
// stages learn from it at the next call.
int refineProbability(PredictorRefiners& stages, int pr, const RefinerContext& cx);

class CodingSession {
  public:
    // A fresh stream at level 0..9: its history buffer now, the refiners and
    // then the ensemble on the first learned bit, so that a stream that codes
    // nothing never builds the large tables.
    // streamBytes, when known, is about how many bytes the stream codes; it
    // only decides how the tables are backed, never a coded byte.
    explicit CodingSession(int level, int64_t streamBytes = BitContext::kUnknownStreamBytes)
        : bits_(level, streamBytes) {}
    CodingSession(const CodingSession&) = delete;
    CodingSession& operator=(const CodingSession&) = delete;

    int level() const { return bits_.level; }
    // The chance, in 1/4096, that the next bit is 1; 2048 before the first bit.
    int probabilityOfOne() const { return probability_; }
    // Called exactly once after every coded bit, with that bit.
    void learn(int bit);

    const BitContext& context() const { return bits_; }
    const PredictorRefiners* refiners() const { return refiners_.get(); }
    ModelEnsemble* ensemble() { return ensemble_.get(); }

    // The parts of learn for modelling that runs them apart: the refiners and
    // the ensemble, made on first use in this order; and the bit context
    // advanced past bit, which only the thread that runs the models does.
    // Threaded modelling makes the ensemble with a gathering mixer, which
    // then never predicts itself, and model lanes with the following lane's
    // bit context (see ModelEnsemble); the first call decides.
    PredictorRefiners& refinersOnFirstUse();
    ModelEnsemble& ensembleOnFirstUse(const BitContext* laneBits = nullptr,
                                      bool gatherOnly = false);
    void advanceContext(int bit) {
        bits_.codedBit = bit;
        bits_.advance();
    }

    // Decoding at level 4..9: the models are made for two lanes (see
    // DecodingLanes) at the first learned bit, when asked before it and two
    // processors are allowed then, and run on them in the blocks of bits
    // where choice finds that faster than one thread.
    void decodeOnLanes(const LaneChoice& choice = LaneChoice()) {
        lanesAsked_ = true;
        laneChoice_ = choice;
    }
    bool runsOnLanes() const { return lanes_ != nullptr; }
    const DecodingLanes* lanes() const { return lanes_.get(); }

    // Encoding on threads: modelling takes the bytes in place of learn, on
    // threads it owns, and ends before the models it runs on (nullptr ends it).
    void adoptModelling(std::unique_ptr<ByteModelling> modelling);
    ByteModelling* modelling() { return modelling_.get(); }

  private:
    void makeModels();

    BitContext bits_;
    LaggedXorGenerator random_;
    // Declared in creation order, so released in the reverse.
    std::unique_ptr<PredictorRefiners> refiners_;
    std::unique_ptr<ModelEnsemble> ensemble_;
    int32_t probability_ = 2048;
    bool lanesAsked_ = false;
    LaneChoice laneChoice_;
    // After the ensemble, so that its thread ends before the models go.
    std::unique_ptr<DecodingLanes> lanes_;
    // Last, so that its threads end before anything they use goes.
    std::unique_ptr<ByteModelling> modelling_;
};

}  // namespace zelko
