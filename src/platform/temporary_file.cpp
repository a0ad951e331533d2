// Temporary files made by mkstemp and unlinked at once.
#include "platform/temporary_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

namespace zelko {

std::string temporaryDirectory() {
    const char* directory = std::getenv("TMPDIR");
    return directory != nullptr && directory[0] != '\0' ? directory : "/tmp";
}

FILE* openTemporaryFile() {
    std::string pattern = temporaryDirectory() + "/zelko-XXXXXX";
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    ::unlink(pattern.c_str());
    FILE* file = ::fdopen(fd, "w+b");
    if (file == nullptr) {
        int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

}  // namespace zelko
