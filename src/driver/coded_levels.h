// Whether levels 1 to 9 can code a data region. They were refused while the
// model ensemble did not predict yet; now it does, they are available.
#pragma once

namespace zelko {

constexpr bool codedLevelsAvailable() { return true; }

// True when a run may go on at level (0..9). Otherwise prints why on
// standard error.
bool levelAvailable(int level);

}  // namespace zelko
