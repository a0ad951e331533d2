// Helpers for model tests: coding byte streams through a fresh coding session
// to and from a temporary file, and running one model on its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "coder/coder.h"
#include "model/bit_context.h"
#include "model/primitives/hashed_history_map.h"
#include "model/primitives/lagged_xor_generator.h"
#include "model/primitives/logit_mixer.h"

namespace zelko {

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes readWhole(FILE* f) {
    std::rewind(f);
    Bytes bytes;
    for (int c; (c = std::getc(f)) != EOF;) bytes.push_back(uint8_t(c));
    return bytes;
}

// Codes the bytes as one stream at the level, in a session of its own.
inline Bytes encodeStream(int level, const Bytes& data) {
    FILE* f = std::tmpfile();
    if (f == nullptr) return {};
    CodingSession session(level);
    ArithmeticCoder coder;
    coder.start(session, Encoding, f);
    for (uint8_t c : data) coder.putByte(c);
    coder.finish();
    Bytes archive = readWhole(f);
    std::fclose(f);
    return archive;
}

// Decodes count bytes of a stream coded at the level, in a session of its own.
inline Bytes decodeStream(int level, const Bytes& archive, size_t count) {
    FILE* f = std::tmpfile();
    if (f == nullptr) return {};
    if (!archive.empty()) std::fwrite(archive.data(), 1, archive.size(), f);
    std::rewind(f);
    CodingSession session(level);
    ArithmeticCoder coder;
    coder.start(session, Decoding, f);
    Bytes data;
    data.reserve(count);
    for (size_t i = 0; i < count; ++i) data.push_back(uint8_t(coder.getByte()));
    std::fclose(f);
    return data;
}

// 64-bit FNV-1a, enough to pin a coded stream in a golden value.
inline uint64_t fingerprint(const Bytes& bytes) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Builds a model on a bit context and random source, whichever it reads.
template <class Model>
Model makeModel(const BitContext& bc, LaggedXorGenerator& random) {
    if constexpr (std::is_constructible_v<Model, const BitContext&, LaggedXorGenerator&>) {
        return Model(bc, random);
    } else {
        return Model(bc);
    }
}

// Runs one context model on its own, bit by bit, the way the ensemble does:
// the bit context advances, then the model steps. Keeps the inputs of the
// last step and what it returned.
template <class Model>
class ModelDriver {
    // First, so that they exist before the model is built on them.
    BitContext context_;
    LaggedXorGenerator random_;

  public:
    explicit ModelDriver(int level) : context_(level), model(makeModel<Model>(context_, random_)) {}

    void bit(int y) {
        context_.codedBit = y;
        context_.advance();
        stepModel();
        inputs_.assign(mixer_.inputCount(), 0);
        for (int i = 0; i < mixer_.inputCount(); ++i) inputs_[i] = mixer_.input(i);
        mixer_.discardInputs();
    }
    void byte(int c) {
        for (int i = 7; i >= 0; --i) bit((c >> i) & 1);
    }
    void bytes(const std::string& text) {
        for (char c : text) byte(uint8_t(c));
    }
    // Continues as if `coded` bytes had gone before (the history buffer
    // keeps zeros), to run across the sign change of the 32-bit counter.
    void startAt(uint32_t coded) { context_.bytesCoded = int32_t(coded); }

    Model model;
    int input(int i) const { return inputs_[i]; }
    int returned = 0;

  private:
    template <class M = Model>
    auto callStep(M& m, int) -> decltype(int(m.step(std::declval<LogitMixer&>()))) {
        return m.step(mixer_);
    }
    template <class M = Model>
    int callStep(M& m, long) {
        m.step(mixer_);
        return 0;
    }
    void stepModel() { returned = callStep(model, 0); }

    LogitMixer mixer_{512, 1, 1, 0};
    std::vector<int> inputs_;
};

// What setContext makes of hash h registered at index i.
inline uint32_t scrambledContext(uint32_t h, int i) {
    LaggedXorGenerator random;
    HashedHistoryMap scratch(64, i + 1, random);
    for (int k = 0; k < i; ++k) scratch.setContext(0);
    scratch.setContext(h);
    return scratch.contextHash(i);
}

// Whether each of the contexts a map holds for the current byte, from index
// first on, is the unscrambled value expected there.
inline std::vector<bool> contextsMatch(const HashedHistoryMap& map, int first,
                                       const std::vector<uint32_t>& expected) {
    std::vector<bool> same;
    for (size_t k = 0; k < expected.size(); ++k) {
        int i = first + int(k);
        same.push_back(i < map.contextsSet() &&
                       map.contextHash(i) == scrambledContext(expected[k], i));
    }
    return same;
}

// All true: what contextsMatch gives when every context is as expected.
inline std::vector<bool> allMatch(size_t n) { return std::vector<bool>(n, true); }

}  // namespace zelko
