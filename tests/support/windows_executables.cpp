// Finds the i686 MinGW runtime DLLs that Debian installs.
#include "support/windows_executables.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zelko::test {

// Searches both runtime roots recursively for regular DLL files below the size limit. Errors go
// into an error_code instead of being thrown, so a root that is not installed adds nothing.
std::vector<std::string> installedWindowsExecutables(uintmax_t maxBytes) {
    namespace fs = std::filesystem;
    const char* roots[] = {"/usr/lib/gcc/i686-w64-mingw32", "/usr/i686-w64-mingw32/lib"};
    std::vector<std::string> found;
    for (const char* root : roots) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
             it.increment(error)) {
            if (it->path().extension() == ".dll" && it->is_regular_file(error) &&
                it->file_size(error) < maxBytes) {
                found.push_back(it->path().string());
            }
        }
    }
    // Directory iteration has no defined order, so sorting makes it repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace zelko::test
