// Decoding lanes: every decoded bit forks the context models over two
// threads and joins them before the next bit is mixed.
//
// The decoding thread decodes bit t, runs the match model for it and hands
// the bit to the lane thread, with whether the long match takes the byte.
// Then it trains the mixer on bit t (the inputs of bit t - 1 are in the
// other of two buffers, so nothing the lanes write now is read by that
// training) and runs the leading lane: the main map, the run tables and the
// gapped model's pair map. Meanwhile the lane thread runs the following
// lane: the gapped model's single-byte map and the recurrence, word and
// follower models, into a mixer of its own. The
// decoding thread waits for it, copies its inputs after its own, selects
// the weight sets with the word model's state it handed back, and mixes.
//
// The one sequence of draws. At every bit the leading lane's draws come
// first, then the following lane's; a draw's value depends only on its
// place. The leading lane draws straight from the session's source: at bit
// t it follows the join of bit t - 1, which brought the following lane's
// count at t - 1, skipped over in the source. The following lane's maps
// write promotions provisionally and note them (PendingDraws); it settles
// them from its own copy of the source, stepped past the leading lane's
// draws of the bit once their count is known: at the latest with the next
// bit's hand-off, which carries it, or earlier where one of its maps is
// about to read a noted byte or claim in a noted bucket (two contexts of a
// bit in one slot or bucket), waiting then for the count, which the
// decoding thread hands over as soon as its models are done with the bit.
// Either way the notes of bit t take the places after the leading lane's
// draws of t, oldest first, in the order the one-thread walk draws them.
//
// No wait can close a cycle. The lane thread waits for the hand-off of a
// bit (which needs nothing from it) and, inside bit t, for the leading
// lane's count at t, which the decoding thread gives before its only wait,
// for the lane thread's end of t. A hand-off of a bit is a quick publish,
// which wakes a sleeper it sees; one that went to sleep at that very
// instant wakes within its sleep's bound. Between members and during file
// writes the lane thread sleeps.
//
// Blocks of bits alone. Where the hand-offs cost more than the lanes save,
// LaneChoice sends blocks to the decoding thread alone. At the block's first
// bit the lane thread is parked: handed the leading draws of the bit before,
// it settles its notes, which leaves its copy of the source where the
// session's is, says so and waits. The following maps then draw from the
// session's source directly and note nothing, and the decoding thread runs
// the following lane after the leading one, in the one thread's order. To
// resume, the lane thread's source is set to the session's and its counts
// to the bit before, then it is woken. A decoding starts alone; the first
// resume measures a placement and starts the lane thread, so a stream too
// short for a trial of the lanes never pays for them.
//
// The lanes never run where a process forks: the readings that search for
// the data's end make sessions without them.
#include "model/decoding_lanes.h"

#include <algorithm>
#include <cstring>

#include "platform/processor_cores.h"
#include "platform/wall_clock.h"

namespace zelko {

namespace {

void skipDraws(LaggedXorGenerator& random, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) random.next();
}

// A hand-off's count: the bit in the high bits, what comes with it below.
constexpr int kForkShift = 12;
constexpr uint32_t kLongMatchFlag = 1;
constexpr uint32_t kStopFlag = 4;
constexpr uint32_t kParkFlag = 1u << 11;
constexpr int kDrawShift = 8;
// What the following lane's end of a bit carries besides its count of notes.
constexpr int kInputCount = 0;
constexpr int kSpaces = 1;
constexpr int kLetters = 2;

// A bit's draws fit the bits given them: one at most per context.
static_assert(ModelEnsemble::kMainContexts + GappedModel::kPairContexts < 256,
              "the leading lane's draws of a bit fit 8 bits");
static_assert(GappedModel::kSingleByteContexts + RecurrenceModel::kContexts +
                      WordLineModel::kContexts + FollowerModel::kContexts <
                  (1 << kDrawShift),
              "the following lane's draws of a bit fit its count's low bits");

// Round trips per batch when measuring a placement, and a round trip short
// enough to stop looking: on the machines measured, pairs of processors
// that pass a line quickly take 60 to 125 ns, the others 360 to 540.
constexpr int kMeasuredRoundTrips = 8;
constexpr int64_t kQuickRoundTripNs = 150;

}  // namespace

