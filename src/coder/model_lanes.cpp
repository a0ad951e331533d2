// Model lanes: the context models of one compression on two threads, with
// the random draws of top-state promotions in the one order of a single
// thread.
//
// The leading lane runs the match model, the main map, the run tables and
// the gapped model's pair map; the following lane the gapped model's
// single-byte map and the recurrence, word and follower models, which come
// after them in the one order. Neither forms its maps' inputs: both leave
// records (the leading lane's formed with the first layer, the following
// lane's on the coding thread or a thread of their own). At every bit the leading
// lane's draws come first, then the following lane's. A draw's value
// depends only on its place in the sequence, and how many draws a lane
// makes at a bit only on its states and the bit, so each lane can find its
// draws' places from the other's per-bit counts.
//
// The following lane starts a bit only once the leading lane has done it:
// it knows the leading lane's count and draws at once from a copy of the
// source, stepped past the leading lane's draws. The leading lane runs
// ahead: its maps write promotions provisionally and note them
// (PendingDraws), and it settles the notes with a second copy of the source
// once the following lane's counts for the bits before them are known. A
// noted byte is usually read again only when its context comes back; every
// read of one, and every claim or fill-in in its bucket, settles it first.
// The contexts that come back every byte or two (the single bytes, the
// recurrence model's short ones) run on the following lane, which never
// notes.
//
// No wait can close a cycle. Order the lanes' steps by (bit, lane), the
// leading lane first. The following lane at bit t waits only for the
// leading lane's step at t; the leading lane at bit t waits only for the
// following lane's steps at bits before t (to settle a draw of bit t it
// needs the following lane's counts through t - 1; to pass bit t - 1, its
// count at t - 1). Each wait is for a step before the waiting one; the lane
// with the earliest unfinished step never waits on an unfinished step, so
// it always advances, and so does every lane in turn. That needs every
// finished bit visible to a waiter, also one that sleeps: each lane raises
// its count every bit with a plain release store, which a spinning waiter
// sees, and publishes it, waking a sleeper, after every fourth byte and
// the block's last, and before each of its own waits. A lane that runs
// reaches such a byte; one that stops has published first; so a sleeper
// always wakes.
#include <algorithm>

#include "coder/encoding_pipeline.h"
#include "model/primitives/cache_prefetch.h"

