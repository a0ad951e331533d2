// Creation of an adaptive probability stage: every context starts on the
// logistic curve.
#include "model/primitives/probability_refiner.h"

namespace zelko {

ProbabilityRefiner::ProbabilityRefiner(int contexts)
    : contexts_(contexts), size_(contexts * 33), points_(contexts * 33) {
    for (int32_t i = 0; i < size_; ++i) points_[i] = uint16_t(logistic((i % 33 - 16) * 128) * 16);
}

}  // namespace zelko
