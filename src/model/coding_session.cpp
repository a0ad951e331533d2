// The coding session's per-bit step: advances the bit context, asks the
// ensemble, and blends the outputs of five refiners keyed by the partial byte
// and the last bytes.
#include "model/coding_session.h"

#include "platform/processor_cores.h"

namespace zelko {

namespace {

// The refiners' contexts: hashes of the last three bytes, computed once per
// bit, combined with a partial byte. All fit 16 bits; the mask only matters
// for smaller refiners.
constexpr uint32_t kRefinerMask = uint32_t(kRefinerContexts) - 1;

struct RefinerHashes {
    uint32_t coarseOrderThree, orderThree, orderTwo, c1;

    RefinerHashes(uint32_t c1_, uint32_t c2, uint32_t c3) : c1(c1_) {
        uint32_t c2s = uint32_t(foldSeparators(int(c2)));
        uint32_t c3s = uint32_t(foldSeparators(int(c3)));
        coarseOrderThree = mixHash3(c3s >> 4, c1 & 252, c2s & 248);
        orderThree = mixHash3(c1, c2, c3);
        orderTwo = mixHash3(c1, c2, 4294967295u) & 65535;
    }
    int coarseOrderThreeContext(uint32_t c0) const {
        return int((coarseOrderThree ^ (c0 << 4)) & kRefinerMask);
    }
    int orderThreeContext(uint32_t c0) const { return int((orderThree ^ c0) & kRefinerMask); }
    int orderTwoContext(uint32_t c0) const { return int((orderTwo ^ (c0 << 2)) & kRefinerMask); }
    int orderOneContext(uint32_t c0) const { return int((c0 | (c1 << 8)) & kRefinerMask); }
};

}  // namespace

int refineProbability(PredictorRefiners& stages, int pr, const RefinerContext& cx) {
    int rate = refinedRate(cx.bytesCoded);
    int c0 = cx.partialByte;

    int p0 = stages.orderZeroRefiner.refine(cx.codedBit, pr, c0, 8);
    int pr1 = (p0 * 5 + pr * 11 + 8) >> 4;

    const RefinerHashes h(uint32_t(cx.lastBytes & 255), uint32_t((cx.lastBytes >> 8) & 255),
                          uint32_t((cx.lastBytes >> 16) & 255));
    uint32_t uc0 = uint32_t(c0);
    int bit = cx.codedBit;
    int pA = stages.coarseOrderThreeRefiner.refine(bit, pr1, h.coarseOrderThreeContext(uc0), rate);
    int pB = stages.orderThreeRefiner.refine(bit, pr1, h.orderThreeContext(uc0), rate);
    int pC = stages.orderTwoRefiner.refine(bit, pr1, h.orderTwoContext(uc0), rate);
    int pD = stages.orderOneRefiner.refine(bit, pr1, h.orderOneContext(uc0), rate);

    // Within the byte the next partial byte is 2 c0 or 2 c0 + 1: load the
    // control points of both while the coder and the models run.
    if (c0 < 128) {
        for (uint32_t next = uc0 * 2; next <= uc0 * 2 + 1; ++next) {
            stages.coarseOrderThreeRefiner.prefetchContext(h.coarseOrderThreeContext(next));
            stages.orderThreeRefiner.prefetchContext(h.orderThreeContext(next));
            stages.orderTwoRefiner.prefetchContext(h.orderTwoContext(next));
            stages.orderOneRefiner.prefetchContext(h.orderOneContext(next));
        }
    }

    return (3 * (pA + pD + 2 * pB) + 4 * pC + 8) >> 4;
}

PredictorRefiners& CodingSession::refinersOnFirstUse() {
    if (!refiners_) refiners_ = std::make_unique<PredictorRefiners>();
    return *refiners_;
}

ModelEnsemble& CodingSession::ensembleOnFirstUse(const BitContext* laneBits, bool gatherOnly) {
    if (!ensemble_)
        ensemble_ = std::make_unique<ModelEnsemble>(bits_, random_, laneBits, gatherOnly);
    return *ensemble_;
}

// The ensemble, on lanes where they are asked for, the level has the models
// to divide and two processors are allowed: on one, every bit would wait
// for a switch between the threads.
void CodingSession::makeModels() {
    if (!lanesAsked_ || level() < 4 || allowedProcessors().size() < 2) {
        ensembleOnFirstUse();
        return;
    }
    lanes_ = std::make_unique<DecodingLanes>(level(), bits_.streamBytes, laneChoice_);
    lanes_->start(ensembleOnFirstUse(lanes_->laneBits()), random_);
}

void CodingSession::learn(int bit) {
    // Refiners first, then the ensemble, as the first bit needs them.
    PredictorRefiners& stages = refinersOnFirstUse();
    advanceContext(bit);
    const BitContext& bc = bits_;
    if (!ensemble_) makeModels();
    int pr = lanes_ != nullptr ? lanes_->predictNext(bit) : ensemble_->predictNext();
    probability_ = refineProbability(
        stages, pr, RefinerContext{bc.codedBit, bc.partialByte, bc.lastBytes, bc.bytesCoded});
}

void CodingSession::adoptModelling(std::unique_ptr<ByteModelling> modelling) {
    modelling_ = std::move(modelling);
}

}  // namespace zelko
