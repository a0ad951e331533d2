// A new file written under a temporary name in its own directory and given
// its name only once complete, so that no run, however it ends, leaves a
// partial file under that name.
#pragma once

#include <cstdio>
#include <string>

#include "platform/interrupt_cleanup.h"

namespace zelko {

class PendingFile {
  public:
    PendingFile() = default;
    // A file neither committed nor discarded is discarded.
    ~PendingFile() { discard(); }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Creates the temporary file in directoryFd (which is duplicated, so the
    // caller may close it) as the future leaf, open for writing and, with
    // alsoRead, reading. An interrupt from now on removes it. False with
    // errno set.
    bool open(int directoryFd, const std::string& leaf, bool alsoRead = false);

    // The same, in the directory of path (following links there, as any
    // name the user gives), for path's last component.
    bool openBeside(const std::string& path, bool alsoRead = false);

    FILE* stream() const { return stream_; }

    // Closes the stream and moves the file to its name: never over an
    // existing name (EEXIST) unless replace is set. False with errno set;
    // the temporary file is then removed.
    bool commit(bool replace = false);

    // Closes the stream, if open, and removes the temporary file.
    void discard();

  private:
    bool moveToName(bool replace);

    int directoryFd_ = -1;
    std::string leaf_;
    std::string temporary_;
    FILE* stream_ = nullptr;
    RemovalOnInterrupt removal_;
};

}  // namespace zelko
