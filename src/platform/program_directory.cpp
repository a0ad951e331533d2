// The program's directory, read from the kernel's link to the running executable.
#include "platform/program_directory.h"

#include <unistd.h>

#include <vector>

namespace zelko {

std::string programDirectory() {
    // The link's target may be longer than any fixed guess: grow until it fits.
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        if (size_t(n) < buffer.size()) {
            std::string path(buffer.data(), size_t(n));
            size_t slash = path.rfind('/');
            if (slash == std::string::npos) return std::string();
            return path.substr(0, slash + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace zelko
