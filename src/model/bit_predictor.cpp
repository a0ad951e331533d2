// Interim predictor: advances the bit context and keeps the probability at
// one half. The driver refuses coded levels until the model ensemble exists.
#include "model/bit_predictor.h"

#include "model/bit_context.h"

namespace zelko {

void BitPredictor::learn() { advanceBitContext(); }

}  // namespace zelko