std::optional<DecodingLanes::Placement> DecodingLanes::measurePlacement() {
    const std::vector<int> allowed = allowedProcessors();
    if (allowed.size() < 2 || allowed[0] < 0) return std::nullopt;
    int home = currentProcessor();
    if (std::find(allowed.begin(), allowed.end(), home) == allowed.end()) home = allowed[0];
    std::optional<Placement> best;
    if (pinToProcessor(home)) {
        std::vector<int> others;
        for (int p : allowed)
            if (p != home) others.push_back(p);
        const std::vector<int64_t> trips =
            roundTripsFromHere(others, kMeasuredRoundTrips, kQuickRoundTripNs);
        for (size_t k = 0; k < others.size(); ++k) {
            if (trips[k] > 0 && (!best || trips[k] < best->roundTripNs))
                best = Placement{home, others[k], trips[k]};
        }
    }
    allowOnProcessors(allowed);
    return best;
}

DecodingLanes::DecodingLanes(int level, int64_t streamBytes, const LaneChoice& choice)
    : choice_(choice), blockBitsLeft_(choice.blockBits()), laneBits_(level, streamBytes) {}

DecodingLanes::~DecodingLanes() {
    if (!laneThread_.joinable()) return;
    if (alone_) {
        stopping_ = true;
        resumes_.publish(++resumeCount_);
    } else {
        forks_.publish(((bit_ + 1) << kForkShift) | kStopFlag);
    }
    laneThread_.join();
}

void DecodingLanes::start(ModelEnsemble& ensemble, LaggedXorGenerator& random) {
    ensemble_ = &ensemble;
    random_ = &random;
    LogitMixer& mixer = ensemble.mixer();
    for (AlignedArray<int16_t, 16>& inputs : inputs_) inputs.create(size_t(mixer.inputCapacity()));
    matchInputs_ = std::make_unique<GatheringMixer>(8);
    followInputs_ = std::make_unique<GatheringMixer>(mixer.inputCapacity());
    pending_ = std::make_unique<PendingDraws>(static_cast<PendingDraws::Settler&>(*this));
    blockStart_ = wallClockNanoseconds();
    if (choice_.onLanes()) resume();
}

int DecodingLanes::predictNext(int bit) {
    if (--blockBitsLeft_ == 0) endBlock();
    ModelEnsemble& ensemble = *ensemble_;
    LogitMixer& mixer = ensemble.mixer();
    ++bit_;
    int16_t* inputs = inputs_[bit_ & 1].data();
    LogitMixer& matched = matchInputs_->mixer;
    matched.useInputs(inputs, 0);
    const bool longMatch = ensemble.gatherMatch(matched);
    if (!alone_) {
        forks_.publishQuick((bit_ << kForkShift) | (leadDraws_ << 3) | (uint32_t(bit) << 1) |
                            (longMatch ? kLongMatchFlag : 0));
    }

    mixer.trainWeights(bit);
    mixer.useInputs(inputs, matched.inputCount());
    const uint32_t drawn = random_->draws();
    const int known = longMatch ? -1 : ensemble.gatherLeadingAfterMatch();
    if (alone_) {
        ++bitsAlone_;
        laneBits_.codedBit = bit;
        laneBits_.advance();
        if (!longMatch) ensemble.gatherFollowingInputs(mixer, laneBits_);
        ensemble.selectWeightSetsWith(known, ensemble.spaceCount(), ensemble.letterMask());
        return mixer.mixOutput();
    }
    leadDraws_ = random_->draws() - drawn;
    leadDone_.publishQuick((bit_ << kDrawShift) | leadDraws_);

    const uint32_t done = followDone_.waitFor(bit_ << kDrawShift);
    skipDraws(*random_, done & ((1u << kDrawShift) - 1));
    const uint32_t* handed = followDone_.words;
    if (!longMatch) {
        std::memcpy(mixer.claimInputs(int(handed[kInputCount])), followInputs_->mixer.inputs(),
                    sizeof(int16_t) * handed[kInputCount]);
    }
    ensemble.selectWeightSetsWith(known, int(handed[kSpaces]), handed[kLetters]);
    return mixer.mixOutput();
}

