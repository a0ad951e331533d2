// The whole program behind main: command line, built-in dictionary, archive.
#pragma once

namespace zelko {

// Runs the program on its arguments (argv[0] is the program's name) in the
// current working directory and returns the exit code. A fatal condition
// ends the call with 1 rather than the process, so the program can also be
// run in-process, more than once.
int runProgram(int argc, const char* const* argv);

}  // namespace zelko
