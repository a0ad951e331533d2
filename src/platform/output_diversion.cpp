// Standard output diverted by descriptor, so that every writer is caught.
#include "platform/output_diversion.h"

#include <fcntl.h>
#include <unistd.h>

namespace zelko {

StandardOutputDiversion::StandardOutputDiversion() {
    // Text already buffered belongs to the original output; left in the buffer, it would come out
    // on standard error after the dup2.
    std::fflush(stdout);
    original_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (original_ < 0) return;
    // A second duplicate, since fclose(output_) closes the stream's descriptor while the
    // destructor still needs original_ to restore from.
    int own = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    FILE* output = own < 0 ? nullptr : ::fdopen(own, "wb");
    if (output == nullptr || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        if (output != nullptr)
            std::fclose(output);
        else if (own >= 0)
            ::close(own);
        ::close(original_);
        original_ = -1;
        return;
    }
    output_ = output;
}

StandardOutputDiversion::~StandardOutputDiversion() {
    // Diverted text must leave the buffer while descriptor 1 still leads to standard error.
    std::fflush(stdout);
    if (original_ < 0) return;
    std::fclose(output_);
    ::dup2(original_, STDOUT_FILENO);
    ::close(original_);
}

bool StandardOutputDiversion::flush() { return std::fflush(output_) == 0 && !std::ferror(output_); }

}  // namespace zelko
