// Processor affinity and the cache-line round trip between two processors:
// two pinned threads pass one counter back and forth.
#include "platform/processor_cores.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

#include "platform/handoff.h"

namespace zelko {

std::vector<int> allowedProcessors() {
    std::vector<int> processors;
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int i = 0; i < CPU_SETSIZE; ++i) {
            if (CPU_ISSET(i, &set)) processors.push_back(i);
        }
    }
#endif
    if (processors.empty()) processors.push_back(-1);
    return processors;
}

bool pinToProcessor(int processor) { return allowOnProcessors({processor}); }

bool allowOnProcessors(const std::vector<int>& processors) {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int processor : processors) {
        if (processor < 0 || processor >= CPU_SETSIZE) return false;
        CPU_SET(processor, &set);
    }
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
#else
    (void)processors;
    return false;
#endif
}

int currentProcessor() {
#ifdef __linux__
    return sched_getcpu();
#else
    return -1;
#endif
}

namespace {

// The client's side of a measurement: from count n on, it raises the count
// by one and waits for the server's answer, the next one; the fastest of
// `batches` batches of roundTrips, in nanoseconds per round trip.
int64_t fastestBatch(HandoffCounter& ball, uint32_t n, int roundTrips, int batches) {
    int64_t best = INT64_MAX;
    for (int batch = 0; batch < batches; ++batch) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < roundTrips; ++i, n += 2) {
            ball.publish(n + 1);
            ball.waitFor(n + 2);
        }
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
        best = std::min<int64_t>(best, ns / roundTrips);
    }
    return best;
}

// The server's side: answers each of the counts first, first + 2, ... below
// last with the next one.
void answerRoundTrips(HandoffCounter& ball, uint32_t first, uint32_t last) {
    for (uint32_t n = first; n < last; n += 2) ball.publish(ball.waitFor(n) + 1);
}

}  // namespace

std::vector<int64_t> roundTripsFromHere(const std::vector<int>& others, int roundTrips,
                                        int64_t enoughNs) {
    constexpr int kBatches = 2;
    enum : int { kStopped, kUnpinned, kPinned };
    std::vector<int64_t> best(others.size(), 0);
    // Per entry the server pins itself and says how that went with the count
    // 1, then answers; a fresh counter per entry keeps the counts simple.
    // Once told to stop, it says so for the next entry and ends.
    std::vector<HandoffCounter> balls(others.size());
    std::vector<std::atomic<int>> states(others.size());
    std::atomic<bool> stop{false};
    const uint32_t last = uint32_t(2 * roundTrips * kBatches) + 1;
    std::thread server([&] {
        for (size_t k = 0; k < others.size(); ++k) {
            int state = kStopped;
            if (!stop.load(std::memory_order_acquire))
                state = pinToProcessor(others[k]) ? kPinned : kUnpinned;
            states[k].store(state, std::memory_order_relaxed);
            balls[k].publish(1);
            if (state == kStopped) return;
            if (state == kPinned) answerRoundTrips(balls[k], 2, last + 1);
        }
    });
    size_t k = 0;
    for (; k < others.size(); ++k) {
        balls[k].waitFor(1);
        if (states[k].load(std::memory_order_relaxed) == kPinned)
            best[k] = fastestBatch(balls[k], 1, roundTrips, kBatches);
        if (enoughNs > 0 && best[k] > 0 && best[k] <= enoughNs) break;
    }
    if (k < others.size()) {
        // Stopped early: the entries the server reached before it saw the
        // stop get all their answers at once.
        stop.store(true, std::memory_order_release);
        for (++k; k < others.size(); ++k) {
            balls[k].waitFor(1);
            const int state = states[k].load(std::memory_order_relaxed);
            if (state == kStopped) break;
            if (state == kPinned) balls[k].publish(last + 1);
        }
    }
    server.join();
    return best;
}

int64_t measureRoundTrip(int a, int b, int roundTrips) {
    constexpr int kBatches = 4;
    // Both sides run on threads of their own, so the caller's affinity stays
    // as it is.
    HandoffCounter ball;
    std::atomic<int> pinned{0};
    std::thread server([&] {
        if (pinToProcessor(b)) pinned.fetch_add(1);
        answerRoundTrips(ball, 1, uint32_t(2 * roundTrips * kBatches));
    });
    int64_t best = INT64_MAX;
    std::thread client([&] {
        if (pinToProcessor(a)) pinned.fetch_add(1);
        best = fastestBatch(ball, 0, roundTrips, kBatches);
    });
    client.join();
    server.join();
    return pinned.load() == 2 ? best : 0;
}

}  // namespace zelko
