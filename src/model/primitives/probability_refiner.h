// An adaptive probability stage: per context a piecewise-linear curve over the
// logit axis (33 points, 128 logit units apart) that learns from every bit.
#pragma once

#include <cstdint>

#include "model/primitives/aligned_array.h"
#include "model/primitives/cache_prefetch.h"
#include "model/primitives/numeric_tables.h"

namespace zelko {

class ProbabilityRefiner {
  public:
    explicit ProbabilityRefiner(int contexts);

    // Learns bit on the two points the previous call read, whatever its
    // context and rate, then reads context cx's curve at p's logit.
    int refine(int bit, int p, int cx, int rate) {
        int32_t target = bit * 65536 + bit * (1 << rate) - 2 * bit;
        uint16_t* point = points_.data() + index_;
        point[0] = uint16_t(point[0] + ((target - point[0]) >> rate));
        point[1] = uint16_t(point[1] + ((target - point[1]) >> rate));

        int s = logit(p);
        index_ = ((s + 2048) >> 7) + cx * 33;
        int w = s & 127;
        return (points_[index_] * (128 - w) + points_[index_ + 1] * w) >> 11;
    }

    // Starts loading the 33 control points of context cx ahead of the call
    // that reads them; the plain build leaves it out. Only timing depends on it.
    void prefetchContext(int cx) const {
        prefetchLine(points_.data() + cx * 33);
        prefetchLine(points_.data() + cx * 33 + 32);
    }

    int contexts() const { return contexts_; }
    // Control point k (0..32) of context cx, probability of a 1 times 65536.
    int point(int cx, int k) const { return points_[cx * 33 + k]; }

  private:
    int32_t index_ = 0;
    int32_t contexts_;
    int32_t size_;
    AlignedArray<uint16_t> points_;
};

}  // namespace zelko
