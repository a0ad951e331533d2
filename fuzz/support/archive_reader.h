// The body of the archive targets: the program run in-process on an archive
// of the given header line followed by the input's bytes, in a scratch
// directory that holds a symlink to a directory outside it: stored names
// through "link/" exercise extraction through a symlink, which must leave
// that directory empty.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "driver/program.h"
#include "support/fuzz_support.h"

namespace zelko::fuzz {

inline void readArchive(const std::string& header, const uint8_t* data, size_t size) {
    ScratchDirectory scratch;
    ScratchDirectory::makeDirectory("outside");
    ScratchDirectory::makeDirectory("work");
    if (symlink("../outside", "work/link") != 0 || chdir("work") != 0) std::abort();
    std::string archive = header + std::string(reinterpret_cast<const char*>(data), size);
    scratch.write("a.zk", reinterpret_cast<const uint8_t*>(archive.data()), archive.size());
    const char* argv[] = {"zelko", "a.zk", nullptr};
    runProgram(2, argv);
    std::fflush(stdout);
    if (!std::filesystem::is_empty(scratch.path() + "/outside")) __builtin_trap();
}

}  // namespace zelko::fuzz
