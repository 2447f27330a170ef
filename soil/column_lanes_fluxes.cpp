/*
 * Works out the water fluxes between the layers of each active lane and cuts back those a time
 * step could not carry. Darcy goes down the interfaces, forms each flux from the heads and the
 * conductivities on both sides, and has Interflow add the lateral outflow and drainage of the
 * layer. Adjust then goes down again and tests the contents these fluxes would give. It needs
 * Darcy finished for the whole range, because at interface k it also reads the flux and interflow
 * of layer k + 1. The results stay in a_.q, a_.interflow and a_.drain_share.
 */
#include "soil/column_lanes.h"

#include <algorithm>
#include <cmath>

#include "soil/interface_bisection.h"
#include "soil/lane_lookup.h"
#include "soil/lane_vectors.h"

// The column's fluxes (richards_solver.cpp), lane by lane as the header
// of column_lanes.cpp says.

namespace fq {

using namespace lanes;

// top is the deepest layer of any active lane's range; lanes with a shorter range drop out through
// the mask m and keep their values below it.
FQ_LANES void column_lanes::Darcy(unsigned active, int top) {
    const soil_type_constants& s = *soil_;
    const layer_tables& tables = s.tables;
    const column_settings& set = *set_;
    const __mmask8 lanes = static_cast<__mmask8>(active);
    const __m256i last = LoadInts(s_.last), clay = LoadInts(s_.clay), drained = LoadInts(s_.drained);
    const __m512d G = _mm512_load_pd(s_.G), G_less_1 = _mm512_load_pd(s_.G_less_1), maxratio = Set(s.maxratio);
    const __mmask8 has_clay = _mm256_cmpgt_epi32_mask(clay, Set(0));
    // The relative conductivity of a layer's mean content: layer k, then k + 1.
    const auto mean_kr = [&](int k, __mmask8 wanted) FQ_LANES {
        const __m512d mean =
            _mm512_mul_pd(_mm512_add_pd(At(a_.theta_start, k), At(a_.theta_mid, k)), Set(0.5));
        __m512i point = Guess(a_.conductivity_point, k);
        const __m512d kr = LaneLookup(tables.ConductivityPoints(k), mean, 1.0, point, wanted);
        // The point found is kept as the guess for the next look-up in this layer, here or in
        // Interflow.
        _mm512_store_si512(a_.conductivity_point[static_cast<std::size_t>(k)].v, point);
        return kr;
    };
    __m512d kr_k = top >= 1 ? mean_kr(1, lanes) : Set(0.0);
    for (int k = 1; k <= top; ++k) {
        const __m256i kk = Set(k);
        const __mmask8 m = _mm256_mask_cmple_epi32_mask(lanes, kk, last);
        // Layer k + 1 is looked up for every lane that has interface k, even where it lies below
        // the lane's range. The value serves as the upper one in the next round, so each layer is
        // looked up only once.
        const __m512d kr_below = mean_kr(k + 1, m);
        const double dz = s.dz[k], dz_below = s.dz[k + 1], ks = s.ks[k], ks_below = s.ks[k + 1];
        // The interface's conductivity.
        const __m512d kr1 = kr_k, kr2 = kr_below;
        // The limits divide only where a ratio is exceeded, at a front.
        const __mmask8 first_high = Cmp<_CMP_GT_OQ>(kr1, _mm512_mul_pd(kr2, maxratio));
        const __m512d kr2_limited = first_high != 0 ? Pick(first_high, _mm512_div_pd(kr1, maxratio), kr2) : kr2;
        const __mmask8 second_high =
            static_cast<__mmask8>(~first_high) & Cmp<_CMP_GT_OQ>(kr2, _mm512_mul_pd(kr1, maxratio));
        const __m512d kr1_limited = second_high != 0 ? Pick(second_high, _mm512_div_pd(kr2, maxratio), kr1) : kr1;
        // A side still at zero takes the other's value, so K becomes zero here only if both are
        // zero.
        const __m512d kr1_final = Pick(Cmp<_CMP_EQ_OQ>(kr1_limited, Set(0.0)), kr2_limited, kr1_limited);
        const __m512d kr2_final = Pick(Cmp<_CMP_EQ_OQ>(kr2_limited, Set(0.0)), kr1_final, kr2_limited);
        const __m512d k1 = _mm512_mul_pd(kr1_final, Set(ks)), k2 = _mm512_mul_pd(kr2_final, Set(ks_below));
        const __m512d larger = Pick(Cmp<_CMP_LT_OQ>(k1, k2), k2, k1);
        // The mean is weighted by thickness: conductivities 2 and 1 in layers of equal thickness
        // give 1.33. With both at zero this is 0 / 0, which the pick through both_zero replaces by
        // zero.
        const __m512d harmonic =
            _mm512_div_pd(_mm512_mul_pd(_mm512_mul_pd(k1, k2), Set(dz + dz_below)),
                          _mm512_add_pd(_mm512_mul_pd(k2, Set(dz)), _mm512_mul_pd(k1, Set(dz_below))));
        const __mmask8 both_zero = Cmp<_CMP_EQ_OQ>(k1, Set(0.0)) & Cmp<_CMP_EQ_OQ>(k2, Set(0.0));
        const __m512d kd = Set(static_cast<double>(k));
        __m512d K = Pick(both_zero, Set(0.0), harmonic);
        // The later pick wins. With G at 5, interfaces up to 3 take the larger conductivity, 4 and
        // 5 the harmonic mean, and those from 6 on the saturated conductivity of layer k.
        K = Pick(Cmp<_CMP_LT_OQ>(kd, G_less_1), larger, K);
        K = Pick(Cmp<_CMP_GT_OQ>(kd, G), Set(ks), K);
        // A clay layer 4 governs interfaces 3 and 4, and its conductivity replaces whatever was
        // picked above. The content is the clay layer's, but the table is that of layer k. A clay
        // index of 0 means no clay.
        const __mmask8 clay_here =
            m & has_clay & (_mm256_cmpeq_epi32_mask(clay, kk) | _mm256_cmpeq_epi32_mask(clay, Set(k + 1)));
        if (clay_here != 0) {
            alignas(64) double v[kLanes];
            _mm512_store_pd(v, K);
            ForLanes(clay_here, [&](int l) {
                const int cl = s_.clay[l];
                v[l] = set.k_sat_clay *
                       tables.Conductivity(k, (a_.theta_start[cl].v[l] + a_.theta_mid[cl].v[l]) / 2.0);
            });
            K = _mm512_load_pd(v);
        }
        const __m512d h = At(a_.h, k), h_below = At(a_.h, k + 1);
        // The distance between the layers' centres, negated so that a higher head below gives a
        // positive, upward flux. Thicknesses of 0.1 and 0.3 give -0.2.
        const double denominator = -(dz + dz_below) / 2.0;
        Put(a_.q[k].v, m, _mm512_div_pd(_mm512_mul_pd(K, _mm512_sub_pd(h, h_below)), Set(denominator)));

        // Interflow and drains of layer k above the groundwater layer.
        const __mmask8 drains = m & _mm256_cmpeq_epi32_mask(drained, kk);
        if (ks > ks_below || drains != 0) Interflow(k, m, drains);
        else {
            // Both are cleared so that no value of an earlier iteration stays in the terms.
            Put(a_.interflow[k].v, m, Set(0.0));
            Put(a_.drain_share[k].v, m, Set(0.0));
        }
        kr_k = kr_below;
    }
}

// When the conductivity does not drop below layer k, only the drained lanes can have a flow here.
// All lanes of the mask are written, with zero where the conditions fail.
FQ_LANES void column_lanes::Interflow(int k, unsigned lanes, unsigned drains) {
    const soil_type_constants& s = *soil_;
    const double dz = s.dz[k], ks = s.ks[k];
    const bool lateral = ks > s.ks[k + 1];
    const __mmask8 m = static_cast<__mmask8>(lanes), drained = static_cast<__mmask8>(drains);
    // The layers with neither, and those at or below the groundwater layer
    // or below field capacity, have none.
    const __mmask8 above_table = _mm256_mask_cmplt_epi32_mask(lateral ? m : drained, Set(k), LoadInts(s_.integer_G)) &
                                 Cmp<_CMP_NGE_UQ>(_mm512_sub_pd(At(a_.g, k), At(a_.h, k)), Set(kFieldCapacitySuction));
    const __m512d tm = At(a_.theta_mid, k);
    // The outflow may take only the water above field capacity within the step: 0.05 above it with
    // dz 0.1 and dt 0.01 allows 0.5. Below field capacity the cap is zero.
    const __m512d room =
        _mm512_div_pd(_mm512_mul_pd(_mm512_sub_pd(tm, Set(s.theta_fc[k])), Set(dz)), _mm512_load_pd(s_.dt));
    const __m512d cap = Pick(Cmp<_CMP_LT_OQ>(room, Set(0.0)), Set(0.0), room);
    // This look-up is at theta_mid, not at the mean content Darcy uses, so its point is not stored
    // back.
    __m512i point = Guess(a_.conductivity_point, k);
    const __m512d kr = LaneLookup(s.tables.ConductivityPoints(k), tm, 1.0, point, above_table);
    __m512d interflow = Set(0.0);
    if (lateral) {
        const __m512d tan_beta = _mm512_load_pd(s_.tan_beta);
        // The slope factor is held at 1 at most.
        const __m512d slope = Pick(Cmp<_CMP_LT_OQ>(Set(1.0), tan_beta), Set(1.0), tan_beta);
        interflow = _mm512_mul_pd(
            _mm512_mul_pd(_mm512_mul_pd(_mm512_mul_pd(kr, Set(ks)), Set(dz)), _mm512_load_pd(s_.channel_density)),
            slope);
    }
    __m512d drain = Set(0.0);
    if (drained != 0) {
        const __m512d spacing = _mm512_load_pd(s_.drain_spacing);
        const __m512d d = _mm512_div_pd(
            _mm512_mul_pd(_mm512_div_pd(_mm512_mul_pd(_mm512_mul_pd(_mm512_mul_pd(Set(2.0), kr), Set(ks)), Set(dz)),
                                        spacing),
                          Set(set_->cellsize)),
            spacing);
        drain = Pick(above_table & drained, Pick(Cmp<_CMP_LT_OQ>(cap, d), cap, d), Set(0.0));
    }
    const __m512d total = _mm512_add_pd(interflow, drain);
    Put(a_.interflow[k].v, m, Pick(above_table, Pick(Cmp<_CMP_LT_OQ>(cap, total), cap, total), Set(0.0)));
    // The drains keep their share of the interflow after every cut.
    const __mmask8 flowing = Cmp<_CMP_GT_OQ>(above_table, total, Set(0.0));
    // The share is taken of the total before the cap. An interflow of 0.3 and a drain of 0.1 under
    // a cap of 0.2 store 0.2 with a share of 0.25. Lanes without flow get zero instead of 0 / 0.
    Put(a_.drain_share[k].v, m, Pick(flowing, _mm512_div_pd(drain, total), Set(0.0)));
}

FQ_LANES void column_lanes::Adjust(unsigned active, int top) {
    const soil_type_constants& s = *soil_;
    const layer_tables& tables = s.tables;
    const __mmask8 lanes = static_cast<__mmask8>(active);
    const __m256i last = LoadInts(s_.last);
    const __m512d dt = _mm512_load_pd(s_.dt);
    for (int k = 1; k <= top; ++k) {
        const __mmask8 m = _mm256_mask_cmple_epi32_mask(lanes, Set(k), last);
        // The flux above is already the adjusted one, as the round before stored it; the order
        // from the top down matters for this.
        const __m512d IF = At(a_.interflow, k), above = At(a_.q, k - 1), start = At(a_.theta_start, k);
        const __m512d dz = Set(s.dz[k]);
        const auto upper = [&](__m512d qk) FQ_LANES {
            return _mm512_add_pd(_mm512_div_pd(_mm512_mul_pd(_mm512_sub_pd(_mm512_sub_pd(qk, IF), above), dt), dz),
                                 start);
        };
        __m512d qk = At(a_.q, k);
        __m512d a = upper(qk);
        const __m512d sat = Set(s.theta_sat_stored[k]);
        // Only an upward flux, which fills the layer from below, is cut here.
        const __mmask8 overfilled = Cmp<_CMP_GT_OQ>(m, a, sat) & Cmp<_CMP_GT_OQ>(qk, Set(0.0));
        if (overfilled != 0) {
            // r compares the free room, as a rate, with the flux. A room of 0.1 cuts a flux of 0.4
            // to 0.1, but a flux of 0.05 gives r = 2 and is dropped to zero.
            const __m512d r = _mm512_div_pd(
                _mm512_abs_pd(_mm512_div_pd(_mm512_mul_pd(_mm512_sub_pd(sat, start), dz), dt)), qk);
            qk = Pick(overfilled, Pick(Cmp<_CMP_GE_OQ>(r, Set(1.0)), Set(0.0), _mm512_mul_pd(r, qk)), qk);
            a = Pick(overfilled, upper(qk), a);
        }
        // Equal heads are never reversed, whatever the contents give.
        const __m512d hk = At(a_.h, k), hb = At(a_.h, k + 1);
        const __mmask8 differ = Cmp<_CMP_NEQ_UQ>(m, hk, hb);
        // The layer below is judged with the flux just capped and with its own lower flux still as
        // Darcy left it.
        const __m512d b = _mm512_add_pd(
            _mm512_div_pd(
                _mm512_mul_pd(_mm512_sub_pd(_mm512_sub_pd(At(a_.q, k + 1), At(a_.interflow, k + 1)), qk), dt),
                At(a_.span, k + 1)),
            At(a_.theta_start, k + 1));
        // Near the contents whose heads the iteration took.
        __m512i point_a = Guess(a_.retention_point, k), point_b = Guess(a_.retention_point, k + 1);
        const __m512d psi_a = LaneLookup(tables.RetentionPoints(k), a, 0.0, point_a, differ);
        const __m512d psi_b = LaneLookup(tables.RetentionPoints(k + 1), b, 0.0, point_b, differ);
        const __m512d H1 = _mm512_sub_pd(At(a_.centre, k), psi_a);
        const __m512d H2 = _mm512_sub_pd(At(a_.centre, k + 1), psi_b);
        // A lane is reversed when its heads fell from k to k + 1 but the new contents would make
        // the lower one higher by more than kHeadCrossing, or the other way round.
        const __mmask8 reversed =
            differ & ((Cmp<_CMP_GT_OQ>(hk, hb) & Cmp<_CMP_GT_OQ>(H2, _mm512_add_pd(H1, Set(kHeadCrossing)))) |
                      (Cmp<_CMP_LT_OQ>(hk, hb) & Cmp<_CMP_LT_OQ>(H2, _mm512_sub_pd(H1, Set(kHeadCrossing)))));
        if (reversed != 0) {
            alignas(64) double q[kLanes], pa[kLanes], pb[kLanes];
            _mm512_store_pd(q, qk);
            _mm512_store_pd(pa, psi_a);
            _mm512_store_pd(pb, psi_b);
            // Bisect scales the flux in q and, directly in a_, the interflow of layer k by the
            // same factor. pa and pb must belong to the capped flux, as they do here.
            Bisect(k, reversed, q, pa, pb);
            qk = _mm512_load_pd(q);
        }
        Put(a_.q[k].v, m, qk);
    }
}

}  // namespace fq
