// Messages to standard error, kept in order with standard output.
#include "driver/messages.h"

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/temporary_file.h"

namespace zelko {

void reportSystemError(const std::string& name) {
    int error = errno;  // flushing must not change the reason shown
    std::fflush(stdout);
    errno = error;
    std::perror(name.c_str());
}

// File names must be passed as arguments for %s, never as the format itself, or a '%' in a name
// would be read as a conversion.
void reportError(const char* format, ...) {
    std::fflush(stdout);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

// The reason arrives as a number because errno may have changed since the failure; decodeNext
// passes the value its filter kept.
void reportNoTemporaryFile(const std::string& name, int error) {
    reportError("%s: cannot make a temporary file in %s: %s\n", name.c_str(),
                temporaryDirectory().c_str(), std::strerror(error));
}

void reportBytesAfterEnd(const std::string& archive, int64_t count) {
    reportError("Archive %s has %" PRId64 " bytes after its end\n", archive.c_str(), count);
}

void reportUncertainEnd(const std::string& name, const std::string& archive) {
    reportError(
        "%s: its last bytes may be wrong: bytes after the end of archive %s leave "
        "that end uncertain\n",
        name.c_str(), archive.c_str());
}

// Unwinding runs the destructors of the objects on the way to runProgram, but a bare FILE* stays
// open unless its holder closes it before calling this.
void endRunWithFailure() { throw RunFailure{}; }

}  // namespace zelko
