// Walking a directory tree named for storing: every regular file under it,
// and every entry that is not stored, without following symbolic links.
#pragma once

#include <string>
#include <vector>

namespace zelko {

struct WalkedEntry {
    enum Kind {
        RegularFile,
        SymbolicLink,  // not followed, not stored
        SpecialFile,   // a FIFO, socket or device: not stored
        Unreadable,    // a directory that cannot be read; error tells why
    };
    std::string path;  // the directory as named, '/' unless it ends in one, the relative path
    Kind kind = RegularFile;
    int error = 0;
};

// True when name is a directory, following a symbolic link that name itself is.
bool isDirectory(const std::string& name);

// Every entry below directory but the directories themselves, in bytewise
// order of path, so that the same tree always gives the same list.
std::vector<WalkedEntry> walkDirectoryTree(const std::string& directory);

}  // namespace zelko
