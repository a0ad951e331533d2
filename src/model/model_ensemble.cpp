// Model ensemble: order hashes and their registration in the main map and the
// run tables, the level-4 models, the long-match shortcut and the weight-set
// selections.
#include "model/model_ensemble.h"

#include <algorithm>

#include "model/level_sizes.h"

namespace zelko {

namespace {

// One of the three byte run tables, sized for the level.
ByteRunTable sizedRunTable(const BitContext& bc) {
    int32_t entries = levelSizes(bc.level).runTableEntries;
    return ByteRunTable(entries, bc.pagingFor(int64_t(entries) * int64_t(sizeof(RunEntry))));
}

}  // namespace

static_assert(ModelEnsemble::mixerInputs(1) == 64 && ModelEnsemble::mixerInputs(4) == 416,
              "weight sets keep their layout");

ModelEnsemble::ModelEnsemble(const BitContext& bc, LaggedXorGenerator& random,
                             const BitContext* laneBits, bool gatherOnly)
    : bc_(bc),
      mainMap_(levelSizes(bc.level).mainMapBytes, kMainContexts, random,
               bc.pagingFor(levelSizes(bc.level).mainMapBytes)),
      runTables_{sizedRunTable(bc), sizedRunTable(bc), sizedRunTable(bc)},
      runEntry_{runTables_[0].lookupRun(0), runTables_[1].lookupRun(0), runTables_[2].lookupRun(0)},
      mixer_(mixerInputs(bc.level), gatherOnly ? 1 : kWeightSets, kSelections, kInitialWeight),
      matchModel_(bc) {
    if (bc.level >= 4) {
        gapped_ = std::make_unique<GappedModel>(bc, random);
        const BitContext& following = laneBits != nullptr ? *laneBits : bc;
        recurrence_ = std::make_unique<RecurrenceModel>(following, random);
        wordLine_ = std::make_unique<WordLineModel>(following, random);
        follower_ = std::make_unique<FollowerModel>(following, random);
    }
}

namespace {

// The orders of the main map's contexts in the order they are registered,
// and of the run tables' contexts.
constexpr int kMainOrders[ModelEnsemble::kMainContexts] = {0, 1, 2, 3, 4, 5, 6, 8, 14};
constexpr int kRunOrders[ModelEnsemble::kRunTables] = {7, 10, 12};

}  // namespace

void ModelEnsemble::registerOrderContexts(int c1) {
    for (int k = 14; k >= 1; --k) orderHash_[k] = orderHashAfter(k, c1);
    for (int k = 0; k <= 6; ++k) mainMap_.setContext(orderHash_[k]);
    for (int t = 0; t < 3; ++t) {
        runTables_[t].update(runEntry_[t], c1);
        runEntry_[t] = runTables_[t].lookupRun(orderHash_[kRunOrders[t]]);
        // The order-8 context is registered between the first two run tables.
        if (t == 0) mainMap_.setContext(orderHash_[8]);
    }
    mainMap_.setContext(orderHash_[14]);
}

namespace {

// The ranges of the seven weight-set selections, in order.
constexpr int kWeightSetRanges[7] = {1024, 2048, 1024, 256, 1536, 1792, 2048};

}  // namespace

int ModelEnsemble::spaceCount() const { return wordLine_ ? int(wordLine_->spaceCount()) : 0; }

uint32_t ModelEnsemble::letterMask() const { return wordLine_ ? wordLine_->letterMask() : 0; }

void ModelEnsemble::weightSetContexts(const BitContext& bc, int knownContexts, int spaces,
                                      uint32_t letters, int* cx) {
    int c0 = bc.partialByte;
    int b = bc.bitPosition;
    int c1 = foldSeparators(bc.byteBack(1));
    int c2 = foldSeparators(bc.byteBack(2));
    int c3 = bc.byteBack(3);
    int top = int(bc.lastBytes >> 31);
    int current = (c0 << (8 - b)) & 255;  // the bits of this byte so far, at the top

    cx[0] = std::min(spaces >> 2, 7) * 128 + (c1 >> 4) * 8 + std::min(knownContexts, 7);
    cx[1] = c1 * 8 + (b >= 2 ? c0 >> (b - 2) : c2 >> 6);
    cx[2] = (((c0 << 2) + (c1 >> 6)) & 1022) + (c2 >> 7);
    cx[3] = (c3 & 128) + ((c2 >> 5) + top * 8) * 8 + (c1 >> 5);
    if (b == 0) {
        cx[4] = (c1 & 240) + (c2 >> 6) * 4 + top * 2 + (c3 >> 7);
    } else {
        int t = c0 << (8 - b);
        if (b == 1) t += c3 >> 1;
        cx[4] = (t & 192) + (std::min(b, 5) * 32 + (c2 >> 5)) * 8 + (c1 >> 5);
    }
    cx[5] = std::min(b, 6) * 256 + (c1 >> b) + current;
    cx[6] = b * 256 + current + int(letters & (255u >> b));
}

void ModelEnsemble::selectWeightSetsWith(int knownContexts, int spaces, uint32_t letters) {
    int32_t sets[kSelections];
    int count = weightSetNumbers(bc_, knownContexts, spaces, letters, sets);
    for (int k = 0; k < count; ++k) mixer_.selectSet(sets[k]);
}

// Starts loading the weight sets this bit will most likely select, while
// the maps predict: the selections as the word model stands before the bit
// and with seven or more known contexts, the usual case once a text is under
// way. Only timing depends on it.
inline void ModelEnsemble::prefetchWeightSets() const {
    int32_t sets[kSelections];
    weightSetNumbers(bc_, 7, spaceCount(), letterMask(), sets);
    for (int k = 0; k < kSelections; ++k) mixer_.prefetchSet(sets[k], mixer_.inputCapacity());
}

int ModelEnsemble::weightSetNumbers(const BitContext& bc, int known, int spaces, uint32_t letters,
                                    int32_t* sets) {
    if (known < 0) {
        sets[0] = 0;
        return 1;
    }
    int cx[7];
    weightSetContexts(bc, known, spaces, letters, cx);
    int base = 0;
    for (int k = 0; k < 7; ++k) {
        sets[k] = base + cx[k];
        base += kWeightSetRanges[k];
    }
    return kSelections;
}

// At the last bit the byte is one of two: start loading, for both, what the
// next byte boundary probes first in the main map, the run tables and the
// match table, a whole bit ahead. Only timing depends on it.
inline void ModelEnsemble::prefetchNextByteProbes(int c0) const {
    for (int bit = 0; bit < 2; ++bit) {
        int c1 = (c0 * 2 + bit) & 255;
        for (uint32_t i = 0; i < 9; ++i)
            mainMap_.prefetchFirstProbe(orderHashAfter(kMainOrders[i], c1), i);
        for (int t = 0; t < 3; ++t) runTables_[t].prefetchWindow(orderHashAfter(kRunOrders[t], c1));
        matchModel_.prefetchNextEntry(c1);
    }
}

int ModelEnsemble::predictNext() {
    mixer_.trainWeights(bc_.codedBit);
    gatherInputs();
    return mixer_.mixOutput();
}

void ModelEnsemble::gatherInputs() {
    prefetchWeightSets();
    // The word model's state as the bit left it.
    int known = gatherModels(true);
    selectWeightSetsWith(known, spaceCount(), letterMask());
}

int ModelEnsemble::gatherModels(bool wholeEnsemble) {
    if (gatherMatch(mixer_)) return -1;
    return gatherAfterMatch(wholeEnsemble);
}

int ModelEnsemble::gatherAfterMatch(bool wholeEnsemble) {
    const BitContext& bc = bc_;
    int b = bc.bitPosition;
    int c1 = bc.byteBack(1);
    if (b == 0) {
        // Every context of the byte first, so that the buckets of the later
        // maps load while the earlier ones predict.
        registerOrderContexts(c1);
        if (gapped_) {
            gapped_->registerPairContexts();
            if (wholeEnsemble) {
                gapped_->registerSingleByteContexts(bc);
                recurrence_->registerContexts();
                wordLine_->registerContexts();
                follower_->registerContexts();
            }
        }
    }
    if (b == 7) prefetchNextByteProbes(bc.partialByte);
    int known = mainMap_.predictBit(mixer_, bc.partialByte, b, c1, bc.codedBit);
    for (int t = 0; t < 3; ++t)
        mixer_.addInput(runTables_[t].runInput(runEntry_[t], bc.partialByte, b));
    if (gapped_) {
        gapped_->predictPairs(mixer_);
        if (wholeEnsemble) {
            gapped_->predictSingleBytes(mixer_, bc);
            recurrence_->predict(mixer_);
            wordLine_->predict(mixer_);
            follower_->predict(mixer_);
        }
    }
    return known;
}

void ModelEnsemble::gatherFollowingInputs(LogitMixer& mixer, const BitContext& bc) {
    if (bc.bitPosition == 0) {
        gapped_->registerSingleByteContexts(bc);
        recurrence_->registerContexts();
        wordLine_->registerContexts();
        follower_->registerContexts();
    }
    gapped_->predictSingleBytes(mixer, bc);
    recurrence_->predict(mixer);
    wordLine_->predict(mixer);
    follower_->predict(mixer);
}

}  // namespace zelko
