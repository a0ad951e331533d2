// Regular-file opening and name checks.
#include "platform/file_opening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelko {

// A stream for an open descriptor; closes it when no stream can be made.
static FILE* streamFor(int fd, const char* mode) {
    FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) {
        // close may change errno, and the caller needs fdopen's reason.
        int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

FILE* openRegularFile(const std::string& name) {
    // O_NONBLOCK keeps a FIFO without a writer from hanging the run; it is
    // cleared again before the stream is used.
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Checked on the descriptor rather than the name, so the file examined is the very one that
    // will be read.
    struct stat st;
    bool statFailed = ::fstat(fd, &st) != 0;
    if (statFailed || !S_ISREG(st.st_mode)) {
        int error = errno;
        // A successful fstat sets no errno, so the reason is chosen from the file type.
        if (!statFailed) error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return streamFor(fd, "rb");
}

bool escapesWorkingDirectory(const std::string& name) {
    if (!name.empty() && name[0] == '/') return true;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        // Compares the whole component: "a/.." is caught, "..a" and "a..b" are not. The test is on
        // the text alone, so "a/../b" counts as escaping too.
        if (name.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

bool sameFile(FILE* a, FILE* b) {
    struct stat sa, sb;
    if (::fstat(::fileno(a), &sa) != 0 || ::fstat(::fileno(b), &sb) != 0) return false;
    // Inode numbers are unique only within one device, so both must agree.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::pair<std::string, std::string> splitName(const std::string& name) {
    size_t slash = name.rfind('/');
    if (slash == std::string::npos) return {".", name};
    // "/a.zk" gives "/" and "a.zk"; "d/" gives "d" and an empty last component.
    return {slash == 0 ? "/" : name.substr(0, slash), name.substr(slash + 1)};
}

bool sameDirectoryEntry(const std::string& a, const std::string& b) {
    auto [directoryA, leafA] = splitName(a);
    auto [directoryB, leafB] = splitName(b);
    // An empty last component names a directory, not an entry in one, so it never matches.
    if (leafA != leafB || leafA.empty()) return false;
    struct stat sa, sb;
    // Only the directories are looked up, following links, which is why the entry itself need not
    // exist. Two hard links with different names therefore count as different entries.
    if (::stat(directoryA.c_str(), &sa) != 0 || ::stat(directoryB.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace zelko
