/*
 * Splits each subbasin's demand between reservoir and river and derives the factor that scales its
 * delivery. Three passes build on each other: demand and reservoir share, river withdrawals
 * carried downstream through target, then the factors. The last pass replaces the water amounts in
 * maxirrig and from_reservoirs by its results.
 */
#include "surface/irrigation_supply.h"

#include <algorithm>

namespace fq {

namespace {

// Takes q [m3/s] out of the river that record v feeds; the flow in mm over
// the channel's area follows.
void ReduceFlow(riverflow_record& v, double q, double dt) {
    if (v.routing_element == 0) return;
    v.flowm3s -= q;
    v.flow_mm[0] = v.area_km2 > 0.0 ? v.flowm3s / v.area_km2 * dt * 0.06 : 0.0;
    if (v.flowm3s < 0.0) v.flowm3s = v.flow_mm[0] = 0.0;
}

}  // namespace

void LimitSurfaceSupply(const surface_supply_input& in, surface_supply_result& out) {
    const int n = in.n;
    const auto size = static_cast<std::size_t>(n) + 1;
    out.demand.assign(size, 0.0);
    out.reservoir_share.assign(size, 0.0);
    out.factor.assign(size, 1.0);
    out.charged.assign(size, 0);
    out.limited = false;
    if (n < 1) return;
    const zone_record* t = in.table;
    for (int z = 1; z <= n; ++z) {
        const double d = t[z].RelCellSum > 0.0 ? t[z].sx / t[z].RelCellSum : 0.0;
        const double R = in.from_reservoirs[z];
        out.demand[z] = d;
        out.reservoir_share[z] = R <= 0.0 ? 0.0 : std::min(d, R);
    }
    const double total_area = t[0].rel;
    for (int l = 1; l <= n; ++l) {
        const int u = in.target[l];
        if (u < 1 || u > n || out.charged[static_cast<std::size_t>(u)]) continue;
        out.charged[static_cast<std::size_t>(u)] = 1;
        const double rest = out.demand[u] - out.reservoir_share[u];
        const double D = std::max(0.0, std::min(rest, static_cast<double>(in.maxirrig[u])));
        // 1 mm over 1 km2 is 1000 m3 and dt is in minutes: 3 mm over 100 km2 in 1440 min gives 300
        // / 86.4, about 3.47 m3/s.
        const double q = D * total_area * t[u].rel / (0.06 * in.dt);
        if (in.riverflow != nullptr) ReduceFlow(in.riverflow[u], q, in.dt);
        // A chain is at most n long; the bound keeps a faulty topology from looping.
        int steps = 0;
        for (int v = in.target[u]; v > 0 && v <= n && steps < n; v = in.target[v], ++steps) {
            // D is rescaled to v's area: 2 mm over an area share of 0.1 takes 1 mm from a share of
            // 0.2.
            const double M = in.maxirrig[v] - D * t[u].rel / t[v].rel;
            in.maxirrig[v] = static_cast<float>(std::max(M, 0.0));
            if (in.riverflow != nullptr) ReduceFlow(in.riverflow[v], q, in.dt);
        }
    }
    for (int m = 1; m <= n; ++m) {
        const double d = out.demand[m];
        const double r = out.reservoir_share[m];
        const auto rest = static_cast<float>(d - r);
        double M = 1.0;
        // With d = 4, r = 1 and 1.5 mm in the river, M is 0.5 and the factor 0.625.
        if (t[m].sx > 0.0 && rest > 1e-8f) M = std::max(0.0, in.maxirrig[m] / (d - r));
        if (M < 1.0) out.limited = true;
        M = std::min(M, 1.0);
        in.maxirrig[m] = static_cast<float>(M);
        // Compared before from_reservoirs is overwritten below; limited is set even where the
        // river covers the rest and the factor stays 1.
        if (in.from_reservoirs[m] < d) out.limited = true;
        if (d > 0.0) out.factor[m] = (r + M * (d - r)) / d;
        in.from_reservoirs[m] = static_cast<float>(r);
    }
}

}  // namespace fq
