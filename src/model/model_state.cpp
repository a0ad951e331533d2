// The one model state of the process.
#include "model/model_state.h"

#include "model/bit_context.h"
#include "model/primitives/lagged_xor_generator.h"

namespace zelko {

ModelState modelState;

void startModelRun(int level) {
    modelState.reset();
    bitContext.reset(level);
    randomSource = LaggedXorGenerator();
}

}  // namespace zelko
