// Builds the logit and log tables at compile time from their construction rules.
#include "model/primitives/numeric_tables.h"

namespace zelko {
namespace {

constexpr NumericTables buildNumericTables() {
    NumericTables t{};

    // Entry p is the smallest x in -2047..2047 whose logistic is at least p;
    // logistic never reaches 4095 inside that range, so the top entry is set.
    int fillMark = 0;
    for (int x = -2047; x <= 2047; ++x) {
        int v = logistic(x);
        for (int p = fillMark; p <= v; ++p) t.logit[p] = int16_t(x);
        fillMark = v + 1;
    }
    t.logit[4095] = 2047;

    // A running sum of 1 / (2i - 1) in 8.24 fixed point tracks 16 * log2(i).
    uint32_t accumulator = 14155776u;
    for (uint32_t i = 2; i < 65536; ++i) {
        accumulator += 774541002u / (2 * i - 1);
        t.scaledLog[i] = uint8_t(accumulator >> 24);
    }
    return t;
}

}  // namespace

constexpr NumericTables numericTables = buildNumericTables();

}  // namespace zelko
