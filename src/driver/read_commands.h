// The commands that read an archive without ever comparing it: list, test,
// extract and extract to standard output.
#pragma once

#include "driver/command_line.h"

namespace zelko {

// Each runs the command of a parsed command line and returns the exit code.
int runList(const CommandLine& commandLine);
int runTest(const CommandLine& commandLine);
// Extract and StandardOutput.
int runExtract(const CommandLine& commandLine);

}  // namespace zelko
