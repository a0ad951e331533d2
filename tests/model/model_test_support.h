// Helpers for model tests: fresh process-wide model state, and coding byte
// streams through the real predictor to and from a temporary file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "coder/coder.h"
#include "model/bit_context.h"
#include "model/model_state.h"
#include "model/primitives/lagged_xor_generator.h"

namespace zelko {

using Bytes = std::vector<uint8_t>;

// Everything a run starts from: no model tables, a fresh bit context and
// history buffer for the level, and the random source at its seed.
inline void resetModels(int level) {
    modelState.reset();
    bitContext.reset(level);
    randomSource = LaggedXorGenerator();
}

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes readWhole(FILE* f) {
    std::rewind(f);
    Bytes bytes;
    for (int c; (c = std::getc(f)) != EOF;) bytes.push_back(uint8_t(c));
    return bytes;
}

// Codes the bytes as one stream at the level, from fresh state.
inline Bytes encodeStream(int level, const Bytes& data) {
    resetModels(level);
    FILE* f = std::tmpfile();
    if (f == nullptr) return {};
    ArithmeticCoder coder;
    coder.start(Encoding, f);
    for (uint8_t c : data) coder.putByte(c);
    coder.finish();
    Bytes archive = readWhole(f);
    std::fclose(f);
    return archive;
}

// Decodes count bytes of a stream coded at the level, from fresh state.
inline Bytes decodeStream(int level, const Bytes& archive, size_t count) {
    resetModels(level);
    FILE* f = std::tmpfile();
    if (f == nullptr) return {};
    if (!archive.empty()) std::fwrite(archive.data(), 1, archive.size(), f);
    std::rewind(f);
    ArithmeticCoder coder;
    coder.start(Decoding, f);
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

}  // namespace zelko
