#include "soil/richards_solver.h"

#include <algorithm>
#include <cmath>

#include "control/soil_class.h"
#include "soil/interface_bisection.h"
#include "soil/layer_balance.h"
#include "soil/river_exchange.h"

namespace fq {

int ExtendedLayer(const soil_column& c, int start) {
    int g = std::max(start, 1);
    while (g < c.n && (c.river_inflow_per_layer[g + 1] > 0.0 || c.exfiltration_per_layer[g + 1] > 0.0)) ++g;
    return g;
}

int HeadsLastLayer(const soil_column& c) {
    const int g = ExtendedLayer(c, std::max(IntegerLayer(c.groundwater_level), c.deepest_root_layer));
    return std::min(g + 2, c.n - 1);
}

int FluxesLastInterface(const soil_column& c) {
    const int g = ExtendedLayer(c, std::max(IntegerLayer(c.groundwater_level) + 1, c.deepest_root_layer));
    return g >= c.n ? c.n - 1 : std::min(g, c.n - 1);
}

int BalanceLastLayer(const soil_column& c) {
    const int g = ExtendedLayer(c, std::max(IntegerLayer(c.groundwater_level) + 3, c.deepest_root_layer));
    return std::min(g + 2, c.n);
}

void CalcHydraulicHeads(soil_column& c, const soil_type_constants& s, int iteration) {
    const layer_tables& tables = s.tables;
    const int G = IntegerLayer(c.groundwater_level);
    const float* const g = c.g;
    const double w = static_cast<double>(g[0]) + c.groundwater_distance;
    const int last = HeadsLastLayer(c);
    // The column's arrays and the mean in locals: a store of a head could
    // otherwise be taken to change the column's scalars.
    double* const h = c.h.data();
    double* const suction_start = c.suction_start.data();
    const double* const theta_start = c.theta_start.data();
    const double* const theta_mid = c.theta_mid.data();
    const double* const centres = c.centre.data();
    double psi_mean = c.psi_mean;
    // The range can grow once the river exchange fills deeper layers; the
    // suctions at the start of those layers were never looked up and hold
    // another column's values.
    const int known = iteration == 0 ? 0 : c.suction_start_last;
    for (int k = known + 1; k <= last; ++k) suction_start[k] = tables.Suction(k, theta_start[k]);
    c.suction_start_last = std::max(known, last);
    for (int k = 1; k <= last; ++k) {
        // A content still at its start has the suction it started with.
        const double mid = theta_mid[k] == theta_start[k] ? suction_start[k] : tables.Suction(k, theta_mid[k]);
        const double psi = (mid + suction_start[k]) / 2.0;
        psi_mean = psi;
        const double centre = centres[k];
        if (k < G) h[k] = centre - psi;
        else if (k == G && g[k - 1] >= w && w >= g[k]) h[k] = w;
        else if (G >= 1 && centre < h[G]) h[k] = h[G];  // hydrostatic below the table
        else h[k] = centre - psi;
    }
    c.psi_mean = psi_mean;
}

namespace {

// The relative conductivity of a layer's mean water content, kept from the
// interface above it for the one below.
struct mean_conductivity {
    int layer = 0;
    double kr = 0.0;
};

// What the Darcy pass reads and writes, taken out of the column once: the
// pass's rare calls would otherwise have every pointer and scalar loaded
// again per interface.
struct darcy_pass {
    const double* theta_start;
    const double* theta_mid;
    const double* h;
    const float* g;
    double* interflow;
    double* drain_share;
    const double* dz;
    const double* ks;
    const double* theta_fc;
    const layer_tables& tables;
    double maxratio, dt, channel_density, tan_beta, drain_spacing, k_sat_clay, cellsize;
    float G;
    int integer_G, clay_layer;
    int drained_layer;  // the layer whose drains run, else -1
    darcy_pass(soil_column& c, const soil_type_constants& s, const column_settings& set)
        : theta_start(c.theta_start.data()), theta_mid(c.theta_mid.data()), h(c.h.data()), g(c.g),
          interflow(c.interflow_per_layer.data()), drain_share(c.drain_share.data()), dz(s.dz), ks(s.ks),
          theta_fc(s.theta_fc.data()), tables(s.tables), maxratio(s.maxratio), dt(c.dt),
          channel_density(c.channel_density), tan_beta(c.tan_beta), drain_spacing(c.drain_spacing),
          k_sat_clay(set.k_sat_clay), cellsize(set.cellsize), G(c.groundwater_level),
          integer_G(IntegerLayer(c.groundwater_level)), clay_layer(c.clay_layer),
          drained_layer(set.drains && c.drain_spacing > 0.0 ? c.drainage_level : -1) {}
};

double InterfaceConductivity(const darcy_pass& p, int k, mean_conductivity& kept) {
    const layer_tables& soil = p.tables;
    if (p.clay_layer > 0 && (k == p.clay_layer || k + 1 == p.clay_layer)) {
        const int cl = p.clay_layer;
        return p.k_sat_clay * soil.Conductivity(k, (p.theta_start[cl] + p.theta_mid[cl]) / 2.0);
    }
    const float G = p.G;
    if (static_cast<float>(k) > G) return p.ks[k];
    double kr1 = kept.layer == k ? kept.kr : soil.Conductivity(k, (p.theta_start[k] + p.theta_mid[k]) / 2.0);
    double kr2 = soil.Conductivity(k + 1, (p.theta_start[k + 1] + p.theta_mid[k + 1]) / 2.0);  // its own table
    kept = {k + 1, kr2};
    if (kr1 > kr2 * p.maxratio) kr2 = kr1 / p.maxratio;
    else if (kr2 > kr1 * p.maxratio) kr1 = kr2 / p.maxratio;
    if (kr1 == 0.0) kr1 = kr2;
    if (kr2 == 0.0) kr2 = kr1;
    const double k1 = kr1 * p.ks[k];
    const double k2 = kr2 * p.ks[k + 1];
    if (static_cast<float>(k) < G - 1.0f) return std::max(k1, k2);
    if (k1 == 0.0 && k2 == 0.0) return 0.0;
    return k1 * k2 * (p.dz[k] + p.dz[k + 1]) / (k2 * p.dz[k] + k1 * p.dz[k + 1]);
}

// Interflow and drains of layer k above the groundwater layer.
void LayerInterflow(const darcy_pass& p, int k) {
    p.interflow[k] = 0.0;
    p.drain_share[k] = 0.0;
    if (k >= p.integer_G || p.g[k] - p.h[k] >= kFieldCapacitySuction) return;
    const double tm = p.theta_mid[k];
    const bool lateral = p.ks[k] > p.ks[k + 1];
    const bool drained = k == p.drained_layer;
    // Most layers have neither, and need no conductivity.
    if (!lateral && !drained) return;
    const double cap = std::max((tm - p.theta_fc[k]) * p.dz[k] / p.dt, 0.0);
    const double kr = p.tables.Conductivity(k, tm);
    double interflow = 0.0;
    if (lateral) interflow = kr * p.ks[k] * p.dz[k] * p.channel_density * std::min(p.tan_beta, 1.0);
    double drain = 0.0;
    if (drained) drain = std::min(2.0 * kr * p.ks[k] * p.dz[k] / p.drain_spacing * p.cellsize / p.drain_spacing, cap);
    const double total = interflow + drain;
    p.interflow[k] = std::min(total, cap);
    // The drains keep their share of the interflow after every cut.
    if (total > 0.0) p.drain_share[k] = drain / total;
}

// What the pass that adjusts the fluxes reads, taken out of the column
// once, as the Darcy pass does.
struct adjust_pass {
    double* q;
    const double* interflow;
    const double* theta_start;
    const double* dz;
    const double* span;
    const double* centre;
    const double* h;
    const double* sat;
    const layer_tables& tables;
    double dt;
    adjust_pass(soil_column& c, const soil_type_constants& s)
        : q(c.q.data()), interflow(c.interflow_per_layer.data()), theta_start(c.theta_start.data()), dz(s.dz),
          span(c.span.data()), centre(c.centre.data()), h(c.h.data()), sat(s.theta_sat_stored.data()),
          tables(s.tables), dt(c.dt) {}
    // interface_terms::Upper and Lower, term for term.
    double Upper(int k, double qk, double IF) const { return (qk - IF - q[k - 1]) * dt / dz[k] + theta_start[k]; }
    double Lower(int k, double qk) const {
        return (q[k + 1] - interflow[k + 1] - qk) * dt / span[k + 1] + theta_start[k + 1];
    }
};

// The bisection of a reversed interface, out of line: few interfaces
// need it, and the first look stays light.
[[gnu::noinline]] double Bisect(soil_column& c, const soil_type_constants& s, const adjust_pass& p, int k,
                                const interface_look& look) {
    const interface_terms t{p.dt,        p.q[k - 1],         p.dz[k],       p.theta_start[k],
                            p.q[k + 1],  p.interflow[k + 1], p.span[k + 1], p.theta_start[k + 1],
                            p.h[k],      p.h[k + 1],         p.centre[k],   p.centre[k + 1]};
    return BisectInterfaceFlux(s.tables, k, t, look, c.interflow_per_layer[k], c.bisection_rounds);
}

// The flux of interface k, capped where it would overfill layer k and cut
// back by the bisection where it would reverse the heads.
[[gnu::always_inline]] inline double AdjustedFlux(soil_column& c, const soil_type_constants& s,
                                                  const adjust_pass& p, int k) {
    const double IF = p.interflow[k];
    double qk = p.q[k];
    double a = p.Upper(k, qk, IF);
    const double sat = p.sat[k];
    if (a > sat && qk > 0.0) {
        const double r = std::fabs((sat - p.theta_start[k]) * p.dz[k] / p.dt) / qk;
        qk = r >= 1.0 ? 0.0 : r * qk;
        a = p.Upper(k, qk, IF);
    }
    // Equal heads are never reversed, whatever the contents give.
    const double hk = p.h[k], hb = p.h[k + 1];
    if (hk == hb) return qk;
    const double b = p.Lower(k, qk);
    const double centre = p.centre[k], centre_below = p.centre[k + 1];
    const auto reversed = [&](double H1, double H2) { return HeadsReversed(hk, hb, H1, H2); };
    // Most interfaces are settled by the bounds of the two suctions: the
    // heads at their most reversed corner are not.
    double lo_a, hi_a, lo_b, hi_b;
    if (p.tables.SuctionBounds(k, a, lo_a, hi_a) && p.tables.SuctionBounds(k + 1, b, lo_b, hi_b)) {
        const bool may_reverse = hk > hb ? reversed(centre - hi_a, centre_below - lo_b)
                                         : reversed(centre - lo_a, centre_below - hi_b);
        if (!may_reverse) return qk;
    }
    const double psi_a = p.tables.Suction(k, a), psi_b = p.tables.Suction(k + 1, b);  // its own table
    if (!reversed(centre - psi_a, centre_below - psi_b)) return qk;
    return Bisect(c, s, p, k, {qk, a, b, psi_a, psi_b});
}

}  // namespace

double AdjustInterfaceFlux(soil_column& c, const soil_type_constants& s, int k) {
    return AdjustedFlux(c, s, adjust_pass(c, s), k);
}

void CalcFluxes(soil_column& c, const soil_type_constants& s, const column_settings& set) {
    if (set.groundwater_model) RiverExchange(c, s, set);
    c.q[0] = -c.input_rate;
    const int last = FluxesLastInterface(c);
    mean_conductivity kept;
    const darcy_pass p(c, s, set);
    double* const q = c.q.data();
    for (int k = 1; k <= last; ++k) {
        q[k] = DarcyFlux(InterfaceConductivity(p, k, kept), p.h[k], p.h[k + 1], p.dz[k], p.dz[k + 1]);
        LayerInterflow(p, k);
    }
    const adjust_pass a(c, s);
    for (int k = 1; k <= last; ++k) q[k] = AdjustedFlux(c, s, a, k);
}

namespace {

// The balancing; the layers 1..the result whose theta_work holds the
// content its final fluxes give, none when a pass ended on a change.
int BalanceLayers(soil_column& c, const soil_type_constants& s, const column_settings& set, int passes) {
    const bool river = set.groundwater_model && set.surface_water_interaction >= 2;
    const bool exfiltration = set.groundwater_model && set.surface_water_interaction >= 1;
    const int last = BalanceLastLayer(c);
    for (int pass = 0; pass < passes; ++pass) {
        bool adjusted = false;
        bool kept = true;  // no term changed after its layer's content
        for (int k = last; k >= 1; --k) {
            layer_terms t{c.q[k - 1], c.q[k], c.interflow_per_layer[k], c.river_inflow_per_layer[k],
                          c.exfiltration_per_layer[k]};
            const double theta = (t.qb - t.qt - t.IF - t.EX + t.RI) * c.dt / s.dz[k] + c.theta_start[k];
            c.theta_work[k] = theta;
            const double sat = s.theta_sat_stored[k];
            if (theta > sat) {
                Excess(t, (theta - sat) * s.dz[k] / c.dt, river, c.river_infiltration_rate);
                adjusted = true;
            } else if (theta < s.theta_res[k]) {
                const double floor = std::min(c.theta_start[k], s.theta_res[k]);
                Deficit(t, (floor - theta) * s.dz[k] / c.dt, exfiltration, c.exfiltration_rate);
                adjusted = true;
            }
            if (t.IF < 0.0) {
                t.IF = 0.0;
                kept = false;
            }
            // The column is closed at its bottom.
            if (k == c.n) {
                if (!(c.q[c.n] == 0.0 && !std::signbit(c.q[c.n]))) kept = false;
                c.q[c.n] = 0.0;
            }
        }
        if (!adjusted) return kept ? last : 0;
    }
    return 0;
}

// New contents and the iteration error; layers 1..balanced take theta_work,
// which the balancing computed from the same terms in the same order.
double UpdateContents(soil_column& c, const soil_type_constants& s, int iteration, int balanced) {
    int last = BalanceLastLayer(c);
    // A flux the balancing moved across the range's bottom reaches the
    // layer below it.
    if (last < c.n && c.q[last] != 0.0) ++last;
    double err = 0.0;
    for (int k = 1; k <= last; ++k) {
        const double next = k <= balanced ? c.theta_work[k]
                                          : (c.q[k] - c.q[k - 1] - c.interflow_per_layer[k] -
                                             c.exfiltration_per_layer[k] + c.river_inflow_per_layer[k]) *
                                                    c.dt / s.dz[k] +
                                                c.theta_start[k];
        err = std::max(err, std::fabs(c.theta[k] - next));
        if (iteration <= 3) {
            c.theta_mid[k] = (next + c.theta[k]) / 2.0;
        } else {
            const double w = iteration - 3;
            c.theta_mid[k] = (next + w * c.theta_mid[k]) / (w + 1.0);
        }
        c.theta[k] = next;
    }
    return err;
}

}  // namespace

void BalanceLayerWater(soil_column& c, const soil_type_constants& s, const column_settings& set, int passes) {
    BalanceLayers(c, s, set, passes);
}

double UpdateTheta(soil_column& c, const soil_type_constants& s, int iteration) {
    return UpdateContents(c, s, iteration, 0);
}

int IterateColumn(soil_column& c, const soil_type_constants& s, const column_settings& set) {
    double tolerance = kIterationTolerance;
    int i = 0;
    for (;;) {
        CalcHydraulicHeads(c, s, i);
        CalcFluxes(c, s, set);
        const int balanced = BalanceLayers(c, s, set, kBalancingPasses);
        ++i;
        if (i > kLateIterationFrom) tolerance = kLateIterationTolerance;
        const double err = UpdateContents(c, s, i, balanced);
        if (err <= tolerance || i == kMaxIterations) {
            c.iterations_done += i;
            return i;
        }
    }
}

}  // namespace fq