void DecodingLanes::endBlock() {
    const bool onLanes = choice_.next(wallClockNanoseconds() - blockStart_);
    blockBitsLeft_ = choice_.blockBits();
    if (onLanes == alone_) onLanes ? resume() : park();
    // The next block is timed from here, so that the first resume's
    // placement measuring is not taken for slow lanes.
    blockStart_ = wallClockNanoseconds();
}

void DecodingLanes::park() {
    forks_.publish(((bit_ + 1) << kForkShift) | (leadDraws_ << 3) | kParkFlag);
    followDone_.waitFor((bit_ + 1) << kDrawShift);
    drawFollowingMapsFrom(*random_, nullptr);
    alone_ = true;
}

void DecodingLanes::resume() {
    // The lane thread waits or has not started, so its side is the decoding
    // thread's to set: its source and counts as at the end of the last bit
    // decoded.
    followRandom_ = *random_;
    leadSkipped_ = true;
    leadDraws_ = 0;
    laneBit_ = bit_;
    forks_.publishQuick(bit_ << kForkShift);
    leadDone_.publishQuick(bit_ << kDrawShift);
    followDone_.publishQuick(bit_ << kDrawShift);
    drawFollowingMapsFrom(followRandom_, pending_.get());
    alone_ = false;
    if (laneThread_.joinable()) {
        resumes_.publish(++resumeCount_);
        return;
    }
    std::optional<int> laneProcessor;
    if (const std::optional<Placement> placement = measurePlacement())
        laneProcessor = placement->lane;
    laneThread_ = std::thread([this, laneProcessor] { runFollowingLane(laneProcessor); });
}

void DecodingLanes::drawFollowingMapsFrom(LaggedXorGenerator& random, PendingDraws* pending) {
    ensemble_->forEachFollowingMap([&](HashedHistoryMap& map) {
        map.drawFrom(random);
        map.notePromotions(pending);
    });
}

void DecodingLanes::runFollowingLane(std::optional<int> processor) {
    if (processor) pinToProcessor(*processor);
    uint32_t resumesSeen = 0;
    for (;;) {
        ++laneBit_;
        const uint32_t fork = forks_.waitFor(laneBit_ << kForkShift);
        if ((fork & kStopFlag) != 0) return;
        // The bit before is settled first, with the leading draws of that bit.
        skipLeadingDraws((fork >> 3) & 255);
        settleDownTo(0);
        if ((fork & kParkFlag) != 0) {
            followDone_.publish(laneBit_ << kDrawShift);
            resumes_.waitFor(++resumesSeen);
            if (stopping_) return;
            continue;
        }
        followDone_.publishQuick((laneBit_ << kDrawShift) | followBit(fork));
    }
}

uint32_t DecodingLanes::followBit(uint32_t fork) {
    leadSkipped_ = false;
    const uint32_t notesBefore = pending_->written();
    laneBits_.codedBit = int((fork >> 1) & 1);
    laneBits_.advance();
    if ((fork & kLongMatchFlag) == 0) {
        LogitMixer& gathered = followInputs_->mixer;
        gathered.discardInputs();
        ensemble_->gatherFollowingInputs(gathered, laneBits_);
        uint32_t* handed = followDone_.words;
        handed[kInputCount] = uint32_t(gathered.inputCount());
        handed[kSpaces] = uint32_t(ensemble_->spaceCount());
        handed[kLetters] = ensemble_->letterMask();
    }
    return pending_->written() - notesBefore;
}

void DecodingLanes::skipLeadingDraws(uint32_t leadDraws) {
    if (leadSkipped_) return;
    skipDraws(followRandom_, leadDraws);
    leadSkipped_ = true;
}

void DecodingLanes::settleDownTo(uint32_t count) {
    if (pending_->size() > count && !leadSkipped_) {
        // A read inside the bit: its leading draws, as soon as they are known.
        const uint32_t done = leadDone_.waitFor(laneBit_ << kDrawShift);
        skipLeadingDraws(done & ((1u << kDrawShift) - 1));
    }
    if (pending_->size() > count) pending_->settleOldest(pending_->size() - count, followRandom_);
}

}  // namespace zelko
