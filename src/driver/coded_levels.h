// Whether levels 1 to 9 can code a data region. Until the model ensemble
// predicts, a coded archive would not compress, so those levels are refused
// rather than written or read with a placeholder predictor.
#pragma once

namespace zelko {

constexpr bool codedLevelsAvailable() { return false; }

// True when a run may go on at level (0..9). Otherwise prints why on
// standard error.
bool levelAvailable(int level);

}  // namespace zelko
