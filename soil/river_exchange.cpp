/*
 * Computes, for each iteration of a column, the water it exchanges with its river reach.
 * RiverExchange clears the layer terms and compares the groundwater elevation w with the bed
 * elevation e, which selects Exfiltrate or Reinfiltrate. The latter claims water through
 * TakeFromReach and keeps the claim in c.river.reserved, so a repeated iteration replaces its
 * earlier claim instead of adding to it. SettleRiverInfiltration must follow the iterations of a
 * sub-step: it returns the surplus and clears the claim.
 */
#include "soil/river_exchange.h"

#include <algorithm>
#include <atomic>

#include "framework/riverflow_table.h"

namespace fq {

// With flowm3s 5, river_infiltration 4, held 1 and wanted 3, the others hold 3, so the share is 2
// and the new total 5. A failed exchange reloads now, and the share is worked out again from the
// fresh total.
double TakeFromReach(riverflow_record& reach, double wanted, double held) {
    std::atomic_ref<double> taken(reach.river_infiltration);
    double now = taken.load(std::memory_order_relaxed);
    for (;;) {
        const double others = now - held;
        const double share = std::min(std::max(wanted, 0.0), std::max(reach.flowm3s - others, 0.0));
        if (taken.compare_exchange_weak(now, others + share, std::memory_order_acq_rel, std::memory_order_relaxed))
            return share;
    }
}

void SettleRiverInfiltration(soil_column& c, const column_settings& set) {
    if (c.river.record == nullptr) return;
    // The column's rate applies to one sub-step, the reach's total is a mean over the step, hence
    // the division by substeps.
    const double kept = c.river_infiltration_rate * set.cellsize * set.cellsize / c.substeps;
    // The balancing only lowers what the column takes.
    const double back = std::min(kept - c.river.reserved, 0.0);
    if (back != 0.0) std::atomic_ref<double>(c.river.record->river_infiltration).fetch_add(back);
    c.river.reserved = 0.0;
}

namespace {

// The bed layer: the first whose cumulated thickness reaches the bed depth.
int BedLayer(const soil_type_constants& s, double depth) {
    double z = 0.0;
    for (int k = 1; k <= s.n; ++k) {
        z += s.dz[k];
        if (z >= depth) return k;
    }
    return s.n;
}

// Rate that would fill layer k within dt, from the mean of theta_start and theta_mid; 0 when that
// mean exceeds saturation.
double Room(const soil_column& c, const soil_type_constants& s, int k) {
    return std::max((s.theta_sat_stored[k] - (c.theta_start[k] + c.theta_mid[k]) / 2.0) * s.dz[k] / c.dt, 0.0);
}

void Exfiltrate(soil_column& c, const soil_type_constants& s, const column_settings& set, int kr, double e,
                double w) {
    c.river_infiltration_rate = 0.0;
    const int G = IntegerLayer(c.groundwater_level);
    // Flow through the bed as a rate over the cell's area; it is the upper limit for the sum of
    // the layer terms below.
    const double X = c.river.kolmation > 0.0 ? c.river.kolmation * (w - e) * c.river.width / set.cellsize : 0.0;
    const double drainable = static_cast<float>((c.theta_start[G] + c.theta_mid[G]) / 2.0) - s.theta_fc[G];
    const int from = G < kr ? G : kr;
    const double a = (G < kr ? w - c.g[G] : w - e) * drainable / c.dt;
    c.exfiltration_per_layer[from] = std::clamp(a, 0.0, X);
    double rest = X - c.exfiltration_per_layer[from];
    // The saturated layers between the groundwater layer and the bed give
    // their own water above field capacity.
    for (int m = G + 1; m <= kr - 1 && rest > 0.0; ++m) {
        const double own = ((c.theta_start[m] + c.theta_mid[m]) / 2.0 - s.theta_fc[m]) * s.dz[m] / c.dt;
        const double t = std::clamp(own, 0.0, rest);
        c.exfiltration_per_layer[m] = t;
        rest -= t;
    }
    c.exfiltration_rate = X - rest;
}

void Reinfiltrate(soil_column& c, const soil_type_constants& s, const column_settings& set, int kr, double e,
                  double w) {
    c.exfiltration_rate = 0.0;
    const double area = set.cellsize * set.cellsize;
    const riverflow_record& reach = *c.river.record;
    const double b = c.river.width;
    // Flow over speed gives the wetted cross-section, and dividing by the width gives the water
    // depth; without speed the depth counts as 0.
    const double h_w = (reach.speed > 0.0 ? reach.flowm3s / reach.speed : 0.0) / b;
    const int G = IntegerLayer(c.groundwater_level);
    const double head = G < kr ? w : c.h[kr];
    double I = 0.0;  // [m3/s]
    if (c.river.kolmation > 0.0) I = std::max(b * c.river.kolmation * (e + h_w - head) * set.cellsize, 0.0);

    // The layers it may fill: the bed layer down to the groundwater layer,
    // then upward the layers wholly below the river's water surface.
    const double surface_depth = c.river.depth - h_w;
    const double g0 = c.g[0];
    // The upper edge of layer top - 1 is g[top - 2], so a layer cut by the water surface is left
    // out.
    int top = kr;
    while (top > 1 && g0 - c.g[top - 2] >= surface_depth) --top;
    double room = 0.0;
    for (int k = kr; k <= G; ++k) room += Room(c, s, k);
    for (int k = kr - 1; k >= top; --k) room += Room(c, s, k);

    const double wanted = std::min(I, room * area);
    // With 4 substeps, an area of 10000 m2 and 0.02 m3/s wanted, 0.005 is claimed as the step's
    // mean; granted in full, it becomes 2e-6 m/s in the next line.
    c.river.reserved = TakeFromReach(*c.river.record, wanted / c.substeps, c.river.reserved);
    double rest = c.river.reserved * c.substeps / area;  // [m/s]
    const double total = rest;
    const auto fill = [&](int k) {
        const double t = std::min(rest, Room(c, s, k));
        c.river_inflow_per_layer[k] = t;
        rest -= t;
    };
    for (int k = kr; k <= G && rest > 0.0; ++k) fill(k);
    for (int k = kr - 1; k >= top && rest > 0.0; --k) fill(k);
    c.river_infiltration_rate = total - rest;
}

}  // namespace

void RiverExchange(soil_column& c, const soil_type_constants& s, const column_settings& set) {
    if (set.surface_water_interaction < 1) return;
    // Both branches write only the layers they reach, so terms of the previous iteration would
    // otherwise remain.
    for (int k = 1; k <= c.n; ++k) c.river_inflow_per_layer[k] = c.exfiltration_per_layer[k] = 0.0;
    if (set.lake_flag == kPondedLakes && c.lake_cell && c.pond >= 1.0) return;
    if (set.lake_flag != kLakesOff && set.lake_flag != kPondedLakes) return;
    if (!(c.river.depth > 0.0 && c.river.width > 0.0)) return;
    const int kr = BedLayer(s, c.river.depth);
    const double e = c.g[0] - c.river.depth;
    const double w = c.g[0] + static_cast<double>(c.groundwater_distance);
    if (w > e) Exfiltrate(c, s, set, kr, e, w);
    else if (set.surface_water_interaction >= 2 && c.river.record != nullptr) Reinfiltrate(c, s, set, kr, e, w);
}

}  // namespace fq
