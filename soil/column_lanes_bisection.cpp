#include "soil/column_lanes.h"

#include <cmath>

#include "soil/interface_bisection.h"
#include "soil/lane_lookup.h"
#include "soil/lane_vectors.h"

// The bisection of interface k (interface_bisection.cpp) in the lanes
// whose heads cross: each lane halves its own factor, turns at its own
// rounds and stops by its own rule, and a lane that has stopped is masked,
// so that every lane takes exactly its column's rounds and bits. The
// suctions come from the lanes' look-up, which gives the table's own bits;
// the column's saving of a look-up whose content repeats is left out, as it
// changes no value.

namespace fq {

using namespace lanes;

namespace {

// How far the heads are reversed beyond the crossing allowed [m], per lane:
// H2 - (H1 + kHeadCrossing) where the iteration's heads fall, else
// (H1 - kHeadCrossing) - H2.
FQ_LANES inline __m512d Reversal(__mmask8 falling, __m512d H1, __m512d H2) {
    return Pick(falling, _mm512_sub_pd(H2, _mm512_add_pd(H1, Set(kHeadCrossing))),
                _mm512_sub_pd(_mm512_sub_pd(H1, Set(kHeadCrossing)), H2));
}

}  // namespace

FQ_LANES void column_lanes::Bisect(int k, unsigned reversed_lanes, double* q_out, const double* psi_a_in,
                                   const double* psi_b_in) {
    const soil_type_constants& s = *soil_;
    const layer_tables& tables = s.tables;
    const layer_tables::lane_points &R1 = tables.RetentionPoints(k), &R2 = tables.RetentionPoints(k + 1);
    const __mmask8 reversed = static_cast<__mmask8>(reversed_lanes);
    const __m512d dt = _mm512_load_pd(s_.dt), dz = Set(s.dz[k]);
    const __m512d q_above = At(a_.q, k - 1), start = At(a_.theta_start, k);
    const __m512d q_below = At(a_.q, k + 1), if_below = At(a_.interflow, k + 1), dz_below = At(a_.span, k + 1),
                  start_below = At(a_.theta_start, k + 1);
    const __m512d centre = At(a_.centre, k), centre_below = At(a_.centre, k + 1);
    const __m512d q0 = _mm512_load_pd(q_out), if0 = At(a_.interflow, k);
    const __mmask8 falling = Cmp<_CMP_GT_OQ>(At(a_.h, k), At(a_.h, k + 1));
    __m512i point_a = Guess(a_.retention_point, k), point_b = Guess(a_.retention_point, k + 1);
    // The heads a factor's flux and interflow give, as interface_terms
    // forms the contents.
    const auto upper = [&](__m512d q, __m512d interflow) FQ_LANES {
        return _mm512_add_pd(
            _mm512_div_pd(_mm512_mul_pd(_mm512_sub_pd(_mm512_sub_pd(q, interflow), q_above), dt), dz), start);
    };
    const auto lower = [&](__m512d q) FQ_LANES {
        return _mm512_add_pd(
            _mm512_div_pd(_mm512_mul_pd(_mm512_sub_pd(_mm512_sub_pd(q_below, if_below), q), dt), dz_below),
            start_below);
    };
    __m512d H1 = _mm512_sub_pd(centre, _mm512_load_pd(psi_a_in));
    __m512d H2 = _mm512_sub_pd(centre_below, _mm512_load_pd(psi_b_in));

    // Reversed at every factor (see ReversedForEveryFactor): both fluxes of
    // one sign and reversed beyond the margin at 1 and at 0. The lanes' tables
    // always fall (Usable).
    const __m512d net = _mm512_sub_pd(q0, if0), zero = Set(0.0);
    __mmask8 every = reversed &
                     ((Cmp<_CMP_GE_OQ>(q0, zero) & Cmp<_CMP_GE_OQ>(net, zero)) |
                      (Cmp<_CMP_LE_OQ>(q0, zero) & Cmp<_CMP_LE_OQ>(net, zero))) &
                     Cmp<_CMP_GT_OQ>(Reversal(falling, H1, H2), Set(kReversalMargin));
    if (every != 0) {
        const __m512d z = _mm512_mul_pd(zero, q0);
        const __m512d a0 = upper(z, _mm512_mul_pd(zero, if0));
        const __m512d Z1 = _mm512_sub_pd(centre, LaneLookup(R1, a0, 0.0, point_a, every));
        const __m512d Z2 = _mm512_sub_pd(centre_below, LaneLookup(R2, lower(z), 0.0, point_b, every));
        every &= Cmp<_CMP_GT_OQ>(Reversal(falling, Z1, Z2), Set(kReversalMargin));
    }

    __m512d lambda = Set(1.0), step = Set(0.5), direction = Set(-1.0);
    // The contents whose heads H1 and H2 hold; none yet.
    __m512d a_last = Set(std::nan("")), b_last = a_last;
    __m256i rounds = Set(0);
    __mmask8 was_reversed = 0xFF;
    __mmask8 going = reversed & static_cast<__mmask8>(~every);
    for (int round = 0; round < kBisectionRounds && going != 0; ++round) {
        rounds = _mm256_mask_add_epi32(rounds, going, rounds, Set(1));
        lambda = _mm512_mask_add_pd(lambda, going, lambda, _mm512_mul_pd(step, direction));
        // Late rounds often leave a content as it was: its head stays.
        const __m512d q = _mm512_mul_pd(lambda, q0);
        const __m512d a = upper(q, _mm512_mul_pd(lambda, if0)), b = lower(q);
        if (const __mmask8 m = Cmp<_CMP_NEQ_UQ>(going, a, a_last); m != 0) {
            H1 = _mm512_mask_sub_pd(H1, m, centre, LaneLookup(R1, a, 0.0, point_a, m));
            a_last = _mm512_mask_mov_pd(a_last, m, a);
        }
        if (const __mmask8 m = Cmp<_CMP_NEQ_UQ>(going, b, b_last); m != 0) {
            H2 = _mm512_mask_sub_pd(H2, m, centre_below, LaneLookup(R2, b, 0.0, point_b, m));
            b_last = _mm512_mask_mov_pd(b_last, m, b);
        }
        const __m512d crossing = Set(kHeadCrossing);
        const __mmask8 now =
            going & ((falling & Cmp<_CMP_GT_OQ>(H2, _mm512_add_pd(H1, crossing))) |
                     (static_cast<__mmask8>(~falling) & Cmp<_CMP_LT_OQ>(H2, _mm512_sub_pd(H1, crossing))));
        const __mmask8 close =
            going & static_cast<__mmask8>(~now) & Cmp<_CMP_LE_OQ>(_mm512_abs_pd(_mm512_sub_pd(H2, H1)), crossing);
        going &= static_cast<__mmask8>(~close);
        // A turn where the heads' state changed.
        const __mmask8 turn = going & (now ^ was_reversed);
        direction = _mm512_mask_xor_pd(direction, turn, direction, Set(-0.0));
        step = _mm512_mask_mul_pd(step, going, step, Set(0.5));
        was_reversed = static_cast<__mmask8>((was_reversed & ~going) | (now & going));
    }
    // The factor of the lanes reversed everywhere halves in every round.
    lambda = _mm512_mask_mov_pd(lambda, every, Set(kSmallestBisectionFactor));
    rounds = _mm256_mask_mov_epi32(rounds, every, Set(kBisectionRounds));
    Put(a_.interflow[k].v, reversed, _mm512_mul_pd(lambda, if0));
    _mm512_mask_store_pd(q_out, reversed, _mm512_mul_pd(lambda, q0));
    alignas(32) std::int32_t r[kLanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(r), rounds);
    ForLanes(reversed, [&](int l) { columns_[l]->bisection_rounds += r[l]; });
}

}  // namespace fq
