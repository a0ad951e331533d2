// Hand-off counters: the spin, then a futex sleep on Linux (a yield loop
// elsewhere), with the waker calling the kernel only when someone sleeps.
#include "platform/handoff.h"

#include <thread>

#ifdef __linux__
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace zelko {

namespace {

// A full fence between a store and a later load of another variable. The
// sequentially consistent accesses around it order them too, but an emulator
// may run arm64's store-release and load-acquire (stlr, ldar) in the other
// order on its host: a waiter then slept on a count already raised, with no
// one left to wake it. The thread sanitizer models no fences, and needs
// none: its builds run natively.
inline void fullFence() {
#ifndef __SANITIZE_THREAD__
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}

}  // namespace

void HandoffCounter::publish(uint32_t count) {
    // Fenced on both sides with the waiter's announcement: either it sees
    // the count before sleeping or this sees it sleeping.
    count_.store(count, std::memory_order_seq_cst);
    fullFence();
    if (sleepers_.load(std::memory_order_seq_cst) != 0) wakeSleepers();
}

uint32_t HandoffCounter::waitFor(uint32_t target) {
    uint32_t seen = count_.load(std::memory_order_acquire);
    for (int i = 0; !reached(seen, target); ++i) {
        if (i < kSpinSteps) {
            relaxProcessor();
        } else {
            sleepers_.fetch_add(1, std::memory_order_seq_cst);
            fullFence();
            seen = count_.load(std::memory_order_seq_cst);
            if (!reached(seen, target)) sleepWhile(seen);
            sleepers_.fetch_sub(1, std::memory_order_relaxed);
        }
        seen = count_.load(std::memory_order_acquire);
    }
    return seen;
}

#ifdef __linux__
void HandoffCounter::sleepWhile(uint32_t count) {
    // Returns at once if the count has moved on; spurious wake-ups and the
    // end of the bound loop back.
    const timespec bound{0, kLongestSleepNs};
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&count_), FUTEX_WAIT_PRIVATE, count, &bound,
            nullptr, 0);
}

void HandoffCounter::wakeSleepers() {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&count_), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr,
            nullptr, 0);
}
#else
void HandoffCounter::sleepWhile(uint32_t) { std::this_thread::yield(); }
void HandoffCounter::wakeSleepers() {}
#endif

}  // namespace zelko
