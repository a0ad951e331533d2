// Fixed-point conversions shared by the models: logistic (logit to 12-bit
// probability), its inverse logit, and scaledLog (about 16 * log2 of a count).
#pragma once

#include <cstdint>

namespace zelko {

// The logit table (4096 entries by probability) and the log table (65536
// entries by count). Both are computed at compile time from their
// construction rules, so they are ready before any static initialiser runs.
struct NumericTables {
    int16_t logit[4096];
    uint8_t scaledLog[65536];
};

extern const NumericTables numericTables;

// Logistic curve at logits (k - 16) * 128, k = 0..32: fixed data.
inline constexpr int32_t logisticTable[33] = {1,    2,    3,    6,    10,   16,   27,   45,   73,
                                              120,  194,  310,  488,  747,  1101, 1546, 2047, 2549,
                                              2994, 3348, 3607, 3785, 3901, 3975, 4022, 4050, 4068,
                                              4079, 4085, 4089, 4092, 4093, 4094};

// Logit d (any value) to probability 0..4095 by interpolation in the table.
constexpr int logistic(int d) {
    if (d > 2047) return 4095;
    if (d < -2047) return 0;
    int w = d & 127;
    int k = (d >> 7) + 16;
    return (logisticTable[k] * (128 - w) + logisticTable[k + 1] * w + 64) >> 7;
}

// Probability 0..4095 to logit -2047..2047: the smallest x whose logistic is
// at least p.
inline int logit(int p) { return numericTables.logit[p]; }

// Count 0..65535 to 0..255, close to 16 * log2(x).
inline int scaledLog(int x) { return numericTables.scaledLog[x]; }

}  // namespace zelko
