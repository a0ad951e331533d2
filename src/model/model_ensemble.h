// Model ensemble: runs every context model for each bit, selects seven
// mixer weight sets from small contexts and returns the mixed probability.
#pragma once

#include <cstdint>
#include <memory>

#include "model/follower_model.h"
#include "model/gapped_model.h"
#include "model/history_match_model.h"
#include "model/primitives/byte_run_table.h"
#include "model/primitives/hashed_history_map.h"
#include "model/primitives/logit_mixer.h"
#include "model/recurrence_model.h"
#include "model/word_line_model.h"

namespace zelko {

// Line feeds and spaces read like the byte 16 in the contexts that select
// weight sets and refiners, so that text lines share them.
inline int foldSeparators(int c) { return (c == 10 || c == 32) ? 16 : c; }

class ModelEnsemble {
  public:
    // Creates every table for the context's level, in the order the models
    // first run; members are released in the reverse order. The models read
    // bc every bit and draw from random. For model lanes, the models of the
    // following lane read laneBits instead; a mixer that only gathers (for
    // gatherUnselected) keeps a single weight set.
    ModelEnsemble(const BitContext& bc, LaggedXorGenerator& random,
                  const BitContext* laneBits = nullptr, bool gatherOnly = false);

    // The main map's contexts and the run tables.
    static constexpr int kMainContexts = 9;
    static constexpr int kRunTables = 3;
    // The inputs one bit gathers: the constant one, the match model's, the
    // main map's and the run tables', and from level 4 the other models'.
    static constexpr int kInputsBelowLevel4 =
        1 + HistoryMatchModel::kInputs + 6 * kMainContexts + kRunTables;
    static constexpr int kInputsFromLevel4 = kInputsBelowLevel4 + GappedModel::kInputs +
                                             RecurrenceModel::kInputs + WordLineModel::kInputs +
                                             FollowerModel::kInputs;

    // Called once per bit after the bit context has advanced: the models
    // learn codedBit and predict the next bit, 0..4095.
    int predictNext();

    // predictNext without the mixer's training and output: the models learn
    // codedBit and leave their inputs and weight-set selections in mixer(),
    // for a mixer elsewhere to mix (after mixer().discardInputs has cleared
    // the last bit's).
    void gatherInputs();

    // gatherInputs without the selections, for threads that select the sets
    // elsewhere (weightSetNumbers): returns the count of known contexts, or
    // -1 where the long match takes the byte (the match model's inputs
    // only, and set 0). For two model lanes, in their one order, leadingOnly
    // runs the leading lane's models: the match model, the main map, the run
    // tables and the gapped model's pair map; gatherFollowingInputs runs the
    // following lane's, the gapped model's single-byte map and the
    // recurrence, word and follower models, into mixer, after the leading
    // lane's inputs of the same bit, with its own bit context at the same
    // bit.
    int gatherUnselected(bool leadingOnly = false) { return gatherModels(!leadingOnly); }
    void gatherFollowingInputs(LogitMixer& mixer, const BitContext& bc);
    // The leading lane in two steps, for a following lane that starts in
    // between: the constant input and the match model's into gathered (true
    // where the long match takes the byte), then the rest into mixer(),
    // returning the count of known contexts.
    bool gatherMatch(LogitMixer& gathered) {
        gathered.addInput(256);
        return matchModel_.step(gathered) > kLongMatch;
    }
    int gatherLeadingAfterMatch() { return gatherAfterMatch(false); }
    // Selects the bit's weight sets in mixer() (the long match's one where
    // knownContexts is -1), with the word model's space count and letter
    // mask as given: a lane that runs the word model passes them on.
    void selectWeightSetsWith(int knownContexts, int spaces, uint32_t letters);
    // The maps of each lane, in order.
    template <class F>
    void forEachLeadingMap(F f) {
        f(mainMap_);
        if (gapped_) f(gapped_->pairMap());
    }
    template <class F>
    void forEachFollowingMap(F f) {
        if (gapped_) {
            f(gapped_->singleByteMap());
            f(recurrence_->map());
            f(wordLine_->map());
            f(follower_->map());
        }
    }
    // The count and numbers of the weight sets a bit selects (as
    // LogitMixer::selectSet takes them) after gatherUnselected returned
    // known, from the bit context and the word model's space count and
    // letter mask: the pipeline's mixing side selects them from what the
    // model threads hand it.
    static int weightSetNumbers(const BitContext& bc, int known, int spaces, uint32_t letters,
                                int32_t* sets);
    // The word model's space count and letter mask, which key weight sets
    // (0 at levels without it).
    int spaceCount() const;
    uint32_t letterMask() const;

    // A match recorded longer than this takes the whole byte past every
    // model but the match model.
    static constexpr int kLongMatch = 1024;

    // The mixer of a level: weight sets, selections and starting weight.
    static constexpr int kWeightSets = 9744;
    static constexpr int kSelections = 7;
    static constexpr int kInitialWeight = 128;
    // Room in each weight set for the inputs one bit gathers at the level,
    // rounded up to whole 64-byte lines so that every set starts a line of
    // its own. Only the layout depends on it, not a bit coded.
    static constexpr int mixerInputs(int level) {
        return ((level >= 4 ? kInputsFromLevel4 : kInputsBelowLevel4) + 31) & ~31;
    }

    uint32_t orderHash(int k) const { return orderHash_[k]; }
    int32_t runEntry(int t) const { return runEntry_[t]; }
    ByteRunTable& runTable(int t) { return runTables_[t]; }
    HashedHistoryMap& mainMap() { return mainMap_; }
    HistoryMatchModel& matchModel() { return matchModel_; }
    // Calls f on every context map, in a fixed order.
    template <class F>
    void forEachMap(F f) {
        forEachLeadingMap(f);
        forEachFollowingMap(f);
    }
    WordLineModel* wordLineModel() { return wordLine_.get(); }
    const LogitMixer& mixer() const { return mixer_; }
    LogitMixer& mixer() { return mixer_; }

  private:
    // The order-k hash once byte c1 has followed; order 0 stays 0.
    uint32_t orderHashAfter(int k, int c1) const {
        return k == 0 ? 0 : orderHash_[k - 1] * 257u + uint32_t(c1) + 1;
    }
    void registerOrderContexts(int c1);
    // Called while the bit gathers; only timing depends on them.
    inline void prefetchNextByteProbes(int c0) const;
    inline void prefetchWeightSets() const;
    static void weightSetContexts(const BitContext& bc, int knownContexts, int spaces,
                                  uint32_t letters, int* cx);
    int gatherModels(bool wholeEnsemble);
    int gatherAfterMatch(bool wholeEnsemble);

    const BitContext& bc_;
    HashedHistoryMap mainMap_;
    ByteRunTable runTables_[kRunTables];
    int32_t runEntry_[kRunTables];
    LogitMixer mixer_;
    HistoryMatchModel matchModel_;
    // Read by both model lanes; what the leading lane writes every bit sits
    // on other lines.
    alignas(64) std::unique_ptr<GappedModel> gapped_;
    std::unique_ptr<RecurrenceModel> recurrence_;
    std::unique_ptr<WordLineModel> wordLine_;
    std::unique_ptr<FollowerModel> follower_;
    alignas(64) uint32_t orderHash_[15] = {};  // hash of the last k bytes; entry 0 stays 0
};

}  // namespace zelko
