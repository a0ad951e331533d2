// The confined walk and the pending file, joined for files a run extracts.
#include "platform/confined_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelko {

// The name must be free, or replaceable, before anything is written: a
// file, a link or a name too long to make is known before the member is
// decoded.
static bool nameIsUsable(int directoryFd, const std::string& leaf, bool replace) {
    struct stat st;
    if (::fstatat(directoryFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return replace;
    }
    return errno == ENOENT;
}

bool ConfinedNewFile::open(int rootFd, const std::string& name, bool replace, bool alsoRead) {
    replace_ = replace;
    if (parent_.walk(rootFd, name) && nameIsUsable(parent_.fd(), parent_.leaf(), replace) &&
        file_.open(parent_.fd(), parent_.leaf(), alsoRead))
        return true;
    int error = errno;
    discard();
    errno = error;
    return false;
}

bool ConfinedNewFile::commit() {
    if (file_.commit(replace_)) return true;
    int error = errno;
    discard();
    errno = error;
    return false;
}

void ConfinedNewFile::discard() {
    file_.discard();
    parent_.removeMadeDirectories();
}

FILE* openConfinedFile(int rootFd, const std::string& name) {
    ConfinedParent parent;
    if (!parent.walk(rootFd, name)) return nullptr;
    int fd = ::openat(parent.fd(), parent.leaf().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) ::close(fd);
    return file;
}

bool removeConfinedFile(int rootFd, const std::string& name) {
    ConfinedParent parent;
    return parent.walk(rootFd, name) && ::unlinkat(parent.fd(), parent.leaf().c_str(), 0) == 0;
}

}  // namespace zelko
