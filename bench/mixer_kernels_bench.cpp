// Throughput of the mixer kernels in each form, at the input counts the
// ensemble uses (64 below level 4, 392 from level 4 on; 8, the final layer's,
// for the single-set dot product); the multi-set forms with the ensemble's
// seven selected sets.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "model/primitives/aligned_array.h"
#include "model/primitives/mixer_kernels.h"

namespace zelko {
namespace {

// Times kernels that take dot products of 16-bit inputs and weights, or adjust the weights, on one
// set or on seven sets per call. Each benchmark first checks that the processor supports the form,
// then builds its data outside the timed loop, and counts weights handled as items, so single-set
// and multi-set rates compare directly. The random seeds are fixed, so the forms of a kernel start
// from the same numbers at a given count. The adjusting benchmarks change their weights in place,
// and the result carries over to the next iteration.
struct KernelData {
    explicit KernelData(int n) : x(n), w(n) {
        std::mt19937 rng(1);
        for (int i = 0; i < n; ++i) {
            // rng() is unsigned: a remainder of 0 wraps on the subtraction and the narrowing to
            // int16_t brings it back as -2048; 4095 gives 2047.
            x[i] = int16_t(rng() % 4096 - 2048);
            w[i] = int16_t(rng() % 65536 - 32768);
        }
    }
    AlignedArray<int16_t, 16> x;
    AlignedArray<int16_t, 16> w;
};

template <DotProduct16Fn dot, KernelForm form>
void dotProduct(benchmark::State& state) {
    // Comes before any kernel call, since executing instructions the processor lacks would end the
    // whole program, not just this benchmark.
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
        // Nothing here reads the adjusted weights, so this makes the compiler treat the stores as
        // observed.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Seven weight sets of n in one block, as the mixer selects them.
struct SetsData {
    static constexpr int k = 7;
    explicit SetsData(int n) : inputs(n), block(n * k), sets(k), errs(k) {
        std::mt19937 rng(2);
        for (int i = 0; i < n * k; ++i) block[i] = int16_t(rng() % 65536 - 32768);
        for (int j = 0; j < k; ++j) {
            // Set j starts at weight j * n: for n = 392 the last set runs from 2352 to 2743. The
            // sets then lie 784 bytes apart, a multiple of 16 but not of 32, so two neighbours
            // cannot both start on a 32-byte boundary.
            sets[j] = block.data() + j * n;
            // Between -2048 and 2047, so flipping the sign after each adjustment cannot overflow.
            errs[j] = int32_t(rng() % 4096) - 2048;
        }
    }
    KernelData inputs;
    AlignedArray<int16_t, 16> block;
    std::vector<int16_t*> sets;
    std::vector<int32_t> errs;
};

void dotProductSets(benchmark::State& state, DotProduct16SetsFn dot, KernelForm form) {
    if (!kernelFormSupported(form)) return state.SkipWithError("not supported by this processor");
    int n = int(state.range(0));
    SetsData d(n);
    int32_t dots[SetsData::k];
    for (auto _ : state) {
        dot(d.inputs.x.data(), d.sets.data(), SetsData::k, n, dots);
        benchmark::DoNotOptimize(dots);
    }
    // One call covers all the sets: 64 inputs count as 448 items.
    state.SetItemsProcessed(state.iterations() * n * SetsData::k);
}

void adjustWeightsSets(benchmark::State& state, AdjustWeights16SetsFn adjust, KernelForm form) {
    if (!kernelFormSupported(form)) return state.SkipWithError("not supported by this processor");
    int n = int(state.range(0));
    SetsData d(n);
    for (auto _ : state) {
        adjust(d.inputs.x.data(), d.sets.data(), SetsData::k, n, d.errs.data());
        for (int32_t& e : d.errs) e = -e;  // keeps the weights from drifting to saturation
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n * SetsData::k);
}

// The form given must be that of the kernel beside it, as the support check looks at nothing else.
BENCHMARK(dotProduct<dotProduct16Scalar, KernelForm::Scalar>)->Arg(8)->Arg(64)->Arg(392);
BENCHMARK(adjustWeights<adjustWeights16Scalar, KernelForm::Scalar>)->Arg(64)->Arg(392);
BENCHMARK_CAPTURE(dotProductSets, scalar, dotProduct16SetsScalar, KernelForm::Scalar)
    ->Arg(64)
    ->Arg(392);
BENCHMARK_CAPTURE(adjustWeightsSets, scalar, adjustWeights16SetsScalar, KernelForm::Scalar)
    ->Arg(64)
    ->Arg(392);

#ifdef ZELKO_X86_KERNELS
BENCHMARK(dotProduct<dotProduct16Sse2, KernelForm::Sse2>)->Arg(8)->Arg(64)->Arg(392);
BENCHMARK(dotProduct<dotProduct16Avx2, KernelForm::Avx2>)->Arg(8)->Arg(64)->Arg(392);
BENCHMARK(adjustWeights<adjustWeights16Sse2, KernelForm::Sse2>)->Arg(64)->Arg(392);
BENCHMARK(adjustWeights<adjustWeights16Avx2, KernelForm::Avx2>)->Arg(64)->Arg(392);
BENCHMARK_CAPTURE(dotProductSets, sse2, dotProduct16SetsSse2, KernelForm::Sse2)->Arg(64)->Arg(392);
BENCHMARK_CAPTURE(dotProductSets, avx2, dotProduct16SetsAvx2, KernelForm::Avx2)->Arg(64)->Arg(392);
BENCHMARK_CAPTURE(dotProductSets, avx512, dotProduct16SetsAvx512, KernelForm::Avx512)
    ->Arg(64)
    ->Arg(392);
BENCHMARK_CAPTURE(adjustWeightsSets, sse2, adjustWeights16SetsSse2, KernelForm::Sse2)
    ->Arg(64)
    ->Arg(392);
BENCHMARK_CAPTURE(adjustWeightsSets, avx2, adjustWeights16SetsAvx2, KernelForm::Avx2)
    ->Arg(64)
    ->Arg(392);
BENCHMARK_CAPTURE(adjustWeightsSets, avx512, adjustWeights16SetsAvx512, KernelForm::Avx512)
    ->Arg(64)
    ->Arg(392);
#endif

}  // namespace
}  // namespace zelko
