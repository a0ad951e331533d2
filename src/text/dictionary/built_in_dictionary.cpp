// Writes the built-in dictionary out as a file.
//
// The bytes go to a temporary file beside the target, which is then renamed
// over the target's name. A rename replaces the directory entry itself, so a
// symbolic link planted under that name is replaced, never followed, and a
// reader never sees a half-written dictionary; an interrupted run leaves no
// temporary file.
#include "text/dictionary/built_in_dictionary.h"

#include <cerrno>
#include <cstdio>

#include "platform/pending_file.h"

namespace zelko {

bool writeBuiltInDictionary(const std::string& path) {
    PendingFile file;
    if (!file.openBeside(path)) return false;
    size_t size = static_cast<size_t>(builtInDictionarySize);
    if (std::fwrite(builtInDictionary, 1, size, file.stream()) != size) {
        int error = errno;
        file.discard();
        errno = error;
        return false;
    }
    return file.commit(true);
}

}  // namespace zelko
