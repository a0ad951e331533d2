// How many threads a run codes with: ZELKO_THREADS when it is set, else as
// many as pay on the processors this process may run on.
#pragma once

#include <optional>
#include <string>

namespace zelko {

// The largest count ZELKO_THREADS takes, and the most a run uses unasked.
constexpr int kMostThreads = 64;
constexpr int kPipelineThreads = 3;

// The count a ZELKO_THREADS value asks for: a decimal 1..kMostThreads, or
// nothing for anything else.
std::optional<int> parseThreadCount(const std::string& value);

// The count for this run: ZELKO_THREADS, else one per allowed processor up
// to kPipelineThreads. Compression uses up to three (models, first mixing
// layer, coding), four when asked from level 4 (two model lanes); extraction, where each bit waits on the one before, stays
// on one. An invalid ZELKO_THREADS ends the run with a message naming it.
int threadsForRun();

}  // namespace zelko
