// Throughput of the mixer kernels in each form, at the input counts the
// ensemble uses (64 below level 4, 392 from level 4 on).
#include <benchmark/benchmark.h>

#include <random>

#include "model/primitives/aligned_array.h"
#include "model/primitives/mixer_kernels.h"

namespace zelko {
namespace {

struct KernelData {
    explicit KernelData(int n) : x(n), w(n) {
        std::mt19937 rng(1);
        for (int i = 0; i < n; ++i) {
            x[i] = int16_t(rng() % 4096 - 2048);
            w[i] = int16_t(rng() % 65536 - 32768);
        }
    }
    AlignedArray<int16_t, 16> x;
    AlignedArray<int16_t, 16> w;
};

template <DotProduct16Fn dot, KernelForm form>
void dotProduct(benchmark::State& state) {
    if (!kernelFormSupported(form)) return state.SkipWithError("not supported by this processor");
    int n = int(state.range(0));
    KernelData d(n);
    for (auto _ : state) benchmark::DoNotOptimize(dot(d.x.data(), d.w.data(), n));
    state.SetItemsProcessed(state.iterations() * n);
}

template <AdjustWeights16Fn adjust, KernelForm form>
void adjustWeights(benchmark::State& state) {
    if (!kernelFormSupported(form)) return state.SkipWithError("not supported by this processor");
    int n = int(state.range(0));
    KernelData d(n);
    int err = 1;
    for (auto _ : state) {
        adjust(d.x.data(), d.w.data(), n, err);
        err = -err;  // keeps the weights from drifting to saturation
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(dotProduct<dotProduct16Scalar, KernelForm::Scalar>)->Arg(64)->Arg(392);
BENCHMARK(dotProduct<dotProduct16Sse2, KernelForm::Sse2>)->Arg(64)->Arg(392);
BENCHMARK(dotProduct<dotProduct16Avx2, KernelForm::Avx2>)->Arg(64)->Arg(392);
BENCHMARK(adjustWeights<adjustWeights16Scalar, KernelForm::Scalar>)->Arg(64)->Arg(392);
BENCHMARK(adjustWeights<adjustWeights16Sse2, KernelForm::Sse2>)->Arg(64)->Arg(392);
BENCHMARK(adjustWeights<adjustWeights16Avx2, KernelForm::Avx2>)->Arg(64)->Arg(392);

}  // namespace
}  // namespace zelko
