// The processors this process may run on, pinning a thread to one of them,
// and the round trip of a hand-off between two of them.
#pragma once

#include <cstdint>
#include <vector>

namespace zelko {

// The processors of the affinity mask (sched_getaffinity), ascending; one
// entry, -1, where the mask cannot be read.
std::vector<int> allowedProcessors();

// Pins the calling thread to the processor; false where that fails (then it
// runs wherever the scheduler puts it).
bool pinToProcessor(int processor);

// Lets the calling thread run on every processor of the list again (as
// allowedProcessors gave it); false where that fails.
bool allowOnProcessors(const std::vector<int>& processors);

// The processor the calling thread runs on now, -1 where unknown.
int currentProcessor();

// Nanoseconds of one round trip of a cache line between the calling thread,
// which the caller has pinned, and one thread that pins itself to each of
// others in turn: per entry of others, the fastest of two batches of
// `roundTrips`, 0 where it cannot be pinned there. One thread serves every
// entry, so the whole costs little more than the round trips, and the
// waking of each idle processor it moves to. With enoughNs above 0 it stops
// after the first entry measured at or below enoughNs; later ones stay 0.
std::vector<int64_t> roundTripsFromHere(const std::vector<int>& others, int roundTrips,
                                        int64_t enoughNs = 0);

// Nanoseconds of one round trip of a cache line between a thread pinned to
// a and one pinned to b: the fastest of a few batches of `roundTrips`, so a
// preemption in one batch does not count. 0 where a thread cannot be pinned.
int64_t measureRoundTrip(int a, int b, int roundTrips);

}  // namespace zelko
