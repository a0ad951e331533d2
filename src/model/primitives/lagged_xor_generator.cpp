// The process-wide random source, constant-initialised from its seeds.
#include "model/primitives/lagged_xor_generator.h"

namespace zelko {

LaggedXorGenerator randomSource;

}  // namespace zelko
