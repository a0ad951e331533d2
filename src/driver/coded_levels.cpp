// The refusal of coded levels while they are not available.
#include "driver/coded_levels.h"

#include "driver/messages.h"

namespace zelko {

bool levelAvailable(int level) {
    if (level == 0 || codedLevelsAvailable()) return true;
    reportError("Level -%d is not available yet: only -0 (store) is\n", level);
    return false;
}

}  // namespace zelko
