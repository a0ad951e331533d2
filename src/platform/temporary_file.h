// Anonymous temporary files for the filters' intermediate forms, in TMPDIR
// when it is set and /tmp otherwise.
#pragma once

#include <cstdio>
#include <string>

namespace zelko {

// The directory temporary files are made in.
std::string temporaryDirectory();

// A new file open for reading and writing ("w+b"), already removed from its
// directory, so that nothing stays behind however the run ends. nullptr
// with errno set when it cannot be made.
FILE* openTemporaryFile();

}  // namespace zelko
