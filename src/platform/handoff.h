// Hand-offs between two threads: a counter on a cache line of its own that
// one side raises and the other waits on, spinning with the processor's pause
// first and sleeping in the kernel only after a bounded spin.
#pragma once

#include <atomic>
#include <cstdint>

namespace zelko {

// One spin-wait step: x86's pause, arm64's yield hint, else nothing.
inline void relaxProcessor() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}

// A 32-bit count raised by one thread and awaited by another. Counts wrap;
// waitFor compares them as a distance, so a waiter may be up to 2^31 behind.
class alignas(64) HandoffCounter {
  public:
    // Pause steps before a waiter sleeps: a few tens of microseconds, far
    // above a hand-off between cores and far below the time a block of
    // bytes takes, so a waiter that sleeps loses little and burns little.
    static constexpr int kSpinSteps = 1 << 11;
    // The longest a waiter sleeps before it looks at the count again.
    static constexpr long kLongestSleepNs = 2'000'000;

    uint32_t current() const { return count_.load(std::memory_order_acquire); }

    // Makes count visible, with everything written before it.
    void publish(uint32_t count);

    // publish for a spinning waiter only: a plain release store, no wake-up,
    // cheap enough for every bit. A waiter that went to sleep sees the count
    // at the next publish, which the writer owes before it waits or stops.
    void advance(uint32_t count) { count_.store(count, std::memory_order_release); }

    // publish without the fences, cheap enough for every bit: a release
    // store, and a wake-up only for a sleeper already seen. A waiter that
    // announces itself at the same instant may miss the count; as every
    // sleep is bounded (kLongestSleepNs), it looks again soon after.
    void publishQuick(uint32_t count) {
        count_.store(count, std::memory_order_release);
        if (sleepers_.load(std::memory_order_relaxed) != 0) wakeSleepers();
    }

    // Returns once the count has reached at least target (as a distance from
    // it); the value returned is the count seen, everything written before it
    // visible.
    uint32_t waitFor(uint32_t target);

    // Words that travel with the count on its cache line: written by the
    // raising thread before it raises the count, read by a waiter once
    // waitFor has seen that count, so a hand-off moves one line only.
    static constexpr int kWords = 8;
    uint32_t words[kWords] = {};

    // A count seen as at least target, counts compared as a distance.
    static bool reached(uint32_t count, uint32_t target) { return int32_t(count - target) >= 0; }

  private:
    void sleepWhile(uint32_t count);
    void wakeSleepers();

    std::atomic<uint32_t> count_{0};
    std::atomic<uint32_t> sleepers_{0};
};

}  // namespace zelko
