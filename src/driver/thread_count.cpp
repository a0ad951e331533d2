// The run's thread count from the environment and the affinity mask.
#include "driver/thread_count.h"

#include <algorithm>
#include <cstdlib>

#include "driver/messages.h"
#include "platform/processor_cores.h"

namespace zelko {

std::optional<int> parseThreadCount(const std::string& value) {
    if (value.empty() || value.size() > 2) return std::nullopt;
    int n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > kMostThreads) return std::nullopt;
    return n;
}

std::optional<int> threadsAsked() {
    const char* value = std::getenv("ZELKO_THREADS");
    if (value == nullptr) return std::nullopt;
    std::optional<int> n = parseThreadCount(value);
    if (!n) {
        reportError("ZELKO_THREADS: not a thread count from 1 to %d: \"%s\"\n", kMostThreads,
                    value);
        endRunWithFailure();
    }
    return n;
}

int threadsForRun(std::optional<int> asked) {
    if (asked) return *asked;
    // The models (from level 4 on two lanes), the first mixing layer, the
    // forming of the following lane's inputs and the coding each take one;
    // more threads than processors would only take turns. Two threads on two
    // processors share the work about evenly, so one other busy process on
    // either processor makes them slower than one thread alone.
    size_t processors = allowedProcessors().size();
    if (processors < 3) return 1;
    return int(std::min<size_t>(processors, kPipelineThreads));
}

bool decodesOnLanes(std::optional<int> asked) { return asked && *asked >= 2; }

}  // namespace zelko
