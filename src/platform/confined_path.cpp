// Walking a relative name inside a root directory without following links.
#include "platform/confined_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelko {

namespace {

// The non-empty components of name other than ".".
std::vector<std::string> componentsOf(const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound is inclusive so that the piece after the last slash is also visited; "a//b/./c"
    // gives a, b and c.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

bool isSymbolicLink(int directoryFd, const std::string& name) {
    struct stat st;
    return ::fstatat(directoryFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(st.st_mode);
}

int openDirectoryAt(int directoryFd, const std::string& name) {
    // O_PATH needs no read permission on the directory and is enough for a descriptor that only
    // serves as the base of *at calls.
    return ::openat(directoryFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

ConfinedParent::~ConfinedParent() {
    for (int fd : fds_) ::close(fd);
}

bool ConfinedParent::walk(int rootFd, const std::string& name) {
    // A copy, because the destructor closes everything in fds_ and rootFd stays the caller's.
    int root = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    if (root < 0) return false;
    fds_.push_back(root);
    std::vector<std::string> parts = componentsOf(name);
    // "dir/" or "." names a directory, not a file to create.
    if (parts.empty() || name.back() == '/') {
        errno = EISDIR;
        return false;
    }
    // Stops before the last component, which is left to the caller to create or open.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part == "..") {
            errno = EINVAL;
            return false;
        }
        int parent = fds_.back();
        int fd = openDirectoryAt(parent, part);
        if (fd < 0 && errno == ENOENT) {
            if (::mkdirat(parent, part.c_str(), 0777) == 0) {
                // Recorded only when mkdirat succeeded. On EEXIST someone else made the directory
                // in the meantime, so it is used but never removed here.
                made_.emplace_back(fds_.size() - 1, part);
            } else if (errno != EEXIST) {
                return false;
            }
            fd = openDirectoryAt(parent, part);
        }
        if (fd < 0) {
            int error = errno;
            // With O_DIRECTORY a link fails as ENOTDIR, like a plain file, so the link is looked
            // for separately. The first errno is saved because this check can overwrite it.
            throughLink_ = isSymbolicLink(parent, part);
            errno = throughLink_ ? ELOOP : error;
            return false;
        }
        fds_.push_back(fd);
    }
    leaf_ = parts.back();
    if (leaf_ == "..") {
        errno = EINVAL;
        return false;
    }
    return true;
}

void ConfinedParent::removeMadeDirectories() {
    // For "a/b/c.txt" with both directories new, made_ holds {0, "a"} and {1, "b"}: b goes first,
    // through a's descriptor, since a can't be removed while it holds b.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        ::unlinkat(fds_[it->first], it->second.c_str(), AT_REMOVEDIR);
    }
    // Makes a second call do nothing.
    made_.clear();
}

}  // namespace zelko
