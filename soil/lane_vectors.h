#pragma once
// The vector operations the column lanes are written in, for their own
// sources only: each is built for the vector unit (FQ_LANES).
#include <cstddef>
#include <cstdint>

#include "soil/lane_lookup.h"

namespace fq::lanes {

template <class Levels>
FQ_LANES inline __m512d At(const Levels& a, int k) {
    return _mm512_load_pd(a[static_cast<std::size_t>(k)].v);
}
template <class Guesses>
FQ_LANES inline __m512i Guess(const Guesses& a, int k) {
    return _mm512_load_si512(a[static_cast<std::size_t>(k)].v);
}
FQ_LANES inline __m512d Set(double v) { return _mm512_set1_pd(v); }
FQ_LANES inline __m256i Set(int v) { return _mm256_set1_epi32(v); }
FQ_LANES inline __m256i LoadInts(const std::int32_t* v) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(v));
}
template <int P>
FQ_LANES inline __mmask8 Cmp(__mmask8 m, __m512d a, __m512d b) {
    return _mm512_mask_cmp_pd_mask(m, a, b, P);
}
template <int P>
FQ_LANES inline __mmask8 Cmp(__m512d a, __m512d b) {
    return _mm512_cmp_pd_mask(a, b, P);
}
// a ? b : c per lane.
FQ_LANES inline __m512d Pick(__mmask8 a, __m512d b, __m512d c) { return _mm512_mask_blend_pd(a, c, b); }
// v into the lanes m of p, the others as they are. One store of the whole
// level: a load of it that follows takes the stored value at once, where
// it would wait for a store of some lanes to reach the cache.
FQ_LANES inline void Put(double* p, __mmask8 m, __m512d v) {
    _mm512_store_pd(p, _mm512_mask_blend_pd(m, _mm512_load_pd(p), v));
}

// The largest of the lanes m of v and 0.
FQ_LANES inline int MaxOf(__mmask8 m, __m256i v) {
    v = _mm256_maskz_mov_epi32(m, v);
    v = _mm256_max_epi32(v, _mm256_permute2x128_si256(v, v, 1));
    v = _mm256_max_epi32(v, _mm256_shuffle_epi32(v, 0x4E));
    v = _mm256_max_epi32(v, _mm256_shuffle_epi32(v, 0xB1));
    return _mm256_cvtsi256_si32(v);
}

// The lanes of a mask, lowest first.
template <class F>
inline void ForLanes(unsigned mask, F&& f) {
    while (mask != 0) {
        const int l = __builtin_ctz(mask);
        f(l);
        mask &= mask - 1;
    }
}

}  // namespace fq::lanes
