// How many threads a run codes with: ZELKO_THREADS when it is set, else as
// many as pay on the processors this process may run on.
#pragma once

#include <optional>
#include <string>

namespace zelko {

// The largest count ZELKO_THREADS takes, and the most a run uses unasked.
constexpr int kMostThreads = 64;
constexpr int kPipelineThreads = 5;

// The count a ZELKO_THREADS value asks for: a decimal 1..kMostThreads, or
// nothing for anything else.
std::optional<int> parseThreadCount(const std::string& value);

// ZELKO_THREADS when it is set; an invalid value ends the run with a
// message naming it.
std::optional<int> threadsAsked();

// The count for a run: the one asked for, else one per allowed processor
// up to kPipelineThreads, but one on fewer than three processors, where the
// two threads share the work about evenly and so lose to one thread as soon
// as other work takes turns on either processor. Compression uses up to
// three (models, first mixing layer, coding), from level 4 four (two model
// lanes) and five (a thread forming the following lane's inputs);
// extraction decodes as decodesOnLanes says.
int threadsForRun(std::optional<int> asked);

// Whether extraction, comparison and testing may decode on two model lanes
// at levels 4 to 9: only when ZELKO_THREADS asks for 2 or more. The lanes
// hand every bit over between two threads, which between many pairs of
// processors costs more than it saves, so the decoding keeps them only for
// the blocks of bits where they are faster (LaneChoice); its blocks on one
// thread and its trials still cost a few per cent against one thread on
// the processors measured, so unasked a run decodes on one thread.
// Levels below 4, which have too few models to divide, a run allowed one
// processor and every reading that looks for the data's end decode on one
// thread.
bool decodesOnLanes(std::optional<int> asked);

}  // namespace zelko
