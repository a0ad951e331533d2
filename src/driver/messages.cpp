// Messages to standard error, kept in order with standard output.
#include "driver/messages.h"

#include <cerrno>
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

void reportError(const char* format, ...) {
    std::fflush(stdout);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void reportNoTemporaryFile(const std::string& name, int error) {
    reportError("%s: cannot make a temporary file in %s: %s\n", name.c_str(),
                temporaryDirectory().c_str(), std::strerror(error));
}

void endRunWithFailure() { throw RunFailure{}; }

}  // namespace zelko
