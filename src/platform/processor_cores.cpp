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

bool pinToProcessor(int processor) {
#ifdef __linux__
    if (processor < 0 || processor >= CPU_SETSIZE) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
#else
    (void)processor;
    return false;
#endif
}

int64_t measureRoundTrip(int a, int b, int roundTrips) {
    constexpr int kBatches = 4;
    // The server answers every odd count with the next even one; both sides
    // run on threads of their own, so the caller's affinity stays as it is.
    HandoffCounter ball;
    std::atomic<int> pinned{0};
    const uint32_t last = uint32_t(2 * roundTrips * kBatches);
    std::thread server([&] {
        if (pinToProcessor(b)) pinned.fetch_add(1);
        for (uint32_t n = 1; n < last; n += 2) ball.publish(ball.waitFor(n) + 1);
    });
    int64_t best = INT64_MAX;
    std::thread client([&] {
        if (pinToProcessor(a)) pinned.fetch_add(1);
        uint32_t n = 0;
        for (int batch = 0; batch < kBatches; ++batch) {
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
    });
    client.join();
    server.join();
    return pinned.load() == 2 ? best : 0;
}

}  // namespace zelko
