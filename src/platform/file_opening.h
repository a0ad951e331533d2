// The file opening rules of the archiver on Linux: only regular files are
// read, and extracted files are created new, never through a link.
#pragma once

#include <cstdio>
#include <string>

namespace zelko {

// Opens name for reading ("rb") when it is a regular file. Otherwise returns
// nullptr with errno set: the system's reason, EISDIR for a directory and
// EINVAL for a FIFO, socket or device (which are not opened in a blocking way).
FILE* openRegularFile(const std::string& name);

// Creates name as a new file for writing, first creating the missing parent
// directories of a relative name. Never follows a symlink in the last
// component and never truncates an existing file: an existing name fails with
// EEXIST. Returns nullptr with errno set on failure.
FILE* createNewFile(const std::string& name);

// True when name is absolute or has a ".." component, i.e. when writing it as
// it stands could reach outside the working directory.
bool escapesWorkingDirectory(const std::string& name);

// True when the two open streams are the same file (same device and inode).
bool sameFile(FILE* a, FILE* b);

}  // namespace zelko
