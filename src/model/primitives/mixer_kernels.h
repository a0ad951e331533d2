// The mixer's two 16-bit kernels: the dot product of inputs and weights, and
// the weight update, each for one weight set or for several sets that share
// one input vector. Scalar reference first, then, on x86, SSE2, AVX2 and
// AVX-512 forms chosen once at run time by what the processor has; all give
// identical results. Other processors always run the scalar form.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define ZELKO_X86_KERNELS 1
#endif

namespace zelko {

// n >= 1; both kernels work on n raised to a multiple of 8 elements.
inline int paddedKernelCount(int n) { return (n + 7) & ~7; }

// Sum over pairs of ((x[2k] * w[2k] + x[2k+1] * w[2k+1]) >> 8); each pair sum
// and the total wrap as signed 32-bit.
int32_t dotProduct16Scalar(const int16_t* x, const int16_t* w, int n);

// w[i] += (((sat(2 * x[i]) * e) >> 16) + 1) >> 1, every step saturated to
// 16 bits, e being the low 16 bits of err.
void adjustWeights16Scalar(const int16_t* x, int16_t* w, int n, int err);

// The same kernels over k >= 0 weight sets that share the inputs x:
// dots[j] = dotProduct16(x, sets[j], n), and adjustWeights16(x, sets[j], n,
// errs[j]) for every j. The vector forms read each chunk of x once for all
// sets; the sets' padded ranges must not overlap.
using DotProduct16SetsFn = void (*)(const int16_t* x, const int16_t* const* sets, int k, int n,
                                    int32_t* dots);
using AdjustWeights16SetsFn = void (*)(const int16_t* x, int16_t* const* sets, int k, int n,
                                       const int32_t* errs);
void dotProduct16SetsScalar(const int16_t* x, const int16_t* const* sets, int k, int n,
                            int32_t* dots);
void adjustWeights16SetsScalar(const int16_t* x, int16_t* const* sets, int k, int n,
                               const int32_t* errs);

#ifdef ZELKO_X86_KERNELS
int32_t dotProduct16Sse2(const int16_t* x, const int16_t* w, int n);
int32_t dotProduct16Avx2(const int16_t* x, const int16_t* w, int n);
void adjustWeights16Sse2(const int16_t* x, int16_t* w, int n, int err);
void adjustWeights16Avx2(const int16_t* x, int16_t* w, int n, int err);
// The vector forms of the multi-set kernels are instances of one
// pass-splitting template.
extern const DotProduct16SetsFn dotProduct16SetsSse2;
extern const DotProduct16SetsFn dotProduct16SetsAvx2;
extern const DotProduct16SetsFn dotProduct16SetsAvx512;
extern const AdjustWeights16SetsFn adjustWeights16SetsSse2;
extern const AdjustWeights16SetsFn adjustWeights16SetsAvx2;
extern const AdjustWeights16SetsFn adjustWeights16SetsAvx512;
#endif

// Avx512 needs both AVX-512 F and BW; it has multi-set kernels only and runs
// a single set with the AVX2 ones.
enum class KernelForm { Scalar, Sse2, Avx2, Avx512 };

// The form the dispatch uses: the widest the processor supports, or always
// Scalar when built with ZELKO_SCALAR_KERNELS or for a processor other than x86.
KernelForm activeKernelForm();
// Whether this processor can run the given form.
bool kernelFormSupported(KernelForm form);

using DotProduct16Fn = int32_t (*)(const int16_t*, const int16_t*, int);
using AdjustWeights16Fn = void (*)(const int16_t*, int16_t*, int, int);

// Start out pointing at resolvers that pick the form on the first call.
extern DotProduct16Fn dotProduct16Kernel;
extern AdjustWeights16Fn adjustWeights16Kernel;
extern DotProduct16SetsFn dotProduct16SetsKernel;
extern AdjustWeights16SetsFn adjustWeights16SetsKernel;

inline int32_t dotProduct16(const int16_t* x, const int16_t* w, int n) {
    return dotProduct16Kernel(x, w, n);
}

inline void adjustWeights16(const int16_t* x, int16_t* w, int n, int err) {
    adjustWeights16Kernel(x, w, n, err);
}

inline void dotProduct16Sets(const int16_t* x, const int16_t* const* sets, int k, int n,
                             int32_t* dots) {
    dotProduct16SetsKernel(x, sets, k, n, dots);
}

inline void adjustWeights16Sets(const int16_t* x, int16_t* const* sets, int k, int n,
                                const int32_t* errs) {
    adjustWeights16SetsKernel(x, sets, k, n, errs);
}

}  // namespace zelko
