#include "soil/soil_cell_step.h"

#include <algorithm>
#include <cmath>

#include "control/soil_class.h"
#include "soil/groundwater_table.h"
#include "soil/macropore_infiltration.h"
#include "soil/pond_balance.h"
#include "soil/richards_solver.h"
#include "soil/river_exchange.h"
#include "soil/root_water_uptake.h"
#include "soil/soil_moisture_range.h"

namespace fq {

int SubstepCount(const soil_type_constants& s, const step_settings& set, float water_input, const float* theta,
                 float groundwater_level) {
    if (set.methode != 3) return 1;
    const double step = 60.0 * set.dt_minutes;
    double d = step;
    const int last = std::max(IntegerLayer(groundwater_level) - 1, 1);
    for (int j = 1; j <= last; ++j) {
        const double kr = water_input != 0.0f ? 1.0 : s.tables.Conductivity(j, theta[j]);
        if (kr > 0.0) d = std::min(d, s.dz[j] / (kr * s.ks[j]));
    }
    return std::max(1, static_cast<int>(std::ceil(step / std::max(set.min_dynamic_step, d))));
}

int ClayLayer(const soil_type_constants& s, float clay_depth) {
    if (!(clay_depth > 0.0f)) return 0;
    double depth = 0.0;
    for (int k = 1; k <= s.n; ++k) {
        depth += s.dz[k];
        if (depth >= clay_depth) return k;
    }
    return s.n;
}

namespace {

// Uptake and soil evaporation of every vegetation layer; the soil
// evaporation [mm] of the sub-step.
double TakeUptake(soil_column& c, const soil_type_constants& s, const soil_cell_input& in, double Ep,
                  int substeps, double& root_depth, std::ostream* messages) {
    const int nveg = static_cast<int>(in.vegetation.size()) - 1;
    double evaporation = 0.0;
    c.deepest_root_layer = 1;
    root_depth = 0.0;
    double* const uptake = c.uptake_per_layer.data();
    int touched = 0;
    for (int j = 1; j <= nveg; ++j) {
        const vegetation_input& v = in.vegetation[j];
        if (!v.valid) {
            c.real_transpiration[j] = 0.0f;
            continue;
        }
        uptake_parameters p;
        p.transpiration = c.pot_transpiration[j] / c.F;
        p.coverage = v.coverage;
        double R = v.root_depth;
        root_depth = std::max(root_depth, R);
        const bool lowest = j == nveg || !in.vegetation[j + 1].valid;
        p.evaporation = lowest ? Ep / substeps / c.F : 0.0;
        p.root_dist = v.root_dist;
        p.h_redu_dry = v.h_redu_dry;
        p.t_redu_wet = v.t_redu_wet;
        p.limit_redu_wet = v.limit_redu_wet;
        // StartSubstep zeroed both; a layer before this one wrote only
        // uptake 1..touched and evaporation 1.
        ZeroLevels(uptake, 1, touched);
        c.evaporation_per_layer[1] = 0.0;
        const int r = RootWaterUptake(c, s, p, R);
        touched = std::max(touched, r);
        c.real_transpiration[j] += static_cast<float>(c.F * WithdrawUptake(c, s, r));

        double& E = c.evaporation_per_layer[1];
        c.theta[1] -= c.dt * E / s.dz[1];
        if (c.theta[1] < 0.0) {
            if (messages != nullptr) {
#pragma omp critical
                *messages << "attention: bad theta is calculated in after taking evaporation from row " << in.row
                          << ", col " << in.column << ",layer " << 1 << ", Theta-value " << c.theta[1] << "\n";
            }
            E += c.theta[1] * s.dz[1] / c.dt;
            c.theta[1] = 0.0;
        }
        evaporation += c.F * E;
        c.deepest_root_layer = std::max(c.deepest_root_layer, r);
    }
    return evaporation;
}

}  // namespace

soil_cell_result StepSoilCell(soil_column& c, const soil_type_constants& s, const step_settings& set,
                              const soil_cell_input& in, soil_cell_state& st, float* real_transpiration,
                              std::ostream* messages) {
    const int n = c.n;
    const int nveg = static_cast<int>(in.vegetation.size()) - 1;
    soil_cell_result out;
    c.SetElevations(st.g);
    // Here and below the arrays copied between are distinct.
#pragma omp simd
    for (int k = 0; k <= n; ++k) {
        c.theta[k] = st.theta[k];
        c.h[k] = st.heads[k];
    }
    c.groundwater_level = st.groundwater_level;
    c.groundwater_distance = st.groundwater_distance;
    // Below the table the last head computation meets saturated layers.
    c.psi_mean = 0.0;
    c.channel_density = in.channel_density;
    c.tan_beta = in.tan_beta;
    c.drainage_level = in.drainage_level;
    c.drain_spacing = in.drain_spacing;
    c.clay_layer = ClayLayer(s, in.clay_depth);
    c.river = in.river;
    c.lake_cell = in.lake_cell;
    c.pond = set.ponds ? st.pond : 0.0;

    const int substeps = SubstepCount(s, set, in.water_input, st.theta, st.groundwater_level);
    out.substeps = substeps;
    c.substeps = substeps;
    c.dt = 60.0 * set.dt_minutes / substeps;
    c.F = 60000.0 * set.dt_minutes / substeps;
    cell_tracers* tracers = st.tracers != nullptr && st.tracers->count > 0 ? st.tracers : nullptr;
    if (tracers != nullptr) StartCellTracers(*tracers, n, substeps);

    groundwater_cell gw;
    gw.baseflow = st.baseflow;
    gw.theta_u = st.theta_u;
    gw.Q0 = in.Q0;
    gw.inverse_recession = in.inverse_recession;
    gw.substeps = substeps;
    double baseflow_supplied = 0.0;
    double root_depth = 0.0;
    // Sums in double: a step may have many sub-steps.
    double drainage = 0.0, directflow = 0.0, interflow = 0.0, recharge = 0.0, percolation = 0.0, uprise = 0.0;
    double real_evaporation = 0.0, excess = 0.0, infiltration = 0.0, macropore = 0.0;
    double river_in = 0.0, river_out = 0.0, irrigation = 0.0;
    std::vector<double>& transpired_sum = c.transpiration_sum;
    ZeroLevels(transpired_sum.data(), 0, static_cast<int>(transpired_sum.size()) - 1);
    const macropore_input macro{n,
                                s.dz,
                                s.theta_sat_stored.data(),
                                s.soil->PMacroThresh,
                                s.soil->MacroCapacity,
                                s.soil->MacroDepth,
                                s.soil->CapacityRedu,
                                c.F};
    for (int sub = 1; sub <= substeps; ++sub) {
        for (int j = 0; j <= nveg; ++j) {
            c.pot_transpiration[j] = in.pot_transpiration[j] / static_cast<float>(substeps);
            c.real_transpiration[j] = 0.0f;
        }
        double P = in.water_input / static_cast<double>(substeps);
        double U = set.siltingup != siltingup_water::none ? in.siltingup / static_cast<double>(substeps) : 0.0;
        c.StartSubstep();
        if (tracers != nullptr) TracersIntoSubstep(*tracers, c, s.dz);
        double Rs = 0.0;
        if (in.has_snow && in.snow_solid > 10.0f && P > 0.0) {
            Rs = P * in.snow_runoff_fraction;
            P -= Rs;
        }
        if (set.ponds) {
            // Every input enters the pond, which meets the transpiration first.
            for (int j = 1; j <= nveg; ++j) {
                if (!in.vegetation[j].valid) continue;
                double demand = c.pot_transpiration[j];
                c.real_transpiration[j] += static_cast<float>(TakeTranspirationFromPond(c.pond, demand));
                c.pot_transpiration[j] = static_cast<float>(demand);
            }
            if (tracers != nullptr) TracersSurfaceInput(*tracers, P + Rs + U, c.pond);
            c.pond += P + Rs + U;
            P = c.pond;
            U = Rs = 0.0;
        } else if (tracers != nullptr) {
            const double stored = set.siltingup == siltingup_water::water_input ? U : 0.0;
            TracersSurfaceInput(*tracers, P + Rs + stored, 0.0);
        }
        if (set.siltingup == siltingup_water::water_input) {
            P += U;
            U = 0.0;
        }
        c.input_rate = P / c.F;
        double M = 0.0;
        if (set.column.lake_flag == 0 || (set.column.lake_flag == 1 && (!c.lake_cell || c.pond < 1.0))) {
            // The water at the surface that level 0's substance belongs to.
            const double surface_mm = P + Rs;
            M = MacroporeInfiltration(macro, c.input_rate, c.theta.data(), c.macropore_per_layer.data(),
                                      tracers != nullptr ? tracers->macropore_mm.data() : nullptr);
            if (tracers != nullptr && M > 0.0) TracersIntoMacropores(*tracers, c, s.dz, surface_mm);
        }

        const double evaporation = TakeUptake(c, s, in, in.pot_evaporation, substeps, root_depth, messages);
        float transpired = 0.0f;
        for (int j = 1; j <= nveg; ++j)
            if (in.vegetation[j].valid) transpired += c.real_transpiration[j];
        c.real_transpiration[0] = transpired + static_cast<float>(evaporation);
#pragma omp simd
        for (int k = 1; k <= n; ++k) c.theta_start[k] = c.theta_mid[k] = c.theta_work[k] = c.theta[k];

        out.iterations = IterateColumn(c, s, set.column);
        SettleRiverInfiltration(c, set.column);
        const groundwater_result g = UpdateGroundwaterTable(c, s, set.column, gw);

        const double q0 = c.q[0];
        const double I = q0 < 0.0 ? -q0 * c.F : 0.0;
        double X = 0.0;
        double surface_runoff = 0.0;  // [mm]
        tracer_substep ts;
        ts.interflow_rate = g.interflow_rate;
        ts.ponds = set.ponds;
        if (set.ponds) {
            ts.surface_runoff_rate = std::max(c.input_rate + c.gw_inflow_per_layer[0] + q0, 0.0);
            // What the soil did not take stays in the pond with the
            // groundwater that reached the surface; only the overflow runs off.
            const pond_outflow p = PondOverflow((c.input_rate + c.gw_inflow_per_layer[0] + q0) * c.F, in.max_pond);
            c.pond = p.pond;
            surface_runoff = p.runoff;
            ts.pond_overflow_mm = p.runoff;
        } else {
            // Water pushed up through the surface runs off with the input
            // the soil did not take.
            X = std::max((q0 + c.input_rate + Rs / c.F) * c.F, 0.0);
            surface_runoff = X + c.gw_inflow_per_layer[0] * c.F;
            ts.surface_runoff_rate = surface_runoff / c.F;
            if (set.siltingup == siltingup_water::direct_runoff) {
                surface_runoff += U;
                ts.siltingup_mm = U;
            }
        }
        if (tracers != nullptr) TransportCellTracers(*tracers, c, s.dz, ts);

        drainage += g.drainage_rate * c.F;
        directflow += surface_runoff;
        interflow += g.interflow_rate * c.F;
        for (int j = 0; j <= nveg; ++j) transpired_sum[j] += c.real_transpiration[j];
        recharge += g.recharge;
        percolation += std::max(g.recharge, 0.0);
        uprise += std::min(g.recharge, 0.0);
        real_evaporation += evaporation;
        excess += X;
        infiltration += I;
        macropore += M;
        river_in += c.river_infiltration_rate * c.F;
        river_out += c.exfiltration_rate * c.F;
        // Groundwater delivered to a cell that pumps its irrigation from it.
        if (in.irrigation_from_groundwater) irrigation += std::max(0.0, -static_cast<double>(gw.baseflow) * c.F);
        baseflow_supplied += g.supplied * c.F;
    }
    out.drainage = static_cast<float>(drainage);
    out.directflow = static_cast<float>(directflow);
    out.interflow = static_cast<float>(interflow);
    for (int j = 0; j <= nveg; ++j) real_transpiration[j] = static_cast<float>(transpired_sum[j]);
    out.recharge = static_cast<float>(recharge);
    out.percolation = static_cast<float>(percolation);
    out.uprise = static_cast<float>(uprise);
    out.real_evaporation = static_cast<float>(real_evaporation);
    out.infiltration_excess = static_cast<float>(excess);
    out.total_infiltration = static_cast<float>(infiltration);
    out.macropore = static_cast<float>(macropore);
    out.river_infiltration = static_cast<float>(river_in);
    out.river_exfiltration = static_cast<float>(river_out);
    out.irrigation = static_cast<float>(irrigation);

    // One pass for the three; θ_0 is not the column's.
    st.heads[0] = static_cast<float>(c.h[0]);
    st.q_down[0] = static_cast<float>(c.q[0]);
#pragma omp simd
    for (int k = 1; k <= n; ++k) {
        st.theta[k] = static_cast<float>(c.theta[k]);
        st.heads[k] = static_cast<float>(c.h[k]);
        st.q_down[k] = static_cast<float>(c.q[k]);
    }
    st.groundwater_level = c.groundwater_level;
    st.groundwater_distance = c.groundwater_distance;
    st.theta_u = gw.theta_u;
    // What the sub-steps supplied, not the last rate times their number.
    st.baseflow = static_cast<float>(baseflow_supplied);
    if (set.ponds) st.pond = static_cast<float>(c.pond);
    if (tracers != nullptr) EndCellTracers(*tracers, n);

    const moisture_column m{s.dz, s.theta_sat, st.theta, n, set.nodata, s.n == n ? s.profile : -1.0};
    const root_zone_moisture moisture = RootZoneAndProfileMoisture(static_cast<float>(root_depth), m);
    out.sb_1 = moisture.relative;
    out.mean_theta = static_cast<float>(s.tables.Suction(1, out.sb_1));
    out.sb_2 = 1000.0f * moisture.water;
    out.root = static_cast<float>(1000.0 * root_depth);
    return out;
}

}  // namespace fq
