// The archive driver: creates a new archive from a list of files, or reads an
// existing one, extracting the stored files that do not exist and comparing
// those that do.
#pragma once

#include <cstdint>

#include "driver/command_line.h"

namespace zelko {

// Runs the archive part of the program for a parsed command line that says
// Run; startMs is the wall clock at program start. Returns the exit code.
int runArchiver(const CommandLine& commandLine, int64_t startMs);

}  // namespace zelko
