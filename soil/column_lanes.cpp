#include "soil/column_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "soil/interface_bisection.h"
#include "soil/lane_lookup.h"
#include "soil/layer_balance.h"
#include "soil/richards_solver.h"
#include "soil/river_exchange.h"

// Every operation below is the column's own (richards_solver.cpp), written
// out lane by lane in the same order of the same operations: a vector
// operation rounds each lane as the scalar one does, and nothing here is
// fused or reordered. Where a lane needs what the column does rarely (the
// bisection, the balancing of a layer, the clay layer, the river exchange)
// it takes the column's own code on that lane's values. A halving is a
// product with 0.5: exact, as the column's division by 2 is, and faster.

namespace fq {

namespace {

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

// The lanes of a mask, lowest first.
template <class F>
inline void ForLanes(unsigned mask, F&& f) {
    while (mask != 0) {
        const int l = __builtin_ctz(mask);
        f(l);
        mask &= mask - 1;
    }
}

}  // namespace

bool column_lanes::Usable(const soil_type_constants& s, const column_settings&) {
    // FQ_SOIL_LANES=0 steps every column alone, to compare or to rule the
    // lanes out; the results are the same.
    static const bool supported = [] {
        const char* v = std::getenv("FQ_SOIL_LANES");
        return LanesSupported() && !(v != nullptr && std::strcmp(v, "0") == 0);
    }();
    if (!supported || s.n < 1) return false;
    for (int k = 1; k <= s.n; ++k)
        if (!s.tables.Indexed(k)) return false;
    return true;
}

column_lanes::column_lanes(int layers) : n_(layers) {
    const std::size_t levels = static_cast<std::size_t>(std::max(layers, 0)) + 2;
    for (std::vector<level>* v : {&a_.theta, &a_.theta_start, &a_.theta_mid, &a_.theta_work, &a_.h, &a_.q, &a_.interflow,
                                  &a_.drain_share, &a_.river_inflow, &a_.exfiltration, &a_.suction_start, &a_.centre,
                                  &a_.span, &a_.g, &a_.psi})
        v->assign(levels, level{});
    guesses middle;
    for (std::int64_t& v : middle.v) v = 15;
    a_.retention_point.assign(levels, middle);
    a_.conductivity_point.assign(levels, middle);
}

void column_lanes::Begin(const soil_type_constants& s, const column_settings& set) {
    soil_ = &s;
    set_ = &set;
    vector_ = Usable(s, set);
}

void column_lanes::Load(int l, soil_column& c) {
    columns_[l] = &c;
    loaded_ |= 1u << l;
    ended_ &= ~(1u << l);
    if (vector_) LoadLane(l, c);
}

void column_lanes::LoadLane(int l, soil_column& c) {
    // The arrays through locals: a store into a lane could otherwise be
    // taken to change the column's pointers. The look-ups start from the
    // points of the lane's last column, a neighbour.
    const double *theta = c.theta.data(), *start = c.theta_start.data(), *mid = c.theta_mid.data(),
                 *work = c.theta_work.data(), *h = c.h.data(), *q = c.q.data(), *interflow = c.interflow_per_layer.data(),
                 *share = c.drain_share.data(), *river = c.river_inflow_per_layer.data(),
                 *exfiltration = c.exfiltration_per_layer.data(), *suction = c.suction_start.data(),
                 *centre = c.centre.data(), *span = c.span.data();
    const float* g = c.g;
    level *a_theta = a_.theta.data(), *a_start = a_.theta_start.data(), *a_mid = a_.theta_mid.data(),
          *a_work = a_.theta_work.data(), *a_h = a_.h.data(), *a_q = a_.q.data(), *a_interflow = a_.interflow.data(),
          *a_share = a_.drain_share.data(), *a_river = a_.river_inflow.data(), *a_exfiltration = a_.exfiltration.data(),
          *a_suction = a_.suction_start.data(), *a_centre = a_.centre.data(), *a_span = a_.span.data(),
          *a_g = a_.g.data();
    for (int k = 0; k <= n_; ++k) {
        a_theta[k].v[l] = theta[k];
        a_start[k].v[l] = start[k];
        a_mid[k].v[l] = mid[k];
        a_work[k].v[l] = work[k];
        a_h[k].v[l] = h[k];
        a_q[k].v[l] = q[k];
        a_interflow[k].v[l] = interflow[k];
        a_share[k].v[l] = share[k];
        a_river[k].v[l] = river[k];
        a_exfiltration[k].v[l] = exfiltration[k];
        a_suction[k].v[l] = suction[k];
        a_centre[k].v[l] = centre[k];
        a_span[k].v[l] = span[k];
        a_g[k].v[l] = g[k];
    }
    s_.dt[l] = c.dt;
    s_.channel_density[l] = c.channel_density;
    s_.tan_beta[l] = c.tan_beta;
    s_.drain_spacing[l] = c.drain_spacing;
    s_.w[l] = static_cast<double>(c.g[0]) + c.groundwater_distance;
    s_.G[l] = c.groundwater_level;
    s_.G_less_1[l] = c.groundwater_level - 1.0f;
    s_.integer_G[l] = IntegerLayer(c.groundwater_level);
    s_.clay[l] = c.clay_layer;
    s_.drained[l] = set_->drains && c.drain_spacing > 0.0 ? c.drainage_level : -1;
    s_.iteration[l] = 0;
    s_.suction_start_last[l] = c.suction_start_last;
    s_.psi_mean[l] = c.psi_mean;
    s_.river_rate[l] = c.river_infiltration_rate;
    s_.exfiltration_rate[l] = c.exfiltration_rate;
    s_.deepest_root[l] = c.deepest_root_layer;
    s_.input_rate[l] = c.input_rate;
}

int column_lanes::Store(int l) {
    const int iterations = vector_ ? StoreLane(l) : s_.iteration[l];
    columns_[l] = nullptr;
    loaded_ &= ~(1u << l);
    ended_ &= ~(1u << l);
    return iterations;
}

int column_lanes::StoreLane(int l) {
    soil_column& c = *columns_[l];
    double *theta = c.theta.data(), *mid = c.theta_mid.data(), *work = c.theta_work.data(), *h = c.h.data(),
           *q = c.q.data(), *interflow = c.interflow_per_layer.data(), *share = c.drain_share.data(),
           *river = c.river_inflow_per_layer.data(), *exfiltration = c.exfiltration_per_layer.data(),
           *suction = c.suction_start.data();
    const level *a_theta = a_.theta.data(), *a_mid = a_.theta_mid.data(), *a_work = a_.theta_work.data(),
                *a_h = a_.h.data(), *a_q = a_.q.data(), *a_interflow = a_.interflow.data(),
                *a_share = a_.drain_share.data(), *a_river = a_.river_inflow.data(),
                *a_exfiltration = a_.exfiltration.data(), *a_suction = a_.suction_start.data();
    for (int k = 0; k <= n_; ++k) {
        theta[k] = a_theta[k].v[l];
        mid[k] = a_mid[k].v[l];
        work[k] = a_work[k].v[l];
        h[k] = a_h[k].v[l];
        q[k] = a_q[k].v[l];
        interflow[k] = a_interflow[k].v[l];
        share[k] = a_share[k].v[l];
        river[k] = a_river[k].v[l];
        exfiltration[k] = a_exfiltration[k].v[l];
        suction[k] = a_suction[k].v[l];
    }
    c.suction_start_last = s_.suction_start_last[l];
    c.psi_mean = s_.psi_mean[l];
    c.river_infiltration_rate = s_.river_rate[l];
    c.exfiltration_rate = s_.exfiltration_rate[l];
    const int iterations = s_.iteration[l];
    c.iterations_done += iterations;
    return iterations;
}

int column_lanes::Extended(int l, int start) const {
    int g = std::max(start, 1);
    while (g < n_ && (a_.river_inflow[g + 1].v[l] > 0.0 || a_.exfiltration[g + 1].v[l] > 0.0)) ++g;
    return g;
}

unsigned column_lanes::Step() {
    const unsigned active = Active();
    if (active == 0) return 0;
    if (!vector_) {
        // Each column's whole iteration alone.
        ForLanes(active, [&](int l) { s_.iteration[l] = IterateColumn(*columns_[l], *soil_, *set_); });
        ended_ |= active;
        return active;
    }
    Heads(active);
    Fluxes(active);
    Balance(active);
    Update(active);
    unsigned ended = 0;
    ForLanes(active, [&](int l) {
        const int i = ++s_.iteration[l];
        const double tolerance = i > 20 ? 5e-5 : 1e-5;
        if (s_.error[l] <= tolerance || i == 100) ended |= 1u << l;
    });
    ended_ |= ended;
    return ended;
}

FQ_LANES void column_lanes::Heads(unsigned active) {
    const layer_tables& tables = soil_->tables;
    alignas(32) std::int32_t known[kLanes] = {};
    int top = 0;
    ForLanes(active, [&](int l) {
        const int last = std::min(Extended(l, std::max(s_.integer_G[l], s_.deepest_root[l])) + 2, n_ - 1);
        s_.last[l] = last;
        known[l] = s_.iteration[l] == 0 ? 0 : s_.suction_start_last[l];
        s_.suction_start_last[l] = std::max(known[l], last);
        top = std::max(top, last);
    });
    const __mmask8 lanes = static_cast<__mmask8>(active);
    const __m256i last = LoadInts(s_.last), from = LoadInts(known), G = LoadInts(s_.integer_G);
    const __mmask8 G_positive = _mm256_cmpge_epi32_mask(G, Set(1));
    const __m512d w = _mm512_load_pd(s_.w);
    __m512d psi_mean = _mm512_load_pd(s_.psi_mean);
    // The suctions first, then the heads: the look-ups of all layers are
    // independent, and go on side by side.
    for (int k = 1; k <= top; ++k) {
        const __m256i kk = Set(k);
        const __mmask8 m = _mm256_mask_cmple_epi32_mask(lanes, kk, last);
        const layer_tables::lane_points& R = tables.RetentionPoints(k);
        const __m512d start = At(a_.theta_start, k), mid_theta = At(a_.theta_mid, k);
        __m512d start_suction = At(a_.suction_start, k);
        __m512i point = Guess(a_.retention_point, k);
        const __mmask8 look_up = _mm256_mask_cmpgt_epi32_mask(m, kk, from);
        if (look_up != 0) {
            start_suction = Pick(look_up, LaneLookup(R, start, 0.0, point, look_up), start_suction);
            Put(a_.suction_start[k].v, look_up, start_suction);
        }
        // A content still at its start has the suction it started with.
        const __mmask8 unchanged = Cmp<_CMP_EQ_OQ>(m, mid_theta, start);
        const __m512d mid = Pick(unchanged, start_suction, LaneLookup(R, mid_theta, 0.0, point, m & static_cast<__mmask8>(~unchanged)));
        _mm512_store_si512(a_.retention_point[static_cast<std::size_t>(k)].v, point);
        _mm512_store_pd(a_.psi[static_cast<std::size_t>(k)].v, _mm512_mul_pd(_mm512_add_pd(mid, start_suction), Set(0.5)));
    }
    __m512d h_G = Set(0.0);  // each lane's head of its groundwater layer, once the loop has passed it
    for (int k = 1; k <= top; ++k) {
        const __m256i kk = Set(k);
        const __mmask8 m = _mm256_mask_cmple_epi32_mask(lanes, kk, last);
        const __m512d psi = At(a_.psi, k);
        psi_mean = Pick(m, psi, psi_mean);
        const __m512d centre = At(a_.centre, k);
        const __m512d plain = _mm512_sub_pd(centre, psi);
        const __m512d old = At(a_.h, k);
        const __mmask8 table_inside = Cmp<_CMP_GE_OQ>(At(a_.g, k - 1), w) & Cmp<_CMP_GE_OQ>(w, At(a_.g, k));
        const __m512d at_G = Pick(table_inside, w, Pick(Cmp<_CMP_LT_OQ>(centre, old), old, plain));
        const __m512d below_G = Pick(G_positive & Cmp<_CMP_LT_OQ>(centre, h_G), h_G, plain);
        const __mmask8 is_G = _mm256_cmpeq_epi32_mask(kk, G);
        const __m512d h = Pick(_mm256_cmplt_epi32_mask(kk, G), plain, Pick(is_G, at_G, below_G));
        Put(a_.h[k].v, m, h);
        h_G = Pick(m & is_G, h, h_G);
    }
    Put(s_.psi_mean, lanes, psi_mean);
}

FQ_LANES void column_lanes::RiverExchanges(unsigned active) {
    const column_settings& set = *set_;
    if (set.surface_water_interaction < 1) return;
    // The exchange starts from no river terms; most cells have no river and
    // keep none.
    const __mmask8 lanes = static_cast<__mmask8>(active);
    for (int k = 1; k <= n_; ++k) {
        Put(a_.river_inflow[k].v, lanes, Set(0.0));
        Put(a_.exfiltration[k].v, lanes, Set(0.0));
    }
    if (set.lake_flag != 0 && set.lake_flag != 1) return;
    ForLanes(active, [&](int l) {
        const soil_column& c = *columns_[l];
        if (set.lake_flag == 1 && c.lake_cell && c.pond >= 1.0) return;
        if (!(c.river.depth > 0.0 && c.river.width > 0.0)) return;
        RiverExchangeOf(l);
    });
}

void column_lanes::RiverExchangeOf(int l) {
    // The column's own exchange on the lane's values; the column is the
    // lane's until Store.
    soil_column& c = *columns_[l];
    for (int k = 0; k <= n_; ++k) {
        c.theta_mid[k] = a_.theta_mid[k].v[l];
        c.h[k] = a_.h[k].v[l];
    }
    c.river_infiltration_rate = s_.river_rate[l];
    c.exfiltration_rate = s_.exfiltration_rate[l];
    RiverExchange(c, *soil_, *set_);
    for (int k = 1; k <= n_; ++k) {
        a_.river_inflow[k].v[l] = c.river_inflow_per_layer[k];
        a_.exfiltration[k].v[l] = c.exfiltration_per_layer[k];
    }
    s_.river_rate[l] = c.river_infiltration_rate;
    s_.exfiltration_rate[l] = c.exfiltration_rate;
}

void column_lanes::Fluxes(unsigned active) {
    if (set_->groundwater_model) RiverExchanges(active);
    int top = 0;
    ForLanes(active, [&](int l) {
        a_.q[0].v[l] = -s_.input_rate[l];
        const int g = Extended(l, std::max(s_.integer_G[l] + 1, s_.deepest_root[l]));
        s_.last[l] = std::min(g, n_ - 1);
        top = std::max(top, s_.last[l]);
    });
    Darcy(active, top);
    Adjust(active, top);
}

FQ_LANES void column_lanes::Darcy(unsigned active, int top) {
    const soil_type_constants& s = *soil_;
    const layer_tables& tables = s.tables;
    const column_settings& set = *set_;
    const __mmask8 lanes = static_cast<__mmask8>(active);
    const __m256i last = LoadInts(s_.last), integer_G = LoadInts(s_.integer_G), clay = LoadInts(s_.clay),
                  drained = LoadInts(s_.drained);
    const __m512d G = _mm512_load_pd(s_.G), G_less_1 = _mm512_load_pd(s_.G_less_1), maxratio = Set(s.maxratio);
    const __m512d dt = _mm512_load_pd(s_.dt);
    const __mmask8 has_clay = _mm256_cmpgt_epi32_mask(clay, Set(0));
    // The relative conductivity of a layer's mean content: layer k, then k + 1.
    const auto mean_kr = [&](int k, __mmask8 wanted) FQ_LANES {
        const __m512d mean =
            _mm512_mul_pd(_mm512_add_pd(At(a_.theta_start, k), At(a_.theta_mid, k)), Set(0.5));
        __m512i point = Guess(a_.conductivity_point, k);
        const __m512d kr = LaneLookup(tables.ConductivityPoints(k), mean, 1.0, point, wanted);
        _mm512_store_si512(a_.conductivity_point[static_cast<std::size_t>(k)].v, point);
        return kr;
    };
    __m512d kr_k = top >= 1 ? mean_kr(1, lanes) : Set(0.0);
    for (int k = 1; k <= top; ++k) {
        const __m256i kk = Set(k);
        const __mmask8 m = _mm256_mask_cmple_epi32_mask(lanes, kk, last);
        const __m512d kr_below = mean_kr(k + 1, m);
        const double dz = s.dz[k], dz_below = s.dz[k + 1], ks = s.ks[k], ks_below = s.ks[k + 1];
        // The interface's conductivity.
        const __m512d kr1 = kr_k, kr2 = kr_below;
        const __mmask8 first_high = Cmp<_CMP_GT_OQ>(kr1, _mm512_mul_pd(kr2, maxratio));
        const __m512d kr2_limited = Pick(first_high, _mm512_div_pd(kr1, maxratio), kr2);
        const __mmask8 second_high =
            static_cast<__mmask8>(~first_high) & Cmp<_CMP_GT_OQ>(kr2, _mm512_mul_pd(kr1, maxratio));
        const __m512d kr1_limited = Pick(second_high, _mm512_div_pd(kr2, maxratio), kr1);
        const __m512d kr1_final = Pick(Cmp<_CMP_EQ_OQ>(kr1_limited, Set(0.0)), kr2_limited, kr1_limited);
        const __m512d kr2_final = Pick(Cmp<_CMP_EQ_OQ>(kr2_limited, Set(0.0)), kr1_final, kr2_limited);
        const __m512d k1 = _mm512_mul_pd(kr1_final, Set(ks)), k2 = _mm512_mul_pd(kr2_final, Set(ks_below));
        const __m512d larger = Pick(Cmp<_CMP_LT_OQ>(k1, k2), k2, k1);
        const __m512d harmonic =
            _mm512_div_pd(_mm512_mul_pd(_mm512_mul_pd(k1, k2), Set(dz + dz_below)),
                          _mm512_add_pd(_mm512_mul_pd(k2, Set(dz)), _mm512_mul_pd(k1, Set(dz_below))));
        const __mmask8 both_zero = Cmp<_CMP_EQ_OQ>(k1, Set(0.0)) & Cmp<_CMP_EQ_OQ>(k2, Set(0.0));
        const __m512d kd = Set(static_cast<double>(k));
        __m512d K = Pick(both_zero, Set(0.0), harmonic);
        K = Pick(Cmp<_CMP_LT_OQ>(kd, G_less_1), larger, K);
        K = Pick(Cmp<_CMP_GT_OQ>(kd, G), Set(ks), K);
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
        const double denominator = -(dz + dz_below) / 2.0;
        Put(a_.q[k].v, m,
                             _mm512_div_pd(_mm512_mul_pd(K, _mm512_sub_pd(h, h_below)), Set(denominator)));

        // Interflow and drains of layer k above the groundwater layer.
        __m512d interflow_k = Set(0.0), drain_share_k = Set(0.0);
        const bool lateral = ks > ks_below;
        const __mmask8 drains = m & _mm256_cmpeq_epi32_mask(drained, kk);
        if (lateral || drains != 0) {
            const __mmask8 above_table =
                _mm256_mask_cmplt_epi32_mask(lateral ? m : drains, kk, integer_G) &
                Cmp<_CMP_NGE_UQ>(_mm512_sub_pd(At(a_.g, k), h), Set(kFieldCapacitySuction));
            {
                const __m512d tm = At(a_.theta_mid, k);
                const __m512d room =
                    _mm512_div_pd(_mm512_mul_pd(_mm512_sub_pd(tm, Set(s.theta_fc[k])), Set(dz)), dt);
                const __m512d cap = Pick(Cmp<_CMP_LT_OQ>(room, Set(0.0)), Set(0.0), room);
                __m512i point = Guess(a_.conductivity_point, k);
                const __m512d kr = LaneLookup(tables.ConductivityPoints(k), tm, 1.0, point, above_table);
                __m512d interflow = Set(0.0);
                if (lateral) {
                    const __m512d tan_beta = _mm512_load_pd(s_.tan_beta);
                    const __m512d slope = Pick(Cmp<_CMP_LT_OQ>(Set(1.0), tan_beta), Set(1.0), tan_beta);
                    interflow = _mm512_mul_pd(
                        _mm512_mul_pd(_mm512_mul_pd(_mm512_mul_pd(kr, Set(ks)), Set(dz)),
                                      _mm512_load_pd(s_.channel_density)),
                        slope);
                }
                __m512d drain = Set(0.0);
                const __mmask8 drained_here = above_table & drains;
                if (drains != 0) {
                    const __m512d spacing = _mm512_load_pd(s_.drain_spacing);
                    const __m512d d = _mm512_div_pd(
                        _mm512_mul_pd(
                            _mm512_div_pd(_mm512_mul_pd(_mm512_mul_pd(_mm512_mul_pd(Set(2.0), kr), Set(ks)), Set(dz)),
                                          spacing),
                            Set(set.cellsize)),
                        spacing);
                    drain = Pick(drained_here, Pick(Cmp<_CMP_LT_OQ>(cap, d), cap, d), Set(0.0));
                }
                const __m512d total = _mm512_add_pd(interflow, drain);
                interflow_k = Pick(above_table, Pick(Cmp<_CMP_LT_OQ>(cap, total), cap, total), interflow_k);
                const __mmask8 flowing = Cmp<_CMP_GT_OQ>(above_table, total, Set(0.0));
                drain_share_k = Pick(flowing, _mm512_div_pd(drain, total), drain_share_k);
            }
        }
        Put(a_.interflow[k].v, m, interflow_k);
        Put(a_.drain_share[k].v, m, drain_share_k);
        kr_k = kr_below;
    }
}

FQ_LANES void column_lanes::Adjust(unsigned active, int top) {
    const soil_type_constants& s = *soil_;
    const layer_tables& tables = s.tables;
    const __mmask8 lanes = static_cast<__mmask8>(active);
    const __m256i last = LoadInts(s_.last);
    const __m512d dt = _mm512_load_pd(s_.dt);
    for (int k = 1; k <= top; ++k) {
        const __mmask8 m = _mm256_mask_cmple_epi32_mask(lanes, Set(k), last);
        const __m512d IF = At(a_.interflow, k), above = At(a_.q, k - 1), start = At(a_.theta_start, k);
        const __m512d dz = Set(s.dz[k]);
        const auto upper = [&](__m512d qk) FQ_LANES {
            return _mm512_add_pd(_mm512_div_pd(_mm512_mul_pd(_mm512_sub_pd(_mm512_sub_pd(qk, IF), above), dt), dz),
                                 start);
        };
        __m512d qk = At(a_.q, k);
        __m512d a = upper(qk);
        const __m512d sat = Set(s.theta_sat_stored[k]);
        const __mmask8 overfilled = Cmp<_CMP_GT_OQ>(m, a, sat) & Cmp<_CMP_GT_OQ>(qk, Set(0.0));
        if (overfilled != 0) {
            const __m512d r = _mm512_div_pd(
                _mm512_abs_pd(_mm512_div_pd(_mm512_mul_pd(_mm512_sub_pd(sat, start), dz), dt)), qk);
            qk = Pick(overfilled, Pick(Cmp<_CMP_GE_OQ>(r, Set(1.0)), Set(0.0), _mm512_mul_pd(r, qk)), qk);
            a = Pick(overfilled, upper(qk), a);
        }
        // Equal heads are never reversed, whatever the contents give.
        const __m512d hk = At(a_.h, k), hb = At(a_.h, k + 1);
        const __mmask8 differ = Cmp<_CMP_NEQ_UQ>(m, hk, hb);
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
        const __mmask8 reversed =
            differ & ((Cmp<_CMP_GT_OQ>(hk, hb) & Cmp<_CMP_GT_OQ>(H2, _mm512_add_pd(H1, Set(0.001)))) |
                      (Cmp<_CMP_LT_OQ>(hk, hb) & Cmp<_CMP_LT_OQ>(H2, _mm512_sub_pd(H1, Set(0.001)))));
        if (reversed != 0) {
            // The column's own bisection, lane by lane.
            alignas(64) double q[kLanes], va[kLanes], vb[kLanes], pa[kLanes], pb[kLanes];
            _mm512_store_pd(q, qk);
            _mm512_store_pd(va, a);
            _mm512_store_pd(vb, b);
            _mm512_store_pd(pa, psi_a);
            _mm512_store_pd(pb, psi_b);
            ForLanes(reversed, [&](int l) {
                const interface_terms t{s_.dt[l],
                                        a_.q[k - 1].v[l],
                                        s.dz[k],
                                        a_.theta_start[k].v[l],
                                        a_.q[k + 1].v[l],
                                        a_.interflow[k + 1].v[l],
                                        a_.span[k + 1].v[l],
                                        a_.theta_start[k + 1].v[l],
                                        a_.h[k].v[l],
                                        a_.h[k + 1].v[l],
                                        a_.centre[k].v[l],
                                        a_.centre[k + 1].v[l]};
                q[l] = BisectInterfaceFlux(tables, k, t, {q[l], va[l], vb[l], pa[l], pb[l]}, a_.interflow[k].v[l],
                                           columns_[l]->bisection_rounds);
            });
            qk = _mm512_load_pd(q);
        }
        Put(a_.q[k].v, m, qk);
    }
}

FQ_LANES void column_lanes::Balance(unsigned active) {
    const soil_type_constants& s = *soil_;
    const column_settings& set = *set_;
    const bool river = set.groundwater_model && set.surface_water_interaction >= 2;
    const bool exfiltration = set.groundwater_model && set.surface_water_interaction >= 1;
    ForLanes(active, [&](int l) {
        s_.last[l] = std::min(Extended(l, std::max(s_.integer_G[l] + 3, s_.deepest_root[l])) + 2, n_);
        s_.balanced[l] = 0;
    });
    const __m256i last = LoadInts(s_.last);
    const __m512d dt = _mm512_load_pd(s_.dt);
    unsigned going = active;
    for (int pass = 0; pass < 10 && going != 0; ++pass) {
        unsigned adjusted = 0;
        unsigned kept = going;  // no term changed after its layer's content
        int top = 0;
        ForLanes(going, [&](int l) { top = std::max(top, s_.last[l]); });
        for (int k = top; k >= 1; --k) {
            const __mmask8 m = _mm256_mask_cmple_epi32_mask(static_cast<__mmask8>(going), Set(k), last);
            const __m512d theta = _mm512_add_pd(
                _mm512_div_pd(
                    _mm512_mul_pd(_mm512_add_pd(_mm512_sub_pd(_mm512_sub_pd(_mm512_sub_pd(At(a_.q, k), At(a_.q, k - 1)),
                                                                            At(a_.interflow, k)),
                                                              At(a_.exfiltration, k)),
                                                At(a_.river_inflow, k)),
                                  dt),
                    Set(s.dz[k])),
                At(a_.theta_start, k));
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
                        Excess(t, (th[l] - sat) * s.dz[k] / s_.dt[l], river, s_.river_rate[l]);
                    } else {
                        const double floor = std::min(a_.theta_start[k].v[l], res);
                        Deficit(t, (floor - th[l]) * s.dz[k] / s_.dt[l], exfiltration, s_.exfiltration_rate[l]);
                    }
                });
                adjusted |= over | under;
            }
            const __mmask8 negative = Cmp<_CMP_LT_OQ>(m, At(a_.interflow, k), Set(0.0));
            if (negative != 0) {
                Put(a_.interflow[k].v, negative, Set(0.0));
                kept &= ~static_cast<unsigned>(negative);
            }
            // The column is closed at its bottom.
            if (k == n_) {
                const __m512d bottom = At(a_.q, k);
                const __mmask8 plus_zero =
                    Cmp<_CMP_EQ_OQ>(bottom, Set(0.0)) &
                    static_cast<__mmask8>(~_mm512_test_epi64_mask(_mm512_castpd_si512(bottom),
                                                                  _mm512_set1_epi64(INT64_MIN)));
                kept &= ~static_cast<unsigned>(m & static_cast<__mmask8>(~plus_zero));
                Put(a_.q[k].v, m, Set(0.0));
            }
        }
        ForLanes(going & ~adjusted, [&](int l) { s_.balanced[l] = (kept >> l & 1u) ? s_.last[l] : 0; });
        going &= adjusted;
    }
}

