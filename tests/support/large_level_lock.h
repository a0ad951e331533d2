// Tests that run levels 8 and 9 (up to about 3.6 GB each) hold this lock
// while they do, so that a parallel test run never has two of them at once.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zelko::test {

class LargeLevelLock {
  public:
    LargeLevelLock() : fd_(::open("/tmp/zelko-tests-large-level.lock", O_CREAT | O_RDWR, 0666)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~LargeLevelLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    LargeLevelLock(const LargeLevelLock&) = delete;
    LargeLevelLock& operator=(const LargeLevelLock&) = delete;

  private:
    int fd_;
};

// Whether a level needs the lock.
inline bool isLargeLevel(int level) { return level >= 8; }

}  // namespace zelko::test
