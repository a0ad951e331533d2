// Directory trees walked with descriptors: each subdirectory is opened from
// its parent with O_NOFOLLOW, so a link swapped in cannot lead the walk away.
#include "platform/directory_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zelko {

namespace {

// Adds the entries under the open directory fd (whose path is prefix, ending
// in '/') to entries; closes fd.
void walkInto(int fd, const std::string& prefix, std::vector<WalkedEntry>& entries) {
    // On success the stream owns fd and closedir closes it; only the failure path closes it
    // directly.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        entries.push_back({prefix, WalkedEntry::Unreadable, errno});
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        std::string path = prefix + name;
        struct stat info;
        // A link is classified as a link, whatever it points to, so link cycles can't trap the
        // walk.
        if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            entries.push_back({path, WalkedEntry::Unreadable, errno});
        } else if (S_ISREG(info.st_mode)) {
            entries.push_back({path, WalkedEntry::RegularFile, 0});
        } else if (S_ISLNK(info.st_mode)) {
            entries.push_back({path, WalkedEntry::SymbolicLink, 0});
        } else if (!S_ISDIR(info.st_mode)) {
            entries.push_back({path, WalkedEntry::SpecialFile, 0});
        } else {
            // A directory replaced by a link since the fstatat fails to open and is listed as
            // Unreadable. Each level keeps its descriptor open until its subtree is done, so depth
            // is bounded by the descriptor limit.
            int sub = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                entries.push_back({path, WalkedEntry::Unreadable, errno});
            } else {
                walkInto(sub, path + "/", entries);
            }
        }
    }
    ::closedir(dir);
}

}  // namespace

bool isDirectory(const std::string& name) {
    struct stat info;
    return ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<WalkedEntry> walkDirectoryTree(const std::string& directory) {
    std::vector<WalkedEntry> entries;
    // "src" and "src/" both give the prefix "src/", and "/" doesn't become "//".
    std::string prefix = directory.empty() || directory.back() == '/' ? directory : directory + "/";
    // No O_NOFOLLOW here: the directory named by the caller may itself be a link, as isDirectory
    // allows. Only entries below it are not followed.
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // A failure at the top becomes the single entry, so it can't be mistaken for an empty
        // directory.
        entries.push_back({directory, WalkedEntry::Unreadable, errno});
        return entries;
    }
    walkInto(fd, prefix, entries);
    // Sorted once over whole paths, because readdir's order depends on the file system. "a.txt"
    // precedes "a/b", since '.' is below '/'.
    std::sort(entries.begin(), entries.end(),
              [](const WalkedEntry& a, const WalkedEntry& b) { return a.path < b.path; });
    return entries;
}

}  // namespace zelko
