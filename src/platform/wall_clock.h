// Elapsed time: for the speed report, and for timing work that may go
// two ways.
#pragma once

#include <cstdint>

namespace zelko {

// Milliseconds of elapsed (not processor) time since an arbitrary fixed point.
int64_t wallClockMilliseconds();
// The same in nanoseconds.
int64_t wallClockNanoseconds();

}  // namespace zelko
