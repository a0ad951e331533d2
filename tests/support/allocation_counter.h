// Counts calls of the global operator new, so a test can show that a
// per-bit operation allocates nothing.
#pragma once

#include <cstdint>

namespace zelko::testing {

// Number of global operator new calls made by this program so far.
uint64_t allocationCount();

}  // namespace zelko::testing
