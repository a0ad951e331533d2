// The threaded encoder: the model thread gathers blocks of per-bit inputs,
// the first layer mixes them, and the coding thread finishes and codes the
// blocks before them.
#include "coder/encoding_pipeline.h"

namespace zelko {

EncodingPipeline::EncodingPipeline(ArithmeticCoder& coder, CodingSession& session, int threads)
    : coder_(coder),
      session_(session),
      mixingThread_(threads >= 3),
      lanes_(threads >= 4 && session.level() >= 4),
      formingThread_(lanes_ && threads >= 5),
      inputCapacity_((ModelEnsemble::mixerInputs(session.level()) + 7) & ~7) {}

// Every table is allocated here, on the coding thread, in the one-thread
// order (refiners, then the models), and as the one-thread coder does, at
// the first byte: a run that stores nothing allocates nothing, one that runs
// out of memory does so after the same output, and the other threads
// allocate nothing, so they need no heap arenas of their own. The
// ensemble's mixer only gathers here and keeps one weight set; model lanes
// add the following lane's bit context before the models, which read it.
void EncodingPipeline::start() {
    refiners_ = &session_.refinersOnFirstUse();
    if (lanes_) laneBits_ = BitContext(session_.level(), session_.context().streamBytes);
    ModelEnsemble& ensemble = session_.ensembleOnFirstUse(lanes_ ? &laneBits_ : nullptr, true);
    firstLayer_ = std::make_unique<LogitMixer>(
        ModelEnsemble::mixerInputs(session_.level()), ModelEnsemble::kWeightSets,
        ModelEnsemble::kSelections, ModelEnsemble::kInitialWeight);
    finalLayer_ = std::make_unique<LogitMixer>(ModelEnsemble::kSelections, 1, 1, 32767);
    // The weight sets read three bytes back: a history of four, cleared as
    // the session's is at the start.
    mixBits_.historyBuffer.create(4);
    mixBits_.historyMask = 3;
    // Forming the maps' inputs moves off the model thread, with the first
    // layer; the following model lane's, to the coding thread or one of
    // their own.
    auto deferTo = [this](DeferredInputs& sink, int32_t& stride) {
        return [this, &sink, &stride](HashedHistoryMap& map) {
            map.deferInputs(&sink, int(formTables_.size()));
            formTables_.push_back(std::make_unique<HistoryProbabilityTable[]>(map.contextCount()));
            stride += 4 + 3 * map.contextCount();
        };
    };
    if (lanes_) {
        ensemble.forEachLeadingMap(deferTo(deferredSink_, deferredStride_));
        ensemble.forEachFollowingMap(deferTo(followSink_, followStride_));
    } else {
        ensemble.forEachMap(deferTo(deferredSink_, deferredStride_));
    }
    for (Block& block : blocks_) {
        block.shape.create(8 * kBlockBytes * kShape);
        block.inputs.create(8 * kBlockBytes * inputCapacity_);
        block.mixed.create(8 * kBlockBytes * kMixed);
        block.deferred.create(8 * kBlockBytes * deferredStride_);
        block.followDeferred.create(8 * kBlockBytes * followStride_);
    }
    if (lanes_) {
        startLanes(ensemble);
        if (formingThread_) formThread_ = std::thread([this] { runForming(); });
    } else {
        modelThread_ = std::thread([this, &ensemble] { runModels(ensemble); });
    }
    if (mixingThread_) mixThread_ = std::thread([this] { runMixing(); });
}

// Bytes not drained are dropped: the slot that would take the next block is
// free of the other threads, and carries the stop.
EncodingPipeline::~EncodingPipeline() {
    if (!modelThread_.joinable()) return;
    Block& block = blocks_[submittedCount_ % kBlocks];
    block.stop = true;
    submitted_.publish(++submittedCount_);
    modelThread_.join();
    if (followThread_.joinable()) followThread_.join();
    // Every block before the stop is gathered now; formed, they let the
    // mixing thread reach the stop.
    if (formThread_.joinable()) {
        formThread_.join();
    } else if (lanes_) {
        formGathered(false);
    }
    if (mixThread_.joinable()) mixThread_.join();
}

void EncodingPipeline::putByte(int c) {
    if (!modelThread_.joinable()) start();
    Block& block = blocks_[submittedCount_ % kBlocks];
    block.bytes[block.byteCount++] = uint8_t(c);
    if (block.byteCount == kBlockBytes) submitBlock();
}

void EncodingPipeline::drain() {
    if (blocks_[submittedCount_ % kBlocks].byteCount > 0) submitBlock();
    while (codedCount_ != submittedCount_) codeOldestBlock();
}

void EncodingPipeline::submitBlock() {
    submitted_.publish(++submittedCount_);
    if (lanes_ && !formingThread_) formGathered(false);
    // The next block's slot is free once the block that held it is coded,
    // and the block after it too, whose first bit trains on its last inputs.
    if (submittedCount_ - codedCount_ == kBlocks - 1) codeOldestBlock();
    blocks_[submittedCount_ % kBlocks].byteCount = 0;
}

void EncodingPipeline::codeOldestBlock() {
    Block& block = blocks_[codedCount_ % kBlocks];
    if (lanes_ && !formingThread_) {
        formGathered(true);
        // While the oldest block is mixed, the blocks gathered meanwhile are
        // formed, so that the mixing thread finds them ready.
        int spins = 0;
        while (!HandoffCounter::reached(mixed_.current(), codedCount_ + 1)) {
            if (formedCount_ != submittedCount_ &&
                HandoffCounter::reached(gathered_.current(), formedCount_ + 1)) {
                formGathered(false);
                spins = 0;
            } else if (++spins < HandoffCounter::kSpinSteps) {
                relaxProcessor();
            } else {
                mixed_.waitFor(codedCount_ + 1);
            }
        }
    } else if (mixingThread_) {
        mixed_.waitFor(codedCount_ + 1);
    } else {
        gathered_.waitFor(codedCount_ + 1);
        mixBlock(block);
    }
    for (int i = 0; i < block.byteCount; ++i) {
        int c = block.bytes[i];
        for (int j = 0; j < 8; ++j)
            codeBit(block.mixed.data() + (8 * i + j) * kMixed, (c >> (7 - j)) & 1);
    }
    ++codedCount_;
}

// As the one-thread coder: code with the probability from the bit before,
// then the bit context advances, the final layer trains on the bit and mixes
// the first layer's outputs after it, and the refiners refine the result.
void EncodingPipeline::codeBit(const int32_t* mixed, int bit) {
    coder_.codeWithProbability(probability_, bit);

    RefinerContext& cx = context_;
    cx.codedBit = bit;
    cx.partialByte = cx.partialByte * 2 + bit;
    if (cx.partialByte >= 256) {
        cx.lastBytes = (cx.lastBytes << 8) | uint32_t(cx.partialByte & 255);
        cx.bytesCoded = int32_t(uint32_t(cx.bytesCoded) + 1);
        cx.partialByte = 1;
    }

    finalLayer_->trainWeights(bit);
    int pr = LogitMixer::mixFinalLayer(*finalLayer_, mixed + 1, mixed[0]);
    probability_ = refineProbability(*refiners_, pr, cx);
}

// The maps' inputs of one bit, formed from their records up to end: after
// bit y, with the partial byte c0 at bit position b.
void EncodingPipeline::formInputs(const uint8_t* record, const uint8_t* end, int16_t* inputs,
                                  int c0, int b, int y) {
    while (record != end)
        record =
            HashedHistoryMap::formInputs(inputs, record, formTables_[record[2]].get(), c0, b, y);
}

void EncodingPipeline::formFollowingBlock(Block& block) {
    forEachBit(block, [&](int bitIndex, int c0, int b, int y) {
        const uint8_t* record = block.followDeferred.data() + bitIndex * followStride_;
        formInputs(record, record + block.shape[bitIndex * kShape + kFollowRecordsAt],
                   block.inputs.data() + bitIndex * inputCapacity_, c0, b, y);
    });
}

void EncodingPipeline::formGathered(bool wait) {
    while (formedCount_ != submittedCount_) {
        if (!HandoffCounter::reached(gathered_.current(), formedCount_ + 1)) {
            if (!wait || formedCount_ != codedCount_) return;
            gathered_.waitFor(formedCount_ + 1);
        }
        formBlock(formedCount_++);
    }
}

bool EncodingPipeline::formBlock(uint32_t n) {
    Block& block = blocks_[n % kBlocks];
    if (!block.stop) formFollowingBlock(block);
    formed_.publish(n + 1);
    return block.stop;
}

void EncodingPipeline::runForming() {
    for (uint32_t n = 0;; ++n) {
        gathered_.waitFor(n + 1);
        if (formBlock(n)) return;
    }
}

// The first layer of every bit of the block: trained on the bit, then the
// inputs gathered after it, the maps' formed first, mixed by the sets the
// bit selects. Training reads the inputs of the bit before, in their block
// still.
void EncodingPipeline::mixBlock(Block& block) {
    LogitMixer& mixer = *firstLayer_;
    forEachBit(block, [&](int bitIndex, int c0, int b, int y) {
        mixer.trainWeights(y);
        mixBits_.codedBit = y;
        mixBits_.advance();
        const int32_t* shape = block.shape.data() + bitIndex * kShape;
        int16_t* inputs = block.inputs.data() + bitIndex * inputCapacity_;
        const uint8_t* record = block.deferred.data() + bitIndex * deferredStride_;
        formInputs(record, record + shape[kRecordsAt], inputs, c0, b, y);
        mixer.useInputs(inputs, shape[0]);
        int32_t sets[ModelEnsemble::kSelections];
        int count = ModelEnsemble::weightSetNumbers(mixBits_, shape[kKnownAt], shape[kSpacesAt],
                                                    uint32_t(shape[kLettersAt]), sets);
        for (int k = 0; k < count; ++k) mixer.selectSet(sets[k]);
        mixer.mixFirstLayer();
        int32_t* mixed = block.mixed.data() + bitIndex * kMixed;
        mixed[0] = count;
        for (int k = 0; k < count; ++k) mixed[1 + k] = mixer.outputs()[k];
    });
}

void EncodingPipeline::runMixing() {
    for (uint32_t n = 0;; ++n) {
        mixable().waitFor(n + 1);
        Block& block = blocks_[n % kBlocks];
        if (block.stop) return;
        mixBlock(block);
        mixed_.publish(n + 1);
    }
}

void EncodingPipeline::runModels(ModelEnsemble& ensemble) {
    for (uint32_t n = 0;; ++n) {
        submitted_.waitFor(n + 1);
        Block& block = blocks_[n % kBlocks];
        if (block.stop) {
            ensemble.mixer().useInputs(nullptr, 0);
            // Passed on, so that the mixing thread stops too.
            gathered_.publish(n + 1);
            return;
        }
        gatherBlock(block, ensemble);
        gathered_.publish(n + 1);
    }
}

uint8_t* EncodingPipeline::beginGathering(Block& block, int bitIndex, int bit,
                                          LogitMixer& gathered) {
    session_.advanceContext(bit);
    gathered.discardInputs();
    gathered.useInputs(block.inputs.data() + bitIndex * inputCapacity_, 0);
    uint8_t* records = block.deferred.data() + bitIndex * deferredStride_;
    deferredSink_.next = records;
    return records;
}

void EncodingPipeline::gatherBlock(Block& block, ModelEnsemble& ensemble) {
    LogitMixer& gathered = ensemble.mixer();
    for (int i = 0; i < block.byteCount; ++i) {
        int c = block.bytes[i];
        for (int j = 0; j < 8; ++j) {
            int bitIndex = 8 * i + j;
            uint8_t* records = beginGathering(block, bitIndex, (c >> (7 - j)) & 1, gathered);
            int known = ensemble.gatherUnselected();
            int32_t* shape = block.shape.data() + bitIndex * kShape;
            shape[0] = gathered.inputCount();
            shape[kKnownAt] = known;
            shape[kSpacesAt] = ensemble.spaceCount();
            shape[kLettersAt] = int32_t(ensemble.letterMask());
            shape[kRecordsAt] = int32_t(deferredSink_.next - records);
        }
    }
}

}  // namespace zelko
