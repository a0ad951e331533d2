// Where the running program lies: dictionary files are looked for there.
#pragma once

#include <string>

namespace zelko {

// The directory of the running executable, ending in '/', so that callers can
// append "./" and a file name; empty when it cannot be found.
std::string programDirectory();

}  // namespace zelko
