/*
 * Closes a sub-step for one soil column by booking the baseflow into the layers and then placing
 * the water table from the resulting contents. Water delivered from below goes in before the new
 * groundwater layer is sought; water withdrawn comes after, because it starts at that layer and
 * may push it further down. The previous layer and table are read before they are overwritten,
 * since the recharge follows from the move between old and new.
 */
#include "soil/groundwater_table.h"

#include <algorithm>
#include <cmath>

#include "control/soil_class.h"

namespace fq {

namespace {

bool Saturated(const soil_type_constants& s, int k, double theta) { return theta > kSaturatedShare * s.theta_sat[k]; }

// Delivered baseflow (B < 0) fills the column from its lowest unsaturated
// layer upward; what finds no room reaches the surface.
void DeliverBaseflow(soil_column& c, const soil_type_constants& s, double B) {
    int k = c.n;
    while (k >= 1 && Saturated(s, k, c.theta[k])) --k;
    for (; k >= 1 && B < 0.0; --k) {
        // The layer's free room as a rate over the step: 0.05 of free content in 0.2 m over 100 s
        // takes 0.0001 m/s. A stronger inflow fills the layer and the rest goes on to the one
        // above.
        const double cap = (s.theta_sat_stored[k] - c.theta[k]) * s.dz[k] / c.dt;
        if (-B < cap) {
            c.gw_inflow_per_layer[k] = -B;
            c.theta[k] += c.dt * -B / s.dz[k];
            B = 0.0;
        } else {
            c.gw_inflow_per_layer[k] = cap;
            c.theta[k] = s.theta_sat_stored[k];
            B += cap;
        }
    }
    if (B < 0.0) c.gw_inflow_per_layer[0] = -B;
}

// Baseflow leaving the column drains the layers from G1 down to field
// capacity; layers at or below it move the groundwater layer down. The
// rate left unsupplied.
double WithdrawBaseflow(soil_column& c, const soil_type_constants& s, int& G1, double B) {
    for (int k = G1; k <= c.n && B > 0.0; ++k) {
        const double fc = s.theta_fc[k];
        if (c.theta[k] <= fc) {
            // G1 advances in step with k, so a layer that meets the whole remaining demand is left
            // as the groundwater layer.
            ++G1;
            continue;
        }
        const double drop = c.dt * B / s.dz[k];
        if (c.theta[k] - drop >= fc) {
            c.theta[k] -= drop;
            c.baseflow_per_layer[k] = B;
            B = 0.0;
            break;
        }
        c.baseflow_per_layer[k] = (c.theta[k] - fc) * s.dz[k] / c.dt;
        B -= c.baseflow_per_layer[k];
        c.theta[k] = fc;
        ++G1;
    }
    G1 = std::min(G1, c.n);
    return B;
}

}  // namespace

int LowestUnsaturatedLayer(const soil_column& c, const soil_type_constants& s) {
    for (int k = c.n; k >= 1; --k)
        if (!Saturated(s, k, c.theta[k])) return k;
    // A full column also gives 1, so the table's placement tests layer 1 for saturation again.
    return 1;
}

groundwater_result UpdateGroundwaterTable(soil_column& c, const soil_type_constants& s, const column_settings& set,
                                          groundwater_cell& cell) {
    const soil_class& soil = *s.soil;
    groundwater_result out;
    const int G0 = IntegerLayer(c.groundwater_level);
    const double g0 = c.g[0];
    const double w0 = g0 + c.groundwater_distance;
    if (!set.groundwater_model && !set.external_table)
        cell.baseflow = static_cast<float>(cell.Q0 * std::exp(c.groundwater_distance * cell.inverse_recession) /
                                           (c.F * cell.substeps));
    const double B = cell.baseflow;
    if (B < 0.0) DeliverBaseflow(c, s, B);

    for (int k = 1; k < G0; ++k) {
        out.interflow_rate += c.interflow_per_layer[k];
        out.drainage_rate += c.drain_share[k] * c.interflow_per_layer[k];
    }

    int G1 = LowestUnsaturatedLayer(c, s);
    out.supplied = B;
    if (B >= 0.0) {
        out.supplied = B - WithdrawBaseflow(c, s, G1, B);
        // The balance of theta_u and the recharge below need the rate really supplied, not the one
        // asked for.
        cell.baseflow = static_cast<float>(out.supplied);
    }
    c.groundwater_level = static_cast<float>(G1);

    const int k = G1;
    double theta_u = cell.theta_u;
    if (G1 < G0) {
        // The delivered baseflow is left out of this balance, so in the table's formula below it
        // counts as saturated depth and raises the table.
        theta_u = (c.q[k] - c.q[k - 1] - c.interflow_per_layer[k] - c.baseflow_per_layer[k] -
                   c.exfiltration_per_layer[k] + c.river_inflow_per_layer[k]) *
                      c.dt / s.dz[k] +
                  c.theta_start[k];
    } else if (G1 == G0) {
        const double loss = c.q[k - 1] + c.uptake_per_layer[k] + c.evaporation_per_layer[k] + cell.baseflow +
                            c.interflow_per_layer[k] + c.exfiltration_per_layer[k] - c.river_inflow_per_layer[k];
        if (loss > 0.0) theta_u = std::max(theta_u - loss * c.dt / s.dz[k], s.theta_at_thickness[k]);
    } else {
        const double depth = k == 1 && c.n > 1 ? (s.dz[1] + s.dz[2]) / 2.0 : s.dz[k];
        theta_u = soil.ThetaFromSuction(k, depth + c.psi_mean);
    }
    cell.theta_u = static_cast<float>(theta_u);

    // The layer's water is split into theta_u above the table and saturation below it. With 0.2 m
    // thickness, content 0.35, theta_u 0.30 and saturation 0.40, the table stands 0.05 * 0.2 /
    // 0.10 = 0.1 m above the layer's bottom. When theta_u nearly equals saturation the division
    // would blow up, so the table goes to the layer's top.
    double w = 0.0;
    if (k == 1 && Saturated(s, 1, c.theta[1])) w = g0;
    else if (s.theta_sat[k] - theta_u > 0.0001)
        w = c.g[k] + (c.theta[k] - theta_u) * s.dz[k] / (s.theta_sat[k] - theta_u);
    else w = c.g[k - 1];
    w = std::max(w, static_cast<double>(c.g[k]));
    if (k > 1) w = std::min(w, static_cast<double>(c.g[k - 1]));
    c.groundwater_distance = static_cast<float>(w - g0);

    const recharge_input in{w, w0, G0, G1};
    out.recharge = CalcGroundwaterRecharge(c, s, set, in, cell.baseflow);
    return out;
}

double CalcGroundwaterRecharge(const soil_column& c, const soil_type_constants& s, const column_settings& set,
                               const recharge_input& in, float baseflow) {
    const int G0 = in.old_layer, G1 = in.new_layer;
    // Fluxes count positive upward, hence the minus sign for a downward recharge.
    if (set.external_table) return G1 < 2 ? 0.0 : -c.q[G1 - 1] * c.F;
    const auto g = [&](int k) { return static_cast<double>(c.g[k]); };
    double R = 0.0;
    if (G0 == G1) {
        const int k = G1;
        const double ts = s.theta_sat[k];
        if (in.w_old < in.w_new) {
            const double div = g(k - 1) - in.w_old;
            if (div != 0.0) {
                // A rising table fills soil that was unsaturated at the start, so its content then
                // is what counts: a rise of 0.1 m at a deficit of 0.1 gives 10 mm.
                const double tu0 = (s.dz[k] * c.theta_start[k] - (in.w_old - g(k)) * ts) / div;
                R = (in.w_new - in.w_old) * (ts - tu0) * 1000.0;
            }
        } else {
            const double div = g(k - 1) - in.w_new;
            if (div != 0.0)
                R = (in.w_new - in.w_old) * (ts - (c.theta[k] * s.dz[k] - (in.w_new - g(k)) * ts) / div) * 1000.0;
        }
    } else if (G1 < G0) {
        for (int m = G1 + 1; m <= G0; ++m) R += (c.theta[m] - c.theta_start[m]) * s.dz[m] * 1000.0;
        R += (s.theta_sat[G1] - (c.theta[G1] - c.dt * c.gw_inflow_per_layer[G1] / s.dz[G1])) * (in.w_new - g(G1)) *
             1000.0;
    } else {
        R = (g(G0) - in.w_old) * (s.theta_sat[G0] - c.theta[G0]) * 1000.0;
        for (int m = G0 + 1; m <= G1; ++m) R -= s.dz[m] * (c.theta_start[m] - c.theta[m]) * 1000.0;
    }
    // For delivered baseflow the part that found no room cancels here, leaving minus the rate the
    // layers took up.
    R += c.F * (c.gw_inflow_per_layer[0] + baseflow);
    if (set.groundwater_model) R += c.F * (c.exfiltration_rate - c.river_infiltration_rate);
    return R;
}

}  // namespace fq
