// Confines the test process, and the programs it starts, to the first few of
// the processors it may use, and gives it all of them back after.
#pragma once

#include <sched.h>

namespace zelko::test {

class OnFirstProcessors {
  public:
    // count or, where fewer are allowed, all of them; granted() says which.
    explicit OnFirstProcessors(int count) {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int cpu = 0; cpu < CPU_SETSIZE && granted_ < count; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &some);
                ++granted_;
            }
        }
        sched_setaffinity(0, sizeof some, &some);
    }
    ~OnFirstProcessors() { sched_setaffinity(0, sizeof saved_, &saved_); }
    OnFirstProcessors(const OnFirstProcessors&) = delete;
    OnFirstProcessors& operator=(const OnFirstProcessors&) = delete;

    int granted() const { return granted_; }

  private:
    cpu_set_t saved_;
    int granted_ = 0;
};

}  // namespace zelko::test
