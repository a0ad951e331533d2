// Directories named for storing, walked into the files they hold.
#include "driver/name_expansion.h"

#include <cerrno>

#include "driver/messages.h"
#include "platform/directory_walk.h"

namespace zelko {

namespace {

// Appends directory's regular files to names; reports what is left out and
// returns false when anything is.
bool addDirectory(const std::string& directory, std::vector<std::string>& names) {
    // names may already hold files from earlier arguments, so an empty directory shows as an
    // unchanged count, not as an empty list.
    size_t before = names.size();
    bool complete = true;
    for (const WalkedEntry& entry : walkDirectoryTree(directory)) {
        // Whatever is left out only clears complete; the walk goes on, so one unreadable
        // subdirectory does not cost the files after it.
        switch (entry.kind) {
            case WalkedEntry::RegularFile:
                names.push_back(entry.path);
                break;
            case WalkedEntry::SymbolicLink:
                complete = false;
                reportError("%s: symbolic link, not followed, not stored\n", entry.path.c_str());
                break;
            case WalkedEntry::SpecialFile:
                complete = false;
                reportError("%s: not a regular file, not stored\n", entry.path.c_str());
                break;
            case WalkedEntry::Unreadable:
                complete = false;
                // reportSystemError takes its reason from errno, which by now may belong to
                // another call, so the error recorded for this entry is put back first.
                errno = entry.error;
                reportSystemError(entry.path);
                break;
        }
    }
    if (names.size() == before) {
        reportError("%s: directory without regular files, nothing stored\n", directory.c_str());
        complete = false;
    }
    return complete;
}

}  // namespace

std::vector<std::string> expandDirectories(const std::vector<std::string>& names,
                                           bool& anyLeftOut) {
    std::vector<std::string> expanded;
    for (const std::string& name : names) {
        if (isDirectory(name)) {
            // The flag is only ever raised, so a complete directory cannot hide an earlier
            // incomplete one. The caller has to start it at false.
            if (!addDirectory(name, expanded)) anyLeftOut = true;
        } else {
            // Other names pass through unexamined, even ones that cannot be opened. Duplicates
            // stay as well: "docs" followed by "docs/a.txt" lists that file twice.
            expanded.push_back(name);
        }
    }
    return expanded;
}

}  // namespace zelko
