// Temporary names beside a file's own, and the move that gives it its name.
#include "platform/pending_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/file_opening.h"

namespace zelko {

namespace {

// A short hidden name, so that it fits wherever the final name does.
std::string temporaryName() {
    uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, 0) != sizeof bits) {
        bits = uint64_t(::getpid()) << 32 ^ uint64_t(reinterpret_cast<uintptr_t>(&bits));
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string name = ".zelko-";
    // Each digit takes the lowest four bits, so 0x1f gives "f1" and then ten zeros; the 19
    // characters in all fit an entry of the interrupt table.
    for (int i = 0; i < 12; ++i, bits >>= 4) name += kDigits[bits & 15];
    return name;
}

}  // namespace

bool PendingFile::open(int directoryFd, const std::string& leaf, bool alsoRead) {
    discard();
    // An own duplicate keeps the later rename and unlink, and the interrupt handler, working after
    // the caller closes its descriptor.
    directoryFd_ = ::fcntl(directoryFd, F_DUPFD_CLOEXEC, 0);
    if (directoryFd_ < 0) return false;
    leaf_ = leaf;
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = temporaryName();
        // Held from before the file exists until arm has run; a signal in between would end the
        // process with the handler not knowing the name.
        InterruptsHeld held;
        int fd = ::openat(
            directoryFd_, name.c_str(),
            (alsoRead ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a name already taken is worth another random name; other errors would come
            // again.
            if (errno == EEXIST) continue;
            break;
        }
        temporary_ = name;
        removal_.arm(directoryFd_, temporary_);
        stream_ = ::fdopen(fd, alsoRead ? "w+b" : "wb");
        if (stream_ == nullptr) {
            // The clean-up calls may overwrite errno, which the caller reads for the cause.
            int error = errno;
            ::close(fd);
            discard();
            errno = error;
            return false;
        }
        return true;
    }
    int error = errno;
    discard();
    errno = error;
    return false;
}

bool PendingFile::openBeside(const std::string& path, bool alsoRead) {
    auto [directory, leaf] = splitName(path);
    int fd = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool opened = open(fd, leaf, alsoRead);
    int error = errno;
    ::close(fd);
    errno = error;
    return opened;
}

bool PendingFile::moveToName(bool replace) {
    if (replace)
        return ::renameat(directoryFd_, temporary_.c_str(), directoryFd_, leaf_.c_str()) == 0;
    if (::renameat2(directoryFd_, temporary_.c_str(), directoryFd_, leaf_.c_str(),
                    RENAME_NOREPLACE) == 0)
        return true;
    // A file system without the no-replace move: a hard link never replaces
    // either, and the temporary name then goes.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // linkat fails with EEXIST on a taken name, so the rule of commit without replace holds here
    // too.
    if (::linkat(directoryFd_, temporary_.c_str(), directoryFd_, leaf_.c_str(), 0) != 0)
        return false;
    ::unlinkat(directoryFd_, temporary_.c_str(), 0);
    return true;
}

bool PendingFile::commit(bool replace) {
    if (stream_ == nullptr) {
        errno = EBADF;
        return false;
    }
    // Closing writes out the last buffered bytes, so a full disk can show only here; the move must
    // wait for its result.
    bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    int error = errno;
    bool moved = false;
    if (closed) {
        // A signal during the move is delivered only after the disarm, so the handler never acts
        // on a name already moved.
        InterruptsHeld held;
        moved = moveToName(replace);
        error = errno;
        if (moved) {
            removal_.disarm();
            // With the name empty, the discard below unlinks nothing and only closes the
            // directory.
            temporary_.clear();
        }
    }
    if (!moved) {
        discard();
        errno = error;
        return false;
    }
    discard();
    return true;
}

void PendingFile::discard() {
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) {
        ::unlinkat(directoryFd_, temporary_.c_str(), 0);
        temporary_.clear();
    }
    // Disarmed after the unlink, so an interrupt before it still removes the file, and before the
    // close, as the handler uses this descriptor.
    removal_.disarm();
    if (directoryFd_ >= 0) ::close(directoryFd_);
    directoryFd_ = -1;
}

}  // namespace zelko
