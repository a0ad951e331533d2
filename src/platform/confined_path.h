// The walk that keeps files a run creates inside one directory: a relative
// name is followed one component at a time from that directory, never
// through a symbolic link, and missing directories are made on the way.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zelko {

// The directory that holds the last component of a name, reached from a
// root directory. Owns the descriptors it opened and remembers the
// directories it made, so a caller whose file could not be made can take
// them away again.
class ConfinedParent {
  public:
    ConfinedParent() = default;
    ~ConfinedParent();
    ConfinedParent(const ConfinedParent&) = delete;
    ConfinedParent& operator=(const ConfinedParent&) = delete;

    // Walks the directories of name (relative, no ".." component) from
    // rootFd, each opened with O_NOFOLLOW | O_DIRECTORY and made with mkdirat
    // when missing. False with errno set when the walk stops; throughLink()
    // then tells whether a component was a symbolic link (errno ELOOP).
    bool walk(int rootFd, const std::string& name);

    // The directory holding the last component, and that component.
    int fd() const { return fds_.empty() ? -1 : fds_.back(); }
    const std::string& leaf() const { return leaf_; }
    bool throughLink() const { return throughLink_; }

    // Removes the directories this walk made, deepest first, where empty.
    void removeMadeDirectories();

  private:
    std::vector<int> fds_;  // every directory on the way, the root's copy first
    // Directories made: index into fds_ of the parent, and the name.
    std::vector<std::pair<size_t, std::string>> made_;
    std::string leaf_;
    bool throughLink_ = false;
};

}  // namespace zelko
