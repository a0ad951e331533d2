// Temporary files made by mkstemp and unlinked at once.
#include "platform/temporary_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "platform/interrupt_cleanup.h"

namespace zelko {

std::string temporaryDirectory() {
    const char* directory = std::getenv("TMPDIR");
    return directory != nullptr && directory[0] != '\0' ? directory : "/tmp";
}

FILE* openTemporaryFile() {
    std::string pattern = temporaryDirectory() + "/zelko-XXXXXX";
    int fd = -1;
    {
        // The name lives only between these two calls; an interrupt waits
        // until it is gone, as the handler does not know it.
        InterruptsHeld held;
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(pattern.c_str());
    }
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, "w+b");
    if (file == nullptr) {
        int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

}  // namespace zelko
