// The process-wide model state: the refiners of the bit predictor and the
// model ensemble, created on the first coded bit and released in reverse.
#pragma once

#include <memory>

#include "model/model_ensemble.h"
#include "model/primitives/probability_refiner.h"

namespace zelko {

// The five stages that refine the ensemble's probability, in creation order.
struct PredictorRefiners {
    ProbabilityRefiner orderZeroRefiner{256};
    ProbabilityRefiner orderOneRefiner{65536};
    ProbabilityRefiner orderTwoRefiner{65536};
    ProbabilityRefiner orderThreeRefiner{65536};
    ProbabilityRefiner coarseOrderThreeRefiner{65536};
};

struct ModelState {
    std::unique_ptr<PredictorRefiners> refiners;
    std::unique_ptr<ModelEnsemble> ensemble;

    // Refiners first, then the ensemble, as the first bit needs them.
    PredictorRefiners& refinersOnFirstUse() {
        if (!refiners) refiners = std::make_unique<PredictorRefiners>();
        return *refiners;
    }
    ModelEnsemble& ensembleOnFirstUse() {
        if (!ensemble) ensemble = std::make_unique<ModelEnsemble>();
        return *ensemble;
    }

    // Releases everything in the reverse order of creation, so that the next
    // bit builds fresh tables (for bitContext's level as it then stands).
    void reset() {
        ensemble.reset();
        refiners.reset();
    }
    ~ModelState() { reset(); }
};

extern ModelState modelState;

}  // namespace zelko
