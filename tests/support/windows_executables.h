// Real 32-bit Windows executables for tests, taken from the i686 MinGW runtime
// packages when they are installed; tests that use them skip without them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelko::test {

// Paths of the installed i686 DLLs smaller than maxBytes, in a stable order.
std::vector<std::string> installedWindowsExecutables(uintmax_t maxBytes = 2000000);

}  // namespace zelko::test
