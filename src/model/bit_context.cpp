// A bit context's start state for a run at one level.
#include "model/bit_context.h"

#include "model/level_sizes.h"

namespace zelko {

BitContext::BitContext(int newLevel, int64_t newStreamBytes)
    : level(newLevel),
      streamBytes(newStreamBytes),
      historyBuffer(levelSizes(newLevel).historyBytes,
                    pagingFor(levelSizes(newLevel).historyBytes)),
      historyMask(uint32_t(levelSizes(newLevel).historyBytes) - 1) {}

}  // namespace zelko
