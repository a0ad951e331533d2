// One group of eight 16-bit lanes of each mixer kernel, for one weight set or
// several, shared by the SSE2 loops and the AVX2 tails; and the split of many
// weight sets into passes of a fixed count.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <utility>

namespace zelko {

// Per-pair multiply-add of the inputs xv with eight weights (a pair sum wraps
// like the instruction), then the per-pair arithmetic shift by 8.
inline __m128i shiftedPairSums8(__m128i xv, const int16_t* w) {
    __m128i wv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
    return _mm_srai_epi32(_mm_madd_epi16(xv, wv), 8);
}

inline __m128i dotProductGroup8(const int16_t* x, const int16_t* w) {
    return shiftedPairSums8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)), w);
}

inline int32_t horizontalSum32(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(v);
}

// Updates eight weights from the saturated doubled inputs twiceX; e holds the
// error in every lane.
inline void adjustGroup8(__m128i twiceX, int16_t* w, __m128i e) {
    __m128i wv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
    __m128i p = _mm_mulhi_epi16(twiceX, e);
    p = _mm_srai_epi16(_mm_adds_epi16(p, _mm_set1_epi16(1)), 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_adds_epi16(wv, p));
}

inline void adjustWeightsGroup8(const int16_t* x, int16_t* w, __m128i e) {
    __m128i xv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
    adjustGroup8(_mm_adds_epi16(xv, xv), w, e);
}

// Copies K set pointers to the caller's locals, which the vector stores
// cannot alias, so they stay in registers across the kernel's loop.
template <int K, class Set>
inline void copySetPointers(Set* const* sets, Set** w) {
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j) w[j] = sets[j];
}

// Group i..i+7 of K weight sets against one load of the inputs: adds each
// set's shifted pair sums to sums[j], or updates each set with error e[j].
template <int K>
inline void dotProductSetsGroup8(const int16_t* x, const int16_t* const* w, int i, __m128i* sums) {
    __m128i xv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j) sums[j] = _mm_add_epi32(sums[j], shiftedPairSums8(xv, w[j] + i));
}

template <int K>
inline void adjustWeightsSetsGroup8(const int16_t* x, int16_t* const* w, int i, const __m128i* e) {
    __m128i xv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
    __m128i twiceX = _mm_adds_epi16(xv, xv);
#pragma GCC unroll 8
    for (int j = 0; j < K; ++j) adjustGroup8(twiceX, w[j] + i, e[j]);
}

// The most weight sets one pass of a multi-set kernel handles: their
// accumulators or errors, the inputs and temporaries fit the 16 vector
// registers, and the ensemble selects exactly this many.
constexpr int maxSetsPerPass = 7;

// Pass::run<K> for K = 1..maxSetsPerPass, indexed by K - 1.
template <class Pass, class Set, class PerSet, int... K>
struct PassTable {
    using Fn = void (*)(const int16_t*, Set* const*, int, PerSet*);
    static constexpr Fn byCount[] = {Pass::template run<K + 1>...};
};

template <class Pass, class Set, class PerSet, int... K>
constexpr auto passTable(std::integer_sequence<int, K...>) {
    return PassTable<Pass, Set, PerSet, K...>::byCount;
}

// The one pass for 0 <= k <= maxSetsPerPass sets: a jump through the table.
template <class Pass, class Set, class PerSet>
inline void runLastPass(const int16_t* x, Set* const* sets, int k, int n, PerSet* perSet) {
    constexpr auto passes =
        passTable<Pass, Set, PerSet>(std::make_integer_sequence<int, maxSetsPerPass>());
    if (k > 0) passes[k - 1](x, sets, n, perSet);
}

// Kept out of line so the usual single pass costs no saved registers.
template <class Pass, class Set, class PerSet>
[[gnu::noinline]] void runFullPassesFirst(const int16_t* x, Set* const* sets, int k, int n,
                                          PerSet* perSet) {
    for (; k > maxSetsPerPass;
         k -= maxSetsPerPass, sets += maxSetsPerPass, perSet += maxSetsPerPass)
        Pass::template run<maxSetsPerPass>(x, sets, n, perSet);
    runLastPass<Pass>(x, sets, k, n, perSet);
}

// Runs Pass::run<K>(x, sets, n, perSet) over k sets, K at most
// maxSetsPerPass, so every pass has a count fixed at compile time and its
// per-set loop unrolls into registers.
template <class Pass, class Set, class PerSet>
void runInPasses(const int16_t* x, Set* const* sets, int k, int n, PerSet* perSet) {
    if (k > maxSetsPerPass) return runFullPassesFirst<Pass>(x, sets, k, n, perSet);
    runLastPass<Pass>(x, sets, k, n, perSet);
}

}  // namespace zelko
