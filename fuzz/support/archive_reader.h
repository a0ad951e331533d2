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
#include "text/dictionary/built_in_dictionary.h"

namespace zelko::fuzz {

// The built-in dictionary file every run leaves, written once per process in
// a directory of its own and removed at exit. A hard link to it in each
// input's working directory is found holding the list, so that a run reads
// it instead of writing its 398 KB again.
class DictionaryFileOnce {
  public:
    DictionaryFileOnce()
        : directory_("zelko-fuzz-dictionary"), path_(directory_.path() + "/temp_QORT_dict1.dic") {
        if (!writeBuiltInDictionary(path_)) std::abort();
    }

    // Links the file into the working directory (a failed link only means
    // that the run writes it).
    void linkHere() const { (void)link(path_.c_str(), "temp_QORT_dict1.dic"); }

  private:
    TemporaryDirectory directory_;
    std::string path_;
};

inline void readArchive(const std::string& header, const uint8_t* data, size_t size) {
    static const DictionaryFileOnce dictionaryFile;
    ScratchDirectory scratch;
    ScratchDirectory::makeDirectory("outside");
    ScratchDirectory::makeDirectory("work");
    if (symlink("../outside", "work/link") != 0 || chdir("work") != 0) std::abort();
    dictionaryFile.linkHere();
    std::string archive = header + std::string(reinterpret_cast<const char*>(data), size);
    scratch.write("a.zk", reinterpret_cast<const uint8_t*>(archive.data()), archive.size());
    const char* argv[] = {"zelko", "a.zk", nullptr};
    runProgram(2, argv);
    std::fflush(stdout);
    if (!std::filesystem::is_empty(scratch.path() + "/outside")) __builtin_trap();
}

}  // namespace zelko::fuzz
