// Elapsed time from the monotonic clock, so a clock change cannot skew a run.
#include "platform/wall_clock.h"

#include <chrono>

namespace zelko {

int64_t wallClockMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t wallClockNanoseconds() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace zelko
