// The file opening rules of the archiver on Linux: only regular files are
// read (extracted files are made by platform/confined_file.h).
#pragma once

#include <cstdio>
#include <string>
#include <utility>

namespace zelko {

// Opens name for reading ("rb") when it is a regular file. Otherwise returns
// nullptr with errno set: the system's reason, EISDIR for a directory and
// EINVAL for a FIFO, socket or device (which are not opened in a blocking way).
FILE* openRegularFile(const std::string& name);

// True when name is absolute or has a ".." component, i.e. when writing it as
// it stands could reach outside the working directory.
bool escapesWorkingDirectory(const std::string& name);

// True when the two open streams are the same file (same device and inode).
bool sameFile(FILE* a, FILE* b);

// The directory part of a name ("." for a bare name, "/" at the root) and
// its last component.
std::pair<std::string, std::string> splitName(const std::string& name);

// True when the two names are the same entry of the same directory ("a.zk",
// "./a.zk", "d/../a.zk"), whether or not that entry exists yet.
bool sameDirectoryEntry(const std::string& a, const std::string& b);

}  // namespace zelko
