// Creation of an adaptive probability stage: every context starts on the
// logistic curve.
#include "model/primitives/probability_refiner.h"

#include <cstring>

namespace zelko {

ProbabilityRefiner::ProbabilityRefiner(int contexts)
    : contexts_(contexts), size_(contexts * 33), points_(contexts * 33) {
    // Every context holds the same 33 points: compute them once and copy the
    // row, which keeps creating the 65536-context stages cheap.
    uint16_t row[33];
    for (int k = 0; k < 33; ++k) row[k] = uint16_t(logistic((k - 16) * 128) * 16);
    for (int32_t i = 0; i < size_; i += 33) std::memcpy(points_.data() + i, row, sizeof row);
}

}  // namespace zelko
