// The body of the archive targets: the program run in-process on an archive
// of the given header line followed by the input's bytes, in a scratch
// directory that holds a symlink to a directory outside it: stored names
// through "link/" exercise extraction through a symlink, which must leave
// that directory empty.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/program.h"
#include "support/fuzz_support.h"
#include "text/dictionary/built_in_dictionary.h"

namespace zelko::fuzz {

// The directories of the runs, made once per process: "outside", and "work"
// with the symlink "link" to it and a hard link to the built-in dictionary
// file, which every run would otherwise write (398 KB) as it finds none.
// After each run work holds these two again and nothing else, so that a
// run costs only what it makes: making and removing the whole tree took a
// fifth of the run of an archive of one empty member.
class ArchiveScratch {
  public:
    ArchiveScratch()
        : directory_("zelko-fuzz"),
          outside_(directory_.path() + "/outside"),
          work_(directory_.path() + "/work"),
          dictionary_(directory_.path() + "/temp_QORT_dict1.dic") {
        if (mkdir(outside_.c_str(), 0700) != 0 || mkdir(work_.c_str(), 0700) != 0 ||
            !writeBuiltInDictionary(dictionary_))
            std::abort();
    }

    // Runs the program on archive in work, then checks that nothing came
    // out into outside and takes work back to its start.
    void read(const std::string& archive) {
        restoreLinks();
        const std::string previous = std::filesystem::current_path();
        if (chdir(work_.c_str()) != 0) std::abort();
        writeFile("a.zk", reinterpret_cast<const uint8_t*>(archive.data()), archive.size());
        const char* argv[] = {"zelko", "a.zk", nullptr};
        runProgram(2, argv);
        std::fflush(stdout);
        if (chdir(previous.c_str()) != 0) std::abort();
        if (!std::filesystem::is_empty(outside_)) __builtin_trap();
        removeMadeEntries();
    }

  private:
    // The symlink and the dictionary's hard link as made, unless a run
    // replaced them (a stored name may be either).
    void restoreLinks() const {
        const std::string link = work_ + "/link";
        char target[16] = {};
        if (readlink(link.c_str(), target, sizeof target - 1) != 10 ||
            std::strcmp(target, "../outside") != 0) {
            removeOrAbort(link);
            if (symlink("../outside", link.c_str()) != 0) std::abort();
        }
        const std::string here = work_ + "/temp_QORT_dict1.dic";
        struct stat original, linked;
        if (stat(dictionary_.c_str(), &original) != 0) std::abort();
        if (lstat(here.c_str(), &linked) != 0 || linked.st_ino != original.st_ino) {
            removeOrAbort(here);
            if (::link(dictionary_.c_str(), here.c_str()) != 0) std::abort();
        }
    }

    // Removes from work everything but the two links; restoreLinks mends
    // those before the next run.
    void removeMadeEntries() const {
        std::vector<std::string> made;
        DIR* directory = opendir(work_.c_str());
        if (directory == nullptr) std::abort();
        while (const dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != "link" && name != "temp_QORT_dict1.dic")
                made.push_back(name);
        }
        closedir(directory);
        // An entry left behind would change what later runs see.
        for (const std::string& name : made) removeOrAbort(work_ + "/" + name);
    }

    static void removeOrAbort(const std::string& path) {
        std::error_code error;
        std::filesystem::remove_all(path, error);
        if (error) std::abort();
    }

    TemporaryDirectory directory_;
    std::string outside_, work_, dictionary_;
};

// Reads the archive of header and the input's bytes.
inline void readArchive(const std::string& header, const uint8_t* data, size_t size) {
    static ArchiveScratch scratch;
    scratch.read(header + std::string(reinterpret_cast<const char*>(data), size));
}

}  // namespace zelko::fuzz
