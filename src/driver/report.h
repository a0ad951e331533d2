// The closing line of a run: the totals and, when it can be computed, speed.
#pragma once

#include <cstdint>

namespace zelko {

// "total -> archive" when creating, "archive -> total" when reading, then the
// bits per byte, seconds and KB/sec when all three numbers are above 0. No
// newline.
void printTotals(bool creating, int64_t total, int64_t archiveSize, int64_t elapsedMs);

}  // namespace zelko
