// A bit context's start state for a run at one level.
#include "model/bit_context.h"

#include "model/level_sizes.h"

namespace zelko {

BitContext::BitContext(int newLevel)
    : level(newLevel),
      historyBuffer(levelSizes(newLevel).historyBytes),
      historyMask(uint32_t(levelSizes(newLevel).historyBytes) - 1) {}

}  // namespace zelko