FQ_LANES void column_lanes::Update(unsigned active) {
    const soil_type_constants& s = *soil_;
    int top = 0;
    ForLanes(active, [&](int l) {
        int last = std::min(Extended(l, std::max(s_.integer_G[l] + 3, s_.deepest_root[l])) + 2, n_);
        // A flux the balancing moved across the range's bottom reaches the
        // layer below it.
        if (last < n_ && a_.q[last].v[l] != 0.0) ++last;
        s_.last[l] = last;
        top = std::max(top, last);
    });
    const __mmask8 lanes = static_cast<__mmask8>(active);
    const __m256i last = LoadInts(s_.last), balanced = LoadInts(s_.balanced);
    const __m256i iteration = _mm256_add_epi32(LoadInts(s_.iteration), Set(1));
    const __mmask8 early = _mm256_cmple_epi32_mask(iteration, Set(3));
    const __m512d w = _mm512_maskz_cvtepi32_pd(0xFF, _mm256_sub_epi32(iteration, Set(3)));
    const __m512d w_plus_1 = _mm512_add_pd(w, Set(1.0));
    const __m512d dt = _mm512_load_pd(s_.dt);
    __m512d error = Set(0.0);
    for (int k = 1; k <= top; ++k) {
        const __m256i kk = Set(k);
        const __mmask8 m = _mm256_mask_cmple_epi32_mask(lanes, kk, last);
        const __m512d computed = _mm512_add_pd(
            _mm512_div_pd(
                _mm512_mul_pd(_mm512_add_pd(_mm512_sub_pd(_mm512_sub_pd(_mm512_sub_pd(At(a_.q, k), At(a_.q, k - 1)),
                                                                        At(a_.interflow, k)),
                                                          At(a_.exfiltration, k)),
                                            At(a_.river_inflow, k)),
                              dt),
                Set(s.dz[k])),
            At(a_.theta_start, k));
        const __m512d next = Pick(_mm256_cmple_epi32_mask(kk, balanced), At(a_.theta_work, k), computed);
        const __m512d theta = At(a_.theta, k);
        const __m512d change = _mm512_abs_pd(_mm512_sub_pd(theta, next));
        error = Pick(Cmp<_CMP_LT_OQ>(m, error, change), change, error);
        const __m512d mid_early = _mm512_mul_pd(_mm512_add_pd(next, theta), Set(0.5));
        const __m512d mid_late =
            _mm512_div_pd(_mm512_add_pd(next, _mm512_mul_pd(w, At(a_.theta_mid, k))), w_plus_1);
        Put(a_.theta_mid[k].v, m, Pick(early, mid_early, mid_late));
        Put(a_.theta[k].v, m, next);
    }
    Put(s_.error, lanes, error);
}

}  // namespace fq
