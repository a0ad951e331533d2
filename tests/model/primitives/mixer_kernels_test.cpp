// The mixer kernels: every form against worked extremes, against the scalar
// reference on random data, and the run-time choice of form.
#include "model/primitives/mixer_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "model/primitives/aligned_array.h"

namespace zelko {
namespace {

// A form without single-set kernels of its own has null dot and adjust.
struct Form {
    const char* name;
    KernelForm form;
    DotProduct16Fn dot;
    AdjustWeights16Fn adjust;
    DotProduct16SetsFn dotSets;
    AdjustWeights16SetsFn adjustSets;
};

const Form forms[] = {
    {"scalar", KernelForm::Scalar, dotProduct16Scalar, adjustWeights16Scalar,
     dotProduct16SetsScalar, adjustWeights16SetsScalar},
#ifdef ZELKO_X86_KERNELS
    {"sse2", KernelForm::Sse2, dotProduct16Sse2, adjustWeights16Sse2, dotProduct16SetsSse2,
     adjustWeights16SetsSse2},
    {"avx2", KernelForm::Avx2, dotProduct16Avx2, adjustWeights16Avx2, dotProduct16SetsAvx2,
     adjustWeights16SetsAvx2},
    {"avx512", KernelForm::Avx512, nullptr, nullptr, dotProduct16SetsAvx512,
     adjustWeights16SetsAvx512},
#endif
    {"dispatched", KernelForm::Scalar, dotProduct16, adjustWeights16, dotProduct16Sets,
     adjustWeights16Sets},
};

// Buffers hold the padded count plus a tail of non-zero values that no kernel
// may read or write.
constexpr int tail = 40;
constexpr int16_t sentinel = 12345;

struct Buffers {
    explicit Buffers(int n) : padded(paddedKernelCount(n)), x(padded + tail), w(padded + tail) {
        for (int i = padded; i < padded + tail; ++i) x[i] = w[i] = sentinel;
    }
    int padded;
    AlignedArray<int16_t, 16> x;
    AlignedArray<int16_t, 16> w;
};

TEST(MixerKernels, DotProductExtremes) {
    // Pattern: even and odd elements of x and w; each pair sum wraps as
    // signed 32-bit and is shifted by 8 before it joins the total.
    const struct {
        int n;
        int16_t xEven, xOdd, wEven, wOdd;
        int32_t expected;
    } cases[] = {
        {8, -32768, -32768, -32768, -32768, -33554432},  // 2^31 wraps to -2^31
        {8, 32767, 32767, 32767, 32767, 33552384},
        {8, -32768, -32768, 32767, 32767, -33553408},
        {16, 1, 0, 255, 0, 0},                        // 255 >> 8 per pair, not 2040 >> 8 at the end
        {8, -1, -1, 1, 1, -4},                        // -2 >> 8 is -1
        {1024, 32767, 32767, 32767, 32767, -262144},  // the total wraps too
        {20, 3, 3, 100, 100, 24},                     // 20 is read as 24
        {1, 3, 3, 100, 100, 8},
        {40, -32768, -32768, -32768, -32768, -167772160},
        {44, -32768, -32768, -32768, -32768, -201326592},
    };
    for (const Form& f : forms) {
        if (!f.dot || !kernelFormSupported(f.form)) continue;
        for (const auto& c : cases) {
            Buffers b(c.n);
            for (int i = 0; i < b.padded; ++i) {
                b.x[i] = i & 1 ? c.xOdd : c.xEven;
                b.w[i] = i & 1 ? c.wOdd : c.wEven;
            }
            EXPECT_EQ(f.dot(b.x.data(), b.w.data(), c.n), c.expected) << f.name << " n = " << c.n;
        }
    }
}

TEST(MixerKernels, WeightUpdateSaturation) {
    const struct {
        int16_t x, w;
        int err;
        int16_t expected;
    } cases[] = {
        {-32768, 0, 28672, -7168},  // -32768 doubles to -32768, not -65536
        {32767, 32767, 28672, 32767},
        {32767, -32768, -28665, -32768},
        {-32768, -32768, 28672, -32768},
        {0, 1234, 28672, 1234},     // a zero input leaves its weight alone
        {1000, 0, 65536 + 100, 2},  // only the low 16 bits of err count
        {3, 0, -32768, -1},
        {3, 0, 32768, -1},
        {100, 5, 1, 5},
        {-1000, 10, -28665, 447},
        {256, 128, -14441, 72},
    };
    const int counts[] = {1, 8, 20, 40, 44};
    for (const Form& f : forms) {
        if (!f.dot || !kernelFormSupported(f.form)) continue;
        for (const auto& c : cases) {
            for (int n : counts) {
                Buffers b(n);
                for (int i = 0; i < b.padded; ++i) {
                    b.x[i] = c.x;
                    b.w[i] = c.w;
                }
                f.adjust(b.x.data(), b.w.data(), n, c.err);
                for (int i = 0; i < b.padded + tail; ++i) {
                    int16_t expected = i < b.padded ? c.expected : sentinel;
                    ASSERT_EQ(b.w[i], expected)
                        << f.name << " x = " << c.x << " w = " << c.w << " err = " << c.err
                        << " n = " << n << " i = " << i;
                }
            }
        }
    }
}

int16_t randomValue(std::mt19937& rng) {
    static const int16_t extremes[] = {-32768, 32767, 0, 1, -1, -32767};
    if (rng() % 4 == 0) return extremes[rng() % 6];
    return int16_t(rng());
}

TEST(MixerKernels, VectorFormsMatchScalarOnRandomData) {
    std::mt19937 rng(20261222);
    for (int trial = 0; trial < 3000; ++trial) {
        int n = 1 + int(rng() % 600);
        int err = trial & 1 ? int(rng()) : int(rng() % 57338) - 28665;
        Buffers reference(n);
        for (int i = 0; i < reference.padded; ++i) {
            reference.x[i] = randomValue(rng);
            reference.w[i] = randomValue(rng);
        }
        int32_t expectedDot = dotProduct16Scalar(reference.x.data(), reference.w.data(), n);
        Buffers adjusted(n);
        for (int i = 0; i < reference.padded + tail; ++i) {
            adjusted.x[i] = reference.x[i];
            adjusted.w[i] = reference.w[i];
        }
        adjustWeights16Scalar(adjusted.x.data(), adjusted.w.data(), n, err);

        for (const Form& f : forms) {
            if (!f.dot || !kernelFormSupported(f.form)) continue;
            ASSERT_EQ(f.dot(reference.x.data(), reference.w.data(), n), expectedDot)
                << f.name << " trial " << trial << " n = " << n;
            Buffers b(n);
            for (int i = 0; i < reference.padded + tail; ++i) {
                b.x[i] = reference.x[i];
                b.w[i] = reference.w[i];
            }
            f.adjust(b.x.data(), b.w.data(), n, err);
            for (int i = 0; i < b.padded + tail; ++i) {
                ASSERT_EQ(b.w[i], adjusted.w[i]) << f.name << " trial " << trial << " i = " << i;
            }
        }
    }
}

// k weight sets, each with its own sentinel tail, placed in shuffled order
// among k + 1 slots of the block so no form can rely on the sets lying in
// sequence.
struct WeightSets {
    WeightSets(int n, int k, std::mt19937& rng)
        : stride(paddedKernelCount(n) + tail), block(stride * (k + 1)), sets(k) {
        for (int i = 0; i < block.size(); ++i) block[i] = sentinel;
        std::vector<int> slots(k + 1);
        for (int j = 0; j <= k; ++j) slots[j] = j;
        std::shuffle(slots.begin(), slots.end(), rng);
        for (int j = 0; j < k; ++j) sets[j] = block.data() + slots[j] * stride;
        for (int j = 0; j < k; ++j) {
            for (int i = 0; i < paddedKernelCount(n); ++i) sets[j][i] = randomValue(rng);
        }
    }
    // The same values at the same places.
    WeightSets(const WeightSets& other)
        : stride(other.stride), block(other.block.size()), sets(other.sets.size()) {
        for (int i = 0; i < block.size(); ++i) block[i] = other.block[i];
        for (size_t j = 0; j < sets.size(); ++j)
            sets[j] = block.data() + (other.sets[j] - other.block.data());
    }
    int stride;
    AlignedArray<int16_t, 16> block;
    std::vector<int16_t*> sets;
};

// The multi-set kernels of every form against the single-set scalar kernel
// applied set by set: counts of sets within one pass and beyond it, counts
// of inputs around the 8- and 16-lane steps, extreme values, saturating
// errors; nothing past the padded count or past k results is touched.
TEST(MixerKernels, MultiSetFormsMatchSetBySetScalar) {
    std::mt19937 rng(7);
    const int counts[] = {1, 7, 8, 9, 15, 16, 17, 24, 40, 56, 392, 400, 512};
    const int setCounts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 13, 15};
    const int extremeErrors[] = {-32768, 32767, 28672, -28665, 65535, -65536, 0x7fffffff, 1};
    constexpr int32_t unwritten = -123456789;
    for (int trial = 0; trial < 4; ++trial) {
        for (int n : counts) {
            for (int k : setCounts) {
                Buffers in(n);
                for (int i = 0; i < in.padded; ++i) in.x[i] = randomValue(rng);
                WeightSets reference(n, k, rng);
                std::vector<int32_t> errs(k);
                for (int j = 0; j < k; ++j)
                    errs[j] = rng() % 3 == 0 ? extremeErrors[rng() % 8] : int32_t(rng());
                std::vector<int32_t> expectedDots(k);
                for (int j = 0; j < k; ++j)
                    expectedDots[j] = dotProduct16Scalar(in.x.data(), reference.sets[j], n);
                WeightSets adjusted(reference);
                for (int j = 0; j < k; ++j)
                    adjustWeights16Scalar(in.x.data(), adjusted.sets[j], n, errs[j]);

                for (const Form& f : forms) {
                    if (!kernelFormSupported(f.form)) continue;
                    std::vector<int32_t> dots(k + 2, unwritten);
                    f.dotSets(in.x.data(), reference.sets.data(), k, n, dots.data());
                    for (int j = 0; j < k; ++j) {
                        ASSERT_EQ(dots[j], expectedDots[j])
                            << f.name << " n = " << n << " k = " << k << " set " << j;
                    }
                    ASSERT_EQ(dots[k], unwritten) << f.name << " n = " << n << " k = " << k;
                    ASSERT_EQ(dots[k + 1], unwritten) << f.name << " n = " << n << " k = " << k;

                    WeightSets w(reference);
                    f.adjustSets(in.x.data(), w.sets.data(), k, n, errs.data());
                    for (int i = 0; i < w.block.size(); ++i) {
                        ASSERT_EQ(w.block[i], adjusted.block[i])
                            << f.name << " n = " << n << " k = " << k << " element " << i;
                    }
                    for (int i = in.padded; i < in.padded + tail; ++i)
                        ASSERT_EQ(in.x[i], sentinel) << f.name << " input tail " << i;
                }
            }
        }
    }
}

TEST(MixerKernels, DispatchPicksTheWidestSupportedForm) {
#ifdef ZELKO_SCALAR_KERNELS
    EXPECT_EQ(activeKernelForm(), KernelForm::Scalar);
#else
    KernelForm widest = kernelFormSupported(KernelForm::Avx512) ? KernelForm::Avx512
                        : kernelFormSupported(KernelForm::Avx2) ? KernelForm::Avx2
                        : kernelFormSupported(KernelForm::Sse2) ? KernelForm::Sse2
                                                                : KernelForm::Scalar;
    EXPECT_EQ(activeKernelForm(), widest);
#endif
    EXPECT_TRUE(kernelFormSupported(KernelForm::Scalar));
#ifdef ZELKO_X86_KERNELS
    EXPECT_TRUE(kernelFormSupported(KernelForm::Sse2));  // baseline x86-64
#else
    EXPECT_FALSE(kernelFormSupported(KernelForm::Sse2));
    EXPECT_FALSE(kernelFormSupported(KernelForm::Avx2));
    EXPECT_FALSE(kernelFormSupported(KernelForm::Avx512));
#endif
}

}  // namespace
}  // namespace zelko
