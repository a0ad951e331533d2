// Runs the whole program in this process, as the damage sweep does for
// thousands of archives: arguments, a working directory, and the standard
// output and error it wrote, captured through temporary files.
#pragma once

#include <string>
#include <vector>

namespace zelko::testing {

struct InProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// arguments exclude the program's name; directory becomes the working
// directory for the call and is left again afterwards.
InProcessResult runInProcess(const std::vector<std::string>& arguments,
                             const std::string& directory);

}  // namespace zelko::testing
