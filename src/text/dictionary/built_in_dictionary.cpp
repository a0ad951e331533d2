// Writes the built-in dictionary out as a file.
//
// The bytes go to a temporary file beside the target, which is then renamed
// over the target's name. A rename replaces the directory entry itself, so a
// symbolic link planted under that name is replaced, never followed, and a
// reader never sees a half-written dictionary; an interrupted run leaves no
// temporary file. A regular file that holds the list already is only read.
#include "text/dictionary/built_in_dictionary.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_opening.h"
#include "platform/pending_file.h"

namespace zelko {

namespace {

// True when path is a regular file itself (no link) of the list's bytes.
bool holdsBuiltInDictionary(const std::string& path) {
    struct stat entry;
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISREG(entry.st_mode) ||
        entry.st_size != builtInDictionarySize)
        return false;
    FILE* file = openRegularFile(path);
    if (file == nullptr) return false;
    struct stat opened;
    bool same = ::fstat(fileno(file), &opened) == 0 && opened.st_dev == entry.st_dev &&
                opened.st_ino == entry.st_ino;
    char block[65536];
    for (size_t at = 0, size = size_t(builtInDictionarySize); same && at < size;) {
        size_t count = std::fread(block, 1, std::min(sizeof block, size - at), file);
        same = count > 0 && std::memcmp(block, builtInDictionary + at, count) == 0;
        at += count;
    }
    same = same && std::fgetc(file) == EOF;
    std::fclose(file);
    return same;
}

}  // namespace

bool writeBuiltInDictionary(const std::string& path) {
    if (holdsBuiltInDictionary(path)) return true;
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
