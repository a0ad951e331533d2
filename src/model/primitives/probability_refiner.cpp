// Creation of an adaptive probability stage: every context starts on the
// logistic curve.
#include "model/primitives/probability_refiner.h"

namespace zelko {

ProbabilityRefiner::ProbabilityRefiner(int contexts)
    : contexts_(contexts), size_(contexts * 33), points_(contexts * 33) {
    // Every context holds the same 33 points: compute them once and repeat
    // the row, which keeps creating the 65536-context stages cheap.
    for (int k = 0; k < 33 && k < size_; ++k) points_[k] = uint16_t(logistic((k - 16) * 128) * 16);
    repeatPattern(points_.data(), 33, size_);
}

}  // namespace zelko
