// Run-time choice of the mixer kernels. The kernel pointers start at
// resolvers, so they are valid from static initialisation on; the choice of
// the widest form the processor supports replaces every pointer, at start.
#include "model/primitives/mixer_kernels.h"

namespace zelko {
namespace {

void selectKernels() {
    switch (activeKernelForm()) {
#ifdef ZELKO_X86_KERNELS
        case KernelForm::Avx512:
            dotProduct16Kernel = dotProduct16Avx2;
            adjustWeights16Kernel = adjustWeights16Avx2;
            dotProduct16SetsKernel = dotProduct16SetsAvx512;
            adjustWeights16SetsKernel = adjustWeights16SetsAvx512;
            break;
        case KernelForm::Avx2:
            dotProduct16Kernel = dotProduct16Avx2;
            adjustWeights16Kernel = adjustWeights16Avx2;
            dotProduct16SetsKernel = dotProduct16SetsAvx2;
            adjustWeights16SetsKernel = adjustWeights16SetsAvx2;
            break;
        case KernelForm::Sse2:
            dotProduct16Kernel = dotProduct16Sse2;
            adjustWeights16Kernel = adjustWeights16Sse2;
            dotProduct16SetsKernel = dotProduct16SetsSse2;
            adjustWeights16SetsKernel = adjustWeights16SetsSse2;
            break;
#endif
        default:
            dotProduct16Kernel = dotProduct16Scalar;
            adjustWeights16Kernel = adjustWeights16Scalar;
            dotProduct16SetsKernel = dotProduct16SetsScalar;
            adjustWeights16SetsKernel = adjustWeights16SetsScalar;
            break;
    }
}

int32_t resolveDotProduct16(const int16_t* x, const int16_t* w, int n) {
    selectKernels();
    return dotProduct16Kernel(x, w, n);
}

void resolveAdjustWeights16(const int16_t* x, int16_t* w, int n, int err) {
    selectKernels();
    adjustWeights16Kernel(x, w, n, err);
}

void resolveDotProduct16Sets(const int16_t* x, const int16_t* const* sets, int k, int n,
                             int32_t* dots) {
    selectKernels();
    dotProduct16SetsKernel(x, sets, k, n, dots);
}

void resolveAdjustWeights16Sets(const int16_t* x, int16_t* const* sets, int k, int n,
                                const int32_t* errs) {
    selectKernels();
    adjustWeights16SetsKernel(x, sets, k, n, errs);
}

}  // namespace

DotProduct16Fn dotProduct16Kernel = resolveDotProduct16;
AdjustWeights16Fn adjustWeights16Kernel = resolveAdjustWeights16;
DotProduct16SetsFn dotProduct16SetsKernel = resolveDotProduct16Sets;
AdjustWeights16SetsFn adjustWeights16SetsKernel = resolveAdjustWeights16Sets;

namespace {

// The choice is made once while the program starts, before any thread can
// code, so the pointers never change while sessions run side by side.
[[maybe_unused]] const bool kernelsChosenAtStart = (selectKernels(), true);

}  // namespace

bool kernelFormSupported(KernelForm form) {
#ifdef ZELKO_X86_KERNELS
    __builtin_cpu_init();  // may run before the runtime's own initialisation
    switch (form) {
        case KernelForm::Avx512:
            // The processor check also asks whether the system saves the
            // 512-bit registers.
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
        case KernelForm::Avx2:
            return __builtin_cpu_supports("avx2");
        case KernelForm::Sse2:
            return __builtin_cpu_supports("sse2");
        case KernelForm::Scalar:
            return true;
    }
    return false;
#else
    return form == KernelForm::Scalar;
#endif
}

KernelForm activeKernelForm() {
#ifdef ZELKO_SCALAR_KERNELS
    return KernelForm::Scalar;
#else
    if (kernelFormSupported(KernelForm::Avx512)) return KernelForm::Avx512;
    if (kernelFormSupported(KernelForm::Avx2)) return KernelForm::Avx2;
    if (kernelFormSupported(KernelForm::Sse2)) return KernelForm::Sse2;
    return KernelForm::Scalar;
#endif
}

}  // namespace zelko
