// SSE2 forms of the mixer kernels, eight 16-bit lanes at a time.
#include "model/primitives/mixer_kernels.h"
#include "model/primitives/mixer_kernels_x86.h"

namespace zelko {

int32_t dotProduct16Sse2(const int16_t* x, const int16_t* w, int n) {
    __m128i sum = _mm_setzero_si128();
    for (int i = 0; i < n; i += 8) sum = _mm_add_epi32(sum, dotProductGroup8(x + i, w + i));
    return horizontalSum32(sum);
}

void adjustWeights16Sse2(const int16_t* x, int16_t* w, int n, int err) {
    const __m128i e = _mm_set1_epi16(int16_t(err));
    for (int i = 0; i < n; i += 8) adjustWeightsGroup8(x + i, w + i, e);
}

}  // namespace zelko
