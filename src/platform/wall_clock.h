// Elapsed time for the speed report.
#pragma once

#include <cstdint>

namespace zelko {

// Milliseconds of elapsed (not processor) time since an arbitrary fixed point.
int64_t wallClockMilliseconds();

}  // namespace zelko
