// A new file made inside a root directory: reached by the confined walk and
// written under a temporary name beside its own, which it takes only when
// committed. Whatever is not committed goes, with the directories made for it.
#pragma once

#include <cstdio>
#include <string>

#include "platform/confined_path.h"
#include "platform/pending_file.h"

namespace zelko {

class ConfinedNewFile {
  public:
    ConfinedNewFile() = default;
    ~ConfinedNewFile() { discard(); }
    ConfinedNewFile(const ConfinedNewFile&) = delete;
    ConfinedNewFile& operator=(const ConfinedNewFile&) = delete;

    // Walks to name's directory from rootFd and makes the temporary file
    // there; unless replace is set, an existing name fails at once (EEXIST).
    // With alsoRead the file can be read back before it is committed.
    // False with errno set; throughLink() tells a symbolic link on the path
    // from other reasons.
    bool open(int rootFd, const std::string& name, bool replace = false, bool alsoRead = false);
    bool throughLink() const { return parent_.throughLink(); }
    FILE* stream() const { return file_.stream(); }

    // Gives the file its name, never replacing anything there (EEXIST)
    // unless opened to replace: then a file or link there is replaced, a
    // link never followed. False with errno set, as by discard.
    bool commit();
    // Removes the temporary file and the directories made for it.
    void discard();

  private:
    ConfinedParent parent_;
    PendingFile file_;
    bool replace_ = false;
};

// A file this run made, reached by the same walk: opened for reading, or
// removed. nullptr or false with errno set.
FILE* openConfinedFile(int rootFd, const std::string& name);
bool removeConfinedFile(int rootFd, const std::string& name);

}  // namespace zelko
