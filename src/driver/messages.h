// Messages to standard error. Standard output is flushed first so that a
// message lands after the "size\tname: " already printed for the file.
#pragma once

#include <cstdint>
#include <string>

namespace zelko {

// The system's reason for the last failure, after name and a colon (perror).
void reportSystemError(const std::string& name);

// A message of the program's own on standard error, printf style.
void reportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// No temporary file could be made for the named file: the directory and the
// system's reason for error.
void reportNoTemporaryFile(const std::string& name, int error);

// Bytes after the end are not part of the archive: count of them follow
// the named archive's.
void reportBytesAfterEnd(const std::string& archive, int64_t count);

// The named file was kept as the likeliest reading gives it, but another
// reading of the archive, up to another end that holds as well, gives it
// otherwise: bytes after the end leave the archive's end uncertain.
void reportUncertainEnd(const std::string& name, const std::string& archive);

// The last words of such a file's line.
inline constexpr char kKeptUncertain[] = "kept, may differ at its end";

// What a fatal condition throws; runProgram turns it into exit code 1.
struct RunFailure {};

// Ends the run after a fatal condition, with exit code 1.
[[noreturn]] void endRunWithFailure();

}  // namespace zelko
