#include "soil/column_lanes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "soil/interface_bisection.h"
#include "soil/lane_lookup.h"
#include "soil/lane_vectors.h"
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

using namespace lanes;

bool column_lanes::Usable(const soil_type_constants& s, const column_settings&) {
    if (!LanesSupported() || s.n < 1) return false;
    for (int k = 1; k <= s.n; ++k)
        if (!s.tables.Indexed(k)) return false;
    return true;
}

column_lanes::column_lanes(int layers) : n_(layers) {
    // The probe of the instructions catches their signal for a moment: here,
    // where the records are made before the threads step, and not while
    // other threads run.
    LanesSupported();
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
    vector_ = Usable(s, set) && s.n >= n_;
}

void column_lanes::Load(int l, soil_column& c) {
    // The lanes hold the levels of columns of n_ layers.
    if (c.n != n_) throw std::invalid_argument("a soil column of " + std::to_string(c.n) + " layers in lanes of " +
                                               std::to_string(n_));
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
                 *exfiltration = c.exfiltration_per_layer.data(), *centre = c.centre.data(), *span = c.span.data();
    const float* g = c.g;
    level *a_theta = a_.theta.data(), *a_start = a_.theta_start.data(), *a_mid = a_.theta_mid.data(),
          *a_work = a_.theta_work.data(), *a_h = a_.h.data(), *a_q = a_.q.data(), *a_interflow = a_.interflow.data(),
          *a_share = a_.drain_share.data(), *a_river = a_.river_inflow.data(), *a_exfiltration = a_.exfiltration.data(),
          *a_centre = a_.centre.data(), *a_span = a_.span.data(), *a_g = a_.g.data();
    if (elevations_of_[l] != &c || elevations_mark_[l] != c.elevations_set) {
        elevations_of_[l] = &c;
        elevations_mark_[l] = c.elevations_set;
        for (int k = 0; k <= n_; ++k) {
            a_centre[k].v[l] = centre[k];
            a_span[k].v[l] = span[k];
            a_g[k].v[l] = g[k];
        }
    }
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
    }
    // No start suction is loaded: the lane's first heads look up every
    // layer's (its iteration starts at 0), and Store writes back those.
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
    // Without the groundwater model river terms only shrink in the
    // balancing: a column that starts without them keeps none.
    bool rivers = set_->groundwater_model;
    for (int k = 1; k <= n_ && !rivers; ++k)
        rivers = c.river_inflow_per_layer[k] > 0.0 || c.exfiltration_per_layer[k] > 0.0;
    river_lanes_ = rivers ? river_lanes_ | 1u << l : river_lanes_ & ~(1u << l);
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
    }
    for (int k = 1; k <= s_.suction_start_last[l]; ++k) suction[k] = a_suction[k].v[l];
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

FQ_LANES int column_lanes::Ranges(unsigned active, int from, int plus, int cap) {
    const __m256i start = _mm256_max_epi32(
        _mm256_max_epi32(_mm256_add_epi32(LoadInts(s_.integer_G), Set(from)), LoadInts(s_.deepest_root)), Set(1));
    __m256i last = _mm256_min_epi32(_mm256_add_epi32(start, Set(plus)), Set(cap));
    if (const unsigned rivers = active & river_lanes_; rivers != 0) {
        alignas(32) std::int32_t first[kLanes];
        _mm256_store_si256(reinterpret_cast<__m256i*>(first), start);
        ForLanes(rivers, [&](int l) FQ_LANES {
            last = _mm256_mask_set1_epi32(last, static_cast<__mmask8>(1u << l),
                                          std::min(Extended(l, first[l]) + plus, cap));
        });
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(s_.last), last);
    return MaxOf(static_cast<__mmask8>(active), last);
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
    return StepInLanes(active);
}

FQ_LANES unsigned column_lanes::StepInLanes(unsigned active) {
    Heads(active);
    Fluxes(active);
    Balance(active);
    Update(active);
    const __mmask8 lanes = static_cast<__mmask8>(active);
    auto* iteration = reinterpret_cast<__m256i*>(s_.iteration);
    const __m256i i = _mm256_mask_add_epi32(_mm256_load_si256(iteration), lanes, _mm256_load_si256(iteration), Set(1));
    _mm256_store_si256(iteration, i);
    const __m512d tolerance = Pick(_mm256_cmpgt_epi32_mask(i, Set(kLateIterationFrom)), Set(kLateIterationTolerance),
                                   Set(kIterationTolerance));
    const unsigned ended = lanes & (Cmp<_CMP_LE_OQ>(_mm512_load_pd(s_.error), tolerance) |
                                    _mm256_cmpeq_epi32_mask(i, Set(kMaxIterations)));
    ended_ |= ended;
    return ended;
}

FQ_LANES void column_lanes::Heads(unsigned active) {
    const layer_tables& tables = soil_->tables;
    const int top = Ranges(active, 0, 2, n_ - 1);
    const __mmask8 lanes = static_cast<__mmask8>(active);
    const __m256i last = LoadInts(s_.last), G = LoadInts(s_.integer_G);
    // The start suctions of a new sub-step's layers, and of the layers a
    // range grew by, are looked up.
    const __m256i from = _mm256_mask_mov_epi32(LoadInts(s_.suction_start_last),
                                               _mm256_cmpeq_epi32_mask(LoadInts(s_.iteration), Set(0)), Set(0));
    _mm256_store_si256(reinterpret_cast<__m256i*>(s_.suction_start_last),
                       _mm256_mask_max_epi32(LoadInts(s_.suction_start_last), lanes, from, last));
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
        const __m512d mid = Pick(unchanged, start_suction,
                                 LaneLookup(R, mid_theta, 0.0, point, m & static_cast<__mmask8>(~unchanged)));
        _mm512_store_si512(a_.retention_point[static_cast<std::size_t>(k)].v, point);
        _mm512_store_pd(a_.psi[static_cast<std::size_t>(k)].v,
                        _mm512_mul_pd(_mm512_add_pd(mid, start_suction), Set(0.5)));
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
    if (set.lake_flag != kLakesOff && set.lake_flag != kPondedLakes) return;
    ForLanes(active, [&](int l) {
        const soil_column& c = *columns_[l];
        if (set.lake_flag == kPondedLakes && c.lake_cell && c.pond >= 1.0) return;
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

FQ_LANES void column_lanes::Fluxes(unsigned active) {
    if (set_->groundwater_model) RiverExchanges(active);
    // -input_rate: the sign turned, as the column's negation turns it (0 - x
    // would give +0 for +0).
    Put(a_.q[0].v, static_cast<__mmask8>(active), _mm512_xor_pd(_mm512_load_pd(s_.input_rate), Set(-0.0)));
    const int top = Ranges(active, 1, 0, n_ - 1);
    Darcy(active, top);
    Adjust(active, top);
}

}  // namespace fq
