/*
 * Turns the terms of each active lane's water balance into the iteration's new contents, in two
 * steps that must run in this order. Balance corrects the fluxes and exchanges of layers whose
 * content would leave its allowed range, and leaves its last contents in theta_work. For each
 * lane, s_.balanced then tells down to which layer those contents still match the terms. Update
 * takes these as they are, works out the rest with the same formula, and sets theta, theta_mid and
 * the lane's error.
 */
#include "soil/column_lanes.h"

#include <algorithm>
#include <cmath>

#include "soil/lane_vectors.h"
#include "soil/layer_balance.h"
#include "soil/richards_solver.h"

// The column's balancing and new contents (richards_solver.cpp), lane by
// lane as the header of column_lanes.cpp says.

namespace fq {

using namespace lanes;

namespace {

// The content of layer k of dz that its terms give, as the balancing and
// the update both take it: (qb - qt - IF - EX + RI) dt / dz + θ_start.
template <class Levels>
FQ_LANES __m512d Content(const Levels& a, int k, double dz, __m512d dt) {
    // A positive flux runs upward, so q[k] fills the layer from below and q[k - 1] empties it at
    // the top. With a net of 0.01, dt 0.5 and dz 0.1 the content rises by 0.05. Another order of
    // these operations could round differently from the column's own.
    const __m512d net = _mm512_add_pd(
        _mm512_sub_pd(_mm512_sub_pd(_mm512_sub_pd(At(a.q, k), At(a.q, k - 1)), At(a.interflow, k)),
                      At(a.exfiltration, k)),
        At(a.river_inflow, k));
    return _mm512_add_pd(_mm512_div_pd(_mm512_mul_pd(net, dt), Set(dz)), At(a.theta_start, k));
}

}  // namespace

// Each pass takes the contents afresh from the terms, from the deepest layer up. Only lanes
// corrected in a pass go round again, for at most kBalancingPasses passes.
FQ_LANES void column_lanes::Balance(unsigned active) {
    const soil_type_constants& s = *soil_;
    const column_settings& set = *set_;
    const bool river = set.groundwater_model && set.surface_water_interaction >= 2;
    const bool exfiltration = set.groundwater_model && set.surface_water_interaction >= 1;
    Ranges(active, 3, 2, n_);
    __m256i balanced = Set(0);
    const __m256i last = LoadInts(s_.last);
    const __m512d dt = _mm512_load_pd(s_.dt);
    unsigned going = active;
    for (int pass = 0; pass < kBalancingPasses && going != 0; ++pass) {
        unsigned adjusted = 0;
        unsigned kept = going;  // no term changed after its layer's content
        const int top = MaxOf(static_cast<__mmask8>(going), last);
        for (int k = top; k >= 1; --k) {
            const __mmask8 m = _mm256_mask_cmple_epi32_mask(static_cast<__mmask8>(going), Set(k), last);
            const __m512d theta = Content(a_, k, s.dz[k], dt);
            Put(a_.theta_work[k].v, m, theta);
            const double sat = s.theta_sat_stored[k], res = s.theta_res[k];
            const __mmask8 over = Cmp<_CMP_GT_OQ>(m, theta, Set(sat));
            const __mmask8 under = Cmp<_CMP_LT_OQ>(m & static_cast<__mmask8>(~over), theta, Set(res));
            if ((over | under) != 0) {
                alignas(64) double th[kLanes];
                _mm512_store_pd(th, theta);
                ForLanes(over | under, [&](int l) {
                    layer_terms t{a_.q[k - 1].v[l], a_.q[k].v[l], a_.interflow[k].v[l], a_.river_inflow[k].v[l],
                                  a_.exfiltration[k].v[l]};
                    if (over >> l & 1u) {
                        // The surplus is handed over as a rate: 0.02 above saturation with dz 0.1
                        // and dt 0.01 is 0.2.
                        Excess(t, (th[l] - sat) * s.dz[k] / s_.dt[l], river, s_.river_rate[l]);
                    } else {
                        // A layer that began the step below its residual content is measured
                        // against that start, not against the residual content.
                        const double floor = std::min(a_.theta_start[k].v[l], res);
                        Deficit(t, (floor - th[l]) * s.dz[k] / s_.dt[l], exfiltration, s_.exfiltration_rate[l]);
                    }
                });
                adjusted |= over | under;
            }
            const __mmask8 negative = Cmp<_CMP_LT_OQ>(m, At(a_.interflow, k), Set(0.0));
            if (negative != 0) {
                Put(a_.interflow[k].v, negative, Set(0.0));
                // theta_work was formed with the negative interflow and no longer matches, so
                // Update must work the lane out again.
                kept &= ~static_cast<unsigned>(negative);
            }
            // The column is closed at its bottom.
            if (k == n_) {
                const __m512d bottom = At(a_.q, k);
                // Only +0.0 leaves the content just taken valid to the bit; a negative zero counts
                // as a change.
                const __mmask8 plus_zero =
                    Cmp<_CMP_EQ_OQ>(bottom, Set(0.0)) &
                    static_cast<__mmask8>(~_mm512_test_epi64_mask(_mm512_castpd_si512(bottom),
                                                                  _mm512_set1_epi64(INT64_MIN)));
                kept &= ~static_cast<unsigned>(m & static_cast<__mmask8>(~plus_zero));
                Put(a_.q[k].v, m, Set(0.0));
            }
        }
        // A lane that still needed correction in the last pass keeps 0 here, which makes Update
        // recompute all its layers.
        balanced = _mm256_mask_mov_epi32(balanced, static_cast<__mmask8>(going & ~adjusted & kept), last);
        going &= adjusted;
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(s_.balanced), balanced);
}

FQ_LANES void column_lanes::Update(unsigned active) {
    const soil_type_constants& s = *soil_;
    Ranges(active, 3, 2, n_);
    // A flux the balancing moved across the range's bottom reaches the
    // layer below it.
    unsigned below = 0;
    ForLanes(active, [&](int l) {
        const int last = s_.last[l];
        if (last < n_ && a_.q[last].v[l] != 0.0) below |= 1u << l;
    });
    const __mmask8 lanes = static_cast<__mmask8>(active);
    // Only this local range grows by the extra layer; s_.last stays as Ranges set it.
    const __m256i last =
        _mm256_mask_add_epi32(LoadInts(s_.last), static_cast<__mmask8>(below), LoadInts(s_.last), Set(1));
    const __m256i balanced = LoadInts(s_.balanced);
    const int top = MaxOf(lanes, last);
    const __m256i iteration = _mm256_add_epi32(LoadInts(s_.iteration), Set(1));
    // Up to the third iteration theta_mid is the mean of the old and new contents. Later it is a
    // running mean: in the fifth, w is 2 and the result is (next + 2 * theta_mid) / 3.
    const __mmask8 early = _mm256_cmple_epi32_mask(iteration, Set(3));
    const __m512d w = _mm512_maskz_cvtepi32_pd(0xFF, _mm256_sub_epi32(iteration, Set(3)));
    const __m512d w_plus_1 = _mm512_add_pd(w, Set(1.0));
    const __m512d dt = _mm512_load_pd(s_.dt);
    __m512d error = Set(0.0);
    for (int k = 1; k <= top; ++k) {
        const __m256i kk = Set(k);
        const __mmask8 m = _mm256_mask_cmple_epi32_mask(lanes, kk, last);
        // A layer the balancing settled in every lane keeps its content
        // without the division.
        const __mmask8 settled = _mm256_cmple_epi32_mask(kk, balanced);
        // If a lane settled down to layer 7 and water reached layer 8, layers 1 to 7 come from
        // theta_work and layer 8 from its terms.
        const __m512d next = (m & static_cast<__mmask8>(~settled)) == 0
                                 ? At(a_.theta_work, k)
                                 : Pick(settled, At(a_.theta_work, k), Content(a_, k, s.dz[k], dt));
        const __m512d theta = At(a_.theta, k);
        const __m512d change = _mm512_abs_pd(_mm512_sub_pd(theta, next));
        // The error is the largest change of content in the lane's range, measured against theta
        // before it is overwritten below.
        error = Pick(Cmp<_CMP_LT_OQ>(m, error, change), change, error);
        const __m512d mid_early = _mm512_mul_pd(_mm512_add_pd(next, theta), Set(0.5));
        const __m512d mid =
            (m & static_cast<__mmask8>(~early)) == 0
                ? mid_early
                : Pick(early, mid_early,
                       _mm512_div_pd(_mm512_add_pd(next, _mm512_mul_pd(w, At(a_.theta_mid, k))), w_plus_1));
        Put(a_.theta_mid[k].v, m, mid);
        Put(a_.theta[k].v, m, next);
    }
    Put(s_.error, lanes, error);
}

}  // namespace fq
