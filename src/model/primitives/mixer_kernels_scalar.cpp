// The mixer kernels written element by element: the reference the vector
// forms must match, and the form used when built with ZELKO_SCALAR_KERNELS.
#include <algorithm>

#include "model/primitives/mixer_kernels.h"

namespace zelko {
namespace {

int32_t saturate16(int32_t v) { return std::clamp<int32_t>(v, -32768, 32767); }

}  // namespace

int32_t dotProduct16Scalar(const int16_t* x, const int16_t* w, int n) {
    uint32_t sum = 0;
    for (int i = 0, end = paddedKernelCount(n); i < end; i += 2) {
        // Only 2 * (-32768)^2 overflows a pair sum; it wraps, as the vector
        // multiply-add does, so the sum is formed unsigned.
        uint32_t pair = uint32_t(int32_t(x[i]) * w[i]) + uint32_t(int32_t(x[i + 1]) * w[i + 1]);
        sum += uint32_t(int32_t(pair) >> 8);
    }
    return int32_t(sum);
}

void adjustWeights16Scalar(const int16_t* x, int16_t* w, int n, int err) {
    int32_t e = int16_t(err);
    for (int i = 0, end = paddedKernelCount(n); i < end; ++i) {
        int32_t t = saturate16(x[i] + x[i]);
        int32_t p = (t * e) >> 16;
        p = saturate16(p + 1) >> 1;
        w[i] = int16_t(saturate16(w[i] + p));
    }
}

void dotProduct16SetsScalar(const int16_t* x, const int16_t* const* sets, int k, int n,
                            int32_t* dots) {
    for (int j = 0; j < k; ++j) dots[j] = dotProduct16Scalar(x, sets[j], n);
}

void adjustWeights16SetsScalar(const int16_t* x, int16_t* const* sets, int k, int n,
                               const int32_t* errs) {
    for (int j = 0; j < k; ++j) adjustWeights16Scalar(x, sets[j], n, errs[j]);
}

}  // namespace zelko
