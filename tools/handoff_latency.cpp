// Prints the round trip of a hand-off between every pair of processors this
// process may run on, in nanoseconds: the figures that decide which
// processors a run's threads share work on.
//
//   handoff_latency [ROUND_TRIPS]
#include <cstdio>
#include <cstdlib>

#include "platform/processor_cores.h"

int main(int argc, char** argv) {
    int roundTrips = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (roundTrips <= 0) {
        std::fprintf(stderr, "usage: handoff_latency [ROUND_TRIPS]\n");
        return 2;
    }
    std::vector<int> cpus = zelko::allowedProcessors();
    std::printf("ns  ");
    for (int b : cpus) std::printf("%6d", b);
    std::printf("\n");
    for (int a : cpus) {
        std::printf("%4d", a);
        for (int b : cpus) {
            if (a == b) {
                std::printf("%6s", "-");
            } else {
                std::printf("%6lld",
                            static_cast<long long>(zelko::measureRoundTrip(a, b, roundTrips)));
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