namespace zelko {

namespace {

// Whether a lane publishes its count after byte i of block: a publish puts
// a full fence behind the count's store (measured about 70 ns a byte with
// the other lane reading the line), so not after every byte.
bool publishesAfter(int i, int byteCount) { return (i & 3) == 3 || i == byteCount - 1; }

void skipDraws(LaggedXorGenerator& random, int count) {
    for (int k = 0; k < count; ++k) random.next();
}

// Starts loading the lines of the per-bit shapes from bit `from` up to the
// `done` bits after it that the other lane has finished (within the block's
// bits), so that they arrive together rather than one miss after another.
// Only timing depends on it; the plain build leaves it out.
void prefetchShapes(const int32_t* shapes, int from, uint32_t done, int bits, int shapeSize) {
    int to = int(std::min<uint32_t>(uint32_t(bits - from), done)) + from;
    const char* end = reinterpret_cast<const char*>(shapes + to * shapeSize);
    for (const char* p = reinterpret_cast<const char*>(shapes + from * shapeSize); p < end; p += 64)
        prefetchLine(p);
}

}  // namespace

void EncodingPipeline::startLanes(ModelEnsemble& ensemble) {
    followMixer_ = std::make_unique<LogitMixer>(ModelEnsemble::mixerInputs(session_.level()), 1,
                                                ModelEnsemble::kSelections, 0);
    pending_ = std::make_unique<PendingDraws>(static_cast<PendingDraws::Settler&>(*this));
    ensemble.forEachLeadingMap([&](HashedHistoryMap& map) { map.notePromotions(pending_.get()); });
    ensemble.forEachFollowingMap([&](HashedHistoryMap& map) { map.drawFrom(followRandom_); });
    modelThread_ = std::thread([this, &ensemble] { runLeadingLane(ensemble); });
    followThread_ = std::thread([this, &ensemble] { runFollowingLane(ensemble); });
}

// Settles the notes of the bit settling stands at, up to due in all and at
// most limit of them.
void EncodingPipeline::settleInBit(uint32_t due, uint32_t limit) {
    uint32_t count = std::min(due - settledInBit_, limit);
    pending_->settleOldest(count, settleRandom_);
    settledInBit_ += count;
}

// Settles notes of one bit (at most limit, one or more), or moves settling
// past a bit whose notes are all settled; false where that needs a wait and
// wait is false, or where settling has reached the bit being gathered and
// everything noted there.
bool EncodingPipeline::settleStep(bool wait, uint32_t limit) {
    if (settleBit_ == leadBit_) {
        uint32_t due = pending_->written() - bitStartNotes_;
        if (settledInBit_ == due) return false;
        settleInBit(due, limit);
        return true;
    }
    uint32_t due = leadDraws_[settleBlock_ % kBlocks][settleIndex_];
    if (settledInBit_ < due) {
        settleInBit(due, limit);
        return true;
    }
    if (!HandoffCounter::reached(followSeen_, settleBit_ + 1)) {
        followSeen_ = followBits_.current();
        if (!HandoffCounter::reached(followSeen_, settleBit_ + 1)) {
            if (!wait) return false;
            // The bits gathered so far go out first, waking the following
            // lane if it sleeps: it may need them to get where this waits for.
            leadBits_.publish(leadBit_);
            followSeen_ = followBits_.waitFor(settleBit_ + 1);
        }
    }
    skipDraws(settleRandom_, followDraws_[settleBlock_ % kBlocks][settleIndex_]);
    settledInBit_ = 0;
    ++settleBit_;
    if (++settleIndex_ == 8 * blocks_[settleBlock_ % kBlocks].byteCount) {
        // Both lanes are done with the block, and every note in it settled.
        settleIndex_ = 0;
        gathered_.publish(++settleBlock_);
    }
    return true;
}

void EncodingPipeline::settleDownTo(uint32_t count) {
    while (pending_->size() > count) settleStep(true, pending_->size() - count);
}

// Everything the leading lane has gathered, settled and handed on.
void EncodingPipeline::settleAll() {
    while (settleBit_ != leadBit_ || pending_->size() != 0) settleStep(true);
}

void EncodingPipeline::runLeadingLane(ModelEnsemble& ensemble) {
    for (uint32_t n = 0;; ++n) {
        // Blocks done are handed on before waiting for more.
        if (!HandoffCounter::reached(submitted_.current(), n + 1)) settleAll();
        submitted_.waitFor(n + 1);
        Block& block = blocks_[n % kBlocks];
        if (block.stop) {
            settleAll();
            ensemble.mixer().useInputs(nullptr, 0);
            // Passed on, so that the mixing thread stops too.
            gathered_.publish(n + 1);
            return;
        }
        gatherLeadingBlock(block, ensemble);
    }
}

void EncodingPipeline::gatherLeadingBlock(Block& block, ModelEnsemble& ensemble) {
    LogitMixer& gathered = ensemble.mixer();
    for (int i = 0; i < block.byteCount; ++i) {
        // Once a byte, settle what the following lane's counts allow.
        while (settleStep(false)) {
        }
        int c = block.bytes[i];
        for (int j = 0; j < 8; ++j) {
            int bitIndex = 8 * i + j;
            uint8_t* records = beginGathering(block, bitIndex, (c >> (7 - j)) & 1, gathered);
            int known = ensemble.gatherUnselected(true);
            // The following lane completes the shape from these.
            int32_t* shape = block.shape.data() + bitIndex * kShape;
            shape[0] = gathered.inputCount();
            shape[kKnownAt] = known;
            shape[kRecordsAt] = int32_t(deferredSink_.next - records);
            uint32_t draws = pending_->written() - bitStartNotes_;
            shape[kLeadDrawsAt] = int32_t(draws);
            leadDraws_[&block - blocks_][bitIndex] = uint8_t(draws);
            bitStartNotes_ = pending_->written();
            leadBits_.advance(++leadBit_);
        }
        if (publishesAfter(i, block.byteCount)) leadBits_.publish(leadBit_);
    }
}

void EncodingPipeline::runFollowingLane(ModelEnsemble& ensemble) {
    LogitMixer& gathered = *followMixer_;
    uint32_t bit = 0;
    uint32_t leadSeen = 0;
    for (uint32_t n = 0;; ++n) {
        submitted_.waitFor(n + 1);
        Block& block = blocks_[n % kBlocks];
        if (block.stop) return;
        for (int i = 0; i < block.byteCount; ++i) {
            int c = block.bytes[i];
            for (int j = 0; j < 8; ++j) {
                int bitIndex = 8 * i + j;
                if (!HandoffCounter::reached(leadSeen, bit + 1)) {
                    leadSeen = leadBits_.current();
                    if (!HandoffCounter::reached(leadSeen, bit + 1)) {
                        // The leading lane may sleep on this lane's count.
                        followBits_.publish(bit);
                        leadSeen = leadBits_.waitFor(bit + 1);
                    }
                    prefetchShapes(block.shape.data(), bitIndex, leadSeen - bit,
                                   8 * block.byteCount, kShape);
                }
                int32_t* shape = block.shape.data() + bitIndex * kShape;
                skipDraws(followRandom_, shape[kLeadDrawsAt]);
                laneBits_.codedBit = (c >> (7 - j)) & 1;
                laneBits_.advance();
                uint32_t drawn = followRandom_.draws();
                int known = shape[kKnownAt];
                uint8_t* records = block.followDeferred.data() + bitIndex * followStride_;
                followSink_.next = records;
                // Where the long match takes the byte, only its inputs.
                if (known >= 0) {
                    gathered.discardInputs();
                    gathered.useInputs(block.inputs.data() + bitIndex * inputCapacity_, shape[0]);
                    ensemble.gatherFollowingInputs(gathered, laneBits_);
                    shape[0] = gathered.inputCount();
                }
                shape[kFollowRecordsAt] = int32_t(followSink_.next - records);
                shape[kSpacesAt] = ensemble.spaceCount();
                shape[kLettersAt] = int32_t(ensemble.letterMask());
                followDraws_[n % kBlocks][bitIndex] = uint8_t(followRandom_.draws() - drawn);
                followBits_.advance(++bit);
            }
            if (publishesAfter(i, block.byteCount)) followBits_.publish(bit);
        }
    }
}

}  // namespace zelko
