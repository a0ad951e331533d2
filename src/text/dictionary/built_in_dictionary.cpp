// Writes the built-in dictionary out as a file.
//
// The bytes go to a temporary file beside the target, which is then renamed
// over the target's name. A rename replaces the directory entry itself, so a
// symbolic link planted under that name is replaced, never followed, and a
// reader never sees a half-written dictionary.
#include "text/dictionary/built_in_dictionary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zelko {

namespace {

// The directory part of path, with its trailing slash; "" for a bare name.
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, const unsigned char* bytes, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool writeBuiltInDictionary(const std::string& path) {
    std::string pattern = directoryOf(path) + "." + baseNameOf(path) + ".XXXXXX";
    std::vector<char> temporaryName(pattern.begin(), pattern.end());
    temporaryName.push_back('\0');
    int fd = mkstemp(temporaryName.data());
    if (fd < 0) return false;

    // mkstemp creates the file for its owner only; give it the mode a plain
    // fopen would, so the dictionary is as readable as any other output.
    mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(fd, 0666 & ~mask) == 0 &&
              writeAll(fd, builtInDictionary, static_cast<size_t>(builtInDictionarySize));
    int savedErrno = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && std::rename(temporaryName.data(), path.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        unlink(temporaryName.data());
        errno = savedErrno;
    }
    return ok;
}

}  // namespace zelko
