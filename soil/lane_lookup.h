#pragma once
// The table look-up of eight water contents at once, one to a lane, for
// columns of one soil type side by side: the same layer's table in every
// lane, held in registers. Each lane gives the bits of the layer table's
// own look-up: the same interval, guessed from the last look-up or found
// from the content's bucket, and the same interpolation.
//
// Only for functions built for the vector unit (FQ_LANES) on a machine
// that has it.
#include <immintrin.h>

#include "soil/layer_tables.h"

#define FQ_LANES __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw")))

namespace fq {

// Entries i and i + 1 of each lane, 0 <= i < 31, from the even and the odd
// entries: one permutation each instead of two for every entry.
struct lane_pair {
    __m512i even, odd;  // where in the even and the odd entries
    __mmask8 i_odd;
    FQ_LANES explicit lane_pair(__m512i i)
        : even(_mm512_maskz_srli_epi64(0xFF, _mm512_add_epi64(i, _mm512_set1_epi64(1)), 1)),
          odd(_mm512_maskz_srli_epi64(0xFF, i, 1)),
          i_odd(_mm512_test_epi64_mask(i, _mm512_set1_epi64(1))) {}
    FQ_LANES void Take(const double* even_entries, const double* odd_entries, __m512d& at_i, __m512d& at_next) const {
        const __m512d e = _mm512_permutex2var_pd(_mm512_load_pd(even_entries), even, _mm512_load_pd(even_entries + 8));
        const __m512d o = _mm512_permutex2var_pd(_mm512_load_pd(odd_entries), odd, _mm512_load_pd(odd_entries + 8));
        at_i = _mm512_mask_blend_pd(i_odd, e, o);
        at_next = _mm512_mask_blend_pd(i_odd, o, e);
    }
};

// The lanes whose x lies inside the table: at or below point 1's content
// and above point 30's.
FQ_LANES inline __mmask8 LaneInside(const layer_tables::lane_points& p, __m512d x) {
    return _mm512_cmp_pd_mask(x, _mm512_set1_pd(p.theta_first), _CMP_LE_OQ) &
           static_cast<__mmask8>(~_mm512_cmp_pd_mask(x, _mm512_set1_pd(p.theta_last), _CMP_LE_OQ));
}

// For the lanes wanted, whose x lies inside the table: the last point whose
// content is not below x, in i, and that point's and the next's contents.
// From the point of x's bucket on, point by point: a bucket holds few
// points.
FQ_LANES inline void LaneBucketPoint(const layer_tables::lane_points& p, __m512d x, __mmask8 wanted, __m512i& i,
                                     __m512d& th_i, __m512d& th_next) {
    const __m512d u = _mm512_mul_pd(_mm512_sub_pd(x, _mm512_set1_pd(p.bucket_low)), _mm512_set1_pd(p.bucket_scale));
    // The masked forms with all lanes: the plain ones leave the compiler
    // seeing an undefined source.
    const __m512i b = _mm512_maskz_min_epi64(
        0xFF, _mm512_maskz_max_epi64(0xFF, _mm512_cvttpd_epi64(u), _mm512_setzero_si512()),
        _mm512_set1_epi64(layer_tables::kLaneBuckets - 1));
    // Each lane's word of eight buckets, from the pair of registers that
    // holds it, and its bucket's byte.
    const __m512i q = _mm512_maskz_srli_epi64(0xFF, b, 3);
    const __m512i eight = _mm512_mask_blend_epi64(
        _mm512_test_epi64_mask(q, _mm512_set1_epi64(16)),
        _mm512_permutex2var_epi64(_mm512_load_si512(p.bucket_start), q, _mm512_load_si512(p.bucket_start + 8)),
        _mm512_permutex2var_epi64(_mm512_load_si512(p.bucket_start + 16), q, _mm512_load_si512(p.bucket_start + 24)));
    const __m512i shift = _mm512_maskz_slli_epi64(0xFF, _mm512_and_si512(b, _mm512_set1_epi64(7)), 3);
    const __m512i start = _mm512_and_si512(_mm512_maskz_srlv_epi64(0xFF, eight, shift), _mm512_set1_epi64(0xFF));
    i = _mm512_mask_mov_epi64(i, wanted, start);
    for (;;) {
        lane_pair(i).Take(p.theta_even, p.theta_odd, th_i, th_next);
        const __mmask8 on = _mm512_mask_cmp_pd_mask(wanted, th_next, x, _CMP_GE_OQ);
        if (on == 0) return;
        i = _mm512_mask_add_epi64(i, on, i, _mm512_set1_epi64(1));
    }
}

// The value at x between point i, of content th_i, and the next, of
// th_next, inside the table; the ends' values outside.
FQ_LANES inline __m512d LaneInterpolate(const layer_tables::lane_points& p, __m512d x, double above, __m512i i,
                                        __m512d th_i, __m512d th_next) {
    const __mmask8 at_or_below_last = _mm512_cmp_pd_mask(x, _mm512_set1_pd(p.theta_last), _CMP_LE_OQ);
    const __m512d ends = _mm512_mask_blend_pd(at_or_below_last, _mm512_set1_pd(above), _mm512_set1_pd(p.value_last));
    __m512d v_i, v_next;
    lane_pair(i).Take(p.value_even, p.value_odd, v_i, v_next);
    const __m512d w = _mm512_div_pd(_mm512_sub_pd(x, th_next), _mm512_sub_pd(th_i, th_next));
    const __m512d r =
        _mm512_add_pd(_mm512_mul_pd(w, v_i), _mm512_mul_pd(_mm512_sub_pd(_mm512_set1_pd(1.0), w), v_next));
    return _mm512_mask_blend_pd(LaneInside(p, x), ends, r);
}

// above: the value above point 1 (and of a NaN). i: each lane's guess of
// the last point whose content is not below x, 0..30, and on return that
// point for the contents inside the table. A layer's contents change
// little from one look-up to the next: the last look-up's point saves the
// search. Lanes outside wanted give no value.
FQ_LANES inline __m512d LaneLookup(const layer_tables::lane_points& p, __m512d x, double above, __m512i& i,
                                   __mmask8 wanted = 0xFF) {
    const __mmask8 inside = LaneInside(p, x);
    __m512d th_i, th_next;
    lane_pair(i).Take(p.theta_even, p.theta_odd, th_i, th_next);
    __mmask8 below_i = _mm512_cmp_pd_mask(th_i, x, _CMP_LT_OQ);
    __mmask8 at_or_above_next = _mm512_cmp_pd_mask(th_next, x, _CMP_GE_OQ);
    unsigned missed = wanted & inside & (below_i | at_or_above_next);
    if (missed != 0) {
        // Most contents that left their interval went to the next one.
        i = _mm512_mask_sub_epi64(i, below_i, i, _mm512_set1_epi64(1));
        i = _mm512_mask_add_epi64(i, at_or_above_next, i, _mm512_set1_epi64(1));
        i = _mm512_maskz_min_epi64(0xFF, _mm512_maskz_max_epi64(0xFF, i, _mm512_setzero_si512()), _mm512_set1_epi64(30));
        lane_pair(i).Take(p.theta_even, p.theta_odd, th_i, th_next);
        below_i = _mm512_cmp_pd_mask(th_i, x, _CMP_LT_OQ);
        at_or_above_next = _mm512_cmp_pd_mask(th_next, x, _CMP_GE_OQ);
        missed = wanted & inside & (below_i | at_or_above_next);
    }
    if (missed != 0) LaneBucketPoint(p, x, static_cast<__mmask8>(missed), i, th_i, th_next);
    return LaneInterpolate(p, x, above, i, th_i, th_next);
}

// Whether this machine has the vector unit the lanes are built for and runs
// its instructions; once, and false with FQ_SOIL_LANES=0, which steps
// every column alone, to compare or to rule the lanes out (the results are
// the same). The first call catches the signal of an instruction that does
// not run: it is made before threads start.
bool LanesSupported();

// The look-ups of eight contents, for the tests: out[l] of x[l], with
// guess[l] the guess of lane l, 0..30, and on return its point.
void LaneLookups(const layer_tables::lane_points& p, const double* x, double above, long long* guess, double* out);

}  // namespace fq
