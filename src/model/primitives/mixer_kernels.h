// The mixer's two 16-bit kernels: the dot product of inputs and weights, and
// the weight update. Scalar reference first, then SSE2 and AVX2 forms chosen
// once at run time by what the processor has; all give identical results.
#pragma once

#include <cstdint>

namespace zelko {

// n >= 1; both kernels work on n raised to a multiple of 8 elements.
inline int paddedKernelCount(int n) { return (n + 7) & ~7; }

// Sum over pairs of ((x[2k] * w[2k] + x[2k+1] * w[2k+1]) >> 8); each pair sum
// and the total wrap as signed 32-bit.
int32_t dotProduct16Scalar(const int16_t* x, const int16_t* w, int n);
int32_t dotProduct16Sse2(const int16_t* x, const int16_t* w, int n);
int32_t dotProduct16Avx2(const int16_t* x, const int16_t* w, int n);

// w[i] += (((sat(2 * x[i]) * e) >> 16) + 1) >> 1, every step saturated to
// 16 bits, e being the low 16 bits of err.
void adjustWeights16Scalar(const int16_t* x, int16_t* w, int n, int err);
void adjustWeights16Sse2(const int16_t* x, int16_t* w, int n, int err);
void adjustWeights16Avx2(const int16_t* x, int16_t* w, int n, int err);

enum class KernelForm { Scalar, Sse2, Avx2 };

// The form the dispatch uses: the widest the processor supports, or always
// Scalar when built with ZELKO_SCALAR_KERNELS.
KernelForm activeKernelForm();
// Whether this processor can run the given form.
bool kernelFormSupported(KernelForm form);

using DotProduct16Fn = int32_t (*)(const int16_t*, const int16_t*, int);
using AdjustWeights16Fn = void (*)(const int16_t*, int16_t*, int, int);

// Start out pointing at resolvers that pick the form on the first call.
extern DotProduct16Fn dotProduct16Kernel;
extern AdjustWeights16Fn adjustWeights16Kernel;

inline int32_t dotProduct16(const int16_t* x, const int16_t* w, int n) {
    return dotProduct16Kernel(x, w, n);
}

inline void adjustWeights16(const int16_t* x, int16_t* w, int n, int err) {
    adjustWeights16Kernel(x, w, n, err);
}

}  // namespace zelko
