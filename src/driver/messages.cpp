// Messages to standard error, kept in order with standard output.
#include "driver/messages.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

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

void endRunWithFailure() { throw RunFailure{}; }

}  // namespace zelko
