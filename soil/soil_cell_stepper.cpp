/*
 * Advances one soil column through a model step that is cut into equal sub-steps. Begin copies the
 * cell's float state into the column's working arrays and fixes the sub-step length; SetUpSubstep
 * brings in water and takes out macropore flow, transpiration and evaporation before the column is
 * iterated. TakeIteration then settles river, groundwater, runoff and tracers and adds to the
 * sums, and End writes state and sums back. The column, the groundwater record and a small carry
 * record hold what passes between these calls, so they must run in that order on the same column.
 */
#include "soil/soil_cell_stepper.h"

#include <algorithm>
#include <cmath>

#include "control/soil_class.h"
#include "soil/pond_balance.h"
#include "soil/river_exchange.h"
#include "soil/root_water_uptake.h"
#include "soil/soil_moisture_range.h"

namespace fq {

// The sub-step is bounded by the shortest time dz / (kr * ks) that water needs to cross a layer
// above the groundwater layer. With a 3600 s step and a fastest crossing of 1000 s, ceil(3.6)
// gives 4 sub-steps; a min_dynamic_step of 1200 s would give 3.
int SubstepCount(const soil_type_constants& s, const step_settings& set, float water_input, const float* theta,
                 float groundwater_level) {
    if (set.methode != kDynamicSubsteps) return 1;
    const double step = 60.0 * set.dt_minutes;
    double d = step;
    // At least layer 1 is examined, even when the groundwater stands in the first layer.
    const int last = std::max(IntegerLayer(groundwater_level) - 1, 1);
    for (int j = 1; j <= last; ++j) {
        // With water input the layers count as fully conductive, whatever their present moisture.
        // Otherwise a layer with no conductivity sets no bound, which also keeps the division
        // below away from zero.
        const double kr = water_input != 0.0f ? 1.0 : s.tables.Conductivity(j, theta[j]);
        if (kr > 0.0) d = std::min(d, s.dz[j] / (kr * s.ks[j]));
    }
    return std::max(1, static_cast<int>(std::ceil(step / std::max(set.min_dynamic_step, d))));
}

int ClayLayer(const soil_type_constants& s, float clay_depth) {
    // The negated comparison also sends a NaN depth to 0. For layers of 0.25, 0.25 and 0.5 m, a
    // clay depth of 0.4 m gives layer 2, since 0.25 falls short and 0.5 reaches it.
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
    // Both results are maxima over the valid vegetation layers. Without a valid one they stay at
    // layer 1 and depth 0, and no evaporation is taken.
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
        // Dividing mm per sub-step by F gives the rate in m/s that the uptake works with. This is
        // the demand left after the pond has met its part.
        p.transpiration = c.pot_transpiration[j] / c.F;
        p.coverage = v.coverage;
        double R = v.root_depth;
        root_depth = std::max(root_depth, R);
        // Soil evaporation is charged to a valid layer that has no valid one after it. It is taken
        // once only if the valid layers follow each other without a gap.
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
        // Keeps the deepest level written so far, so that the next vegetation layer clears just
        // that stretch of the shared uptake array.
        touched = std::max(touched, r);
        // Added rather than assigned, because with ponds the entry already holds what the pond
        // supplied.
        c.real_transpiration[j] += static_cast<float>(c.F * WithdrawUptake(c, s, r));

        // E is a reference, so the correction below also reaches the column's own evaporation rate
        // and not just the returned sum.
        double& E = c.evaporation_per_layer[1];
        c.theta[1] -= c.dt * E / s.dz[1];
        if (c.theta[1] < 0.0) {
            // messages is the row's own buffer: one thread writes to it.
            if (messages != nullptr)
                *messages << "attention: bad theta is calculated in after taking evaporation from row " << in.row
                          << ", col " << in.column << ",layer " << 1 << ", Theta-value " << c.theta[1] << "\n";
            // Theta is negative here, so this lowers E by the water that was not there. With theta
            // -0.001, dz 0.1 m and dt 1000 s, E drops by 1e-7 m/s, or 0.1 mm, and theta can then
            // be set to 0 without creating water.
            E += c.theta[1] * s.dz[1] / c.dt;
            c.theta[1] = 0.0;
        }
        evaporation += c.F * E;
        c.deepest_root_layer = std::max(c.deepest_root_layer, r);
    }
    return evaporation;
}

}  // namespace

void soil_cell_stepper::Begin(soil_column& c, const soil_type_constants& s, const step_settings& set,
                              const soil_cell_input& in, soil_cell_state& st, float* real_transpiration,
                              std::ostream* messages) {
    c_ = &c;
    s_ = &s;
    set_ = &set;
    in_ = &in;
    st_ = &st;
    real_transpiration_ = real_transpiration;
    messages_ = messages;
    const int n = c.n;
    nveg_ = static_cast<int>(in.vegetation.size()) - 1;
    iterations_ = 0;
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
    // Without ponds the column's pond is held at 0, and End leaves the state's pond untouched.
    c.pond = set.ponds ? st.pond : 0.0;

    const int substeps = SubstepCount(s, set, in.water_input, st.theta, st.groundwater_level);
    substeps_ = substeps;
    sub_ = 0;
    c.substeps = substeps;
    // dt is in seconds and F turns a rate in m/s into mm per sub-step, so F is 1000 * dt. A 60
    // minute step in 4 sub-steps gives dt = 900 and F = 900000, and a rate of 1e-6 m/s is then 0.9
    // mm.
    c.dt = 60.0 * set.dt_minutes / substeps;
    c.F = 60000.0 * set.dt_minutes / substeps;
    // A tracer record with a count of 0 is treated like none, so later code has just the pointer
    // to test.
    tracers_ = st.tracers != nullptr && st.tracers->count > 0 ? st.tracers : nullptr;
    if (tracers_ != nullptr) StartCellTracers(*tracers_, n, substeps);

    // On entry the state's baseflow is a rate in m/s. End replaces it with mm, so the caller has
    // to supply a rate again before the next step.
    gw_ = groundwater_cell{};
    gw_.baseflow = st.baseflow;
    gw_.theta_u = st.theta_u;
    gw_.Q0 = in.Q0;
    gw_.inverse_recession = in.inverse_recession;
    gw_.substeps = substeps;
    root_depth_ = 0.0;
    sums_ = step_sums{};
    std::vector<double>& transpired_sum = c.transpiration_sum;
    ZeroLevels(transpired_sum.data(), 0, static_cast<int>(transpired_sum.size()) - 1);
    // Holds pointers into the soil constants and the sub-step's F, so it has to be built after c.F
    // is set.
    macro_ = macropore_input{n,
                             s.dz,
                             s.theta_sat_stored.data(),
                             s.soil->PMacroThresh,
                             s.soil->MacroCapacity,
                             s.soil->MacroDepth,
                             s.soil->CapacityRedu,
                             c.F};
}

void soil_cell_stepper::SetUpSubstep() {
    soil_column& c = *c_;
    const soil_type_constants& s = *s_;
    const step_settings& set = *set_;
    const soil_cell_input& in = *in_;
    const int n = c.n;
    const int nveg = nveg_;
    const int substeps = substeps_;
    cell_tracers* const tracers = tracers_;
    ++sub_;
    for (int j = 0; j <= nveg; ++j) {
        c.pot_transpiration[j] = in.pot_transpiration[j] / static_cast<float>(substeps);
        c.real_transpiration[j] = 0.0f;
    }
    double input = in.water_input / static_cast<double>(substeps);
    double siltingup = set.siltingup != siltingup_water::none ? in.siltingup / static_cast<double>(substeps) : 0.0;
    // Clears the column's per-sub-step arrays, among them uptake and evaporation, so it must run
    // before anything below writes to them.
    c.StartSubstep();
    if (tracers != nullptr) TracersIntoSubstep(*tracers, c, s.dz);
    double snow_runoff = 0.0;
    // Over more than 10 mm of solid snow a share of the input bypasses the soil. With 4 mm of
    // input and a fraction of 0.25, 1 mm runs off and 3 mm go on.
    if (in.has_snow && in.snow_solid > 10.0f && input > 0.0) {
        snow_runoff = input * in.snow_runoff_fraction;
        input -= snow_runoff;
    }
    if (set.ponds) {
        // Every input enters the pond, which meets the transpiration first.
        for (int j = 1; j <= nveg; ++j) {
            if (!in.vegetation[j].valid) continue;
            double demand = c.pot_transpiration[j];
            c.real_transpiration[j] += static_cast<float>(TakeTranspirationFromPond(c.pond, demand));
            // The demand the pond could not meet is written back, so the roots are later asked for
            // the remainder only.
            c.pot_transpiration[j] = static_cast<float>(demand);
        }
        // Must come before the pond is raised, because the mixing needs the old pond volume and
        // the arriving water separately.
        if (tracers != nullptr) TracersSurfaceInput(*tracers, input + snow_runoff + siltingup, c.pond);
        c.pond += input + snow_runoff + siltingup;
        // The whole pond is offered to the soil, not just the new water. The two parts now in it
        // are zeroed next, so that neither is counted a second time.
        input = c.pond;
        siltingup = snow_runoff = 0.0;
    } else if (tracers != nullptr) {
        // Silting-up water that runs off directly never mixes with level 0; its tracer is added to
        // the surface runoff after the iteration.
        const double stored = set.siltingup == siltingup_water::water_input ? siltingup : 0.0;
        TracersSurfaceInput(*tracers, input + snow_runoff + stored, 0.0);
    }
    if (set.siltingup == siltingup_water::water_input) {
        input += siltingup;
        siltingup = 0.0;
    }
    c.input_rate = input / c.F;
    double macropore = 0.0;
    // Macropores take water when lakes are off or, in the ponded lake mode, when the cell is no
    // lake or its pond holds less than 1 mm.
    if (set.column.lake_flag == kLakesOff ||
        (set.column.lake_flag == kPondedLakes && (!c.lake_cell || c.pond < 1.0))) {
        // The water at the surface that level 0's substance belongs to.
        const double surface_mm = input + snow_runoff;
        macropore = MacroporeInfiltration(macro_, c.input_rate, c.theta.data(), c.macropore_per_layer.data(),
                                          tracers != nullptr ? tracers->macropore_mm.data() : nullptr);
        if (tracers != nullptr && macropore > 0.0) TracersIntoMacropores(*tracers, c, s.dz, surface_mm);
    }

    const double evaporation = TakeUptake(c, s, in, in.pot_evaporation, substeps, root_depth_, messages_);
    float transpired = 0.0f;
    for (int j = 1; j <= nveg; ++j)
        if (in.vegetation[j].valid) transpired += c.real_transpiration[j];
    c.real_transpiration[0] = transpired + static_cast<float>(evaporation);
#pragma omp simd
    // These copies must follow the uptake and evaporation, so that the iteration starts from the
    // moisture left after both.
    for (int k = 1; k <= n; ++k) c.theta_start[k] = c.theta_mid[k] = c.theta_work[k] = c.theta[k];
    carry_.snow_runoff = snow_runoff;
    carry_.siltingup = siltingup;
    carry_.macropore = macropore;
    carry_.evaporation = evaporation;
}

void soil_cell_stepper::TakeIteration(int iterations) {
    soil_column& c = *c_;
    const soil_type_constants& s = *s_;
    const step_settings& set = *set_;
    const soil_cell_input& in = *in_;
    const int nveg = nveg_;
    cell_tracers* const tracers = tracers_;
    step_sums& sum = sums_;
    const substep_carry carry = carry_;  // [mm]
    iterations_ = iterations;
    SettleRiverInfiltration(c, set.column);
    const groundwater_result g = UpdateGroundwaterTable(c, s, set.column, gw_);

    // A negative q[0] is flow into the soil. With an input rate of 2e-6, q[0] of -1.5e-6 and F =
    // 900000, 1.35 mm infiltrate and 0.45 mm are left as excess.
    const double q0 = c.q[0];
    const double infiltration = q0 < 0.0 ? -q0 * c.F : 0.0;
    double excess = 0.0;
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
        excess = std::max((q0 + c.input_rate + carry.snow_runoff / c.F) * c.F, 0.0);
        surface_runoff = excess + c.gw_inflow_per_layer[0] * c.F;
        ts.surface_runoff_rate = surface_runoff / c.F;
        if (set.siltingup == siltingup_water::direct_runoff) {
            // Added after the tracer's runoff rate is set, so that the transport gets the two
            // waters apart and can mix them by their own concentrations.
            surface_runoff += carry.siltingup;
            ts.siltingup_mm = carry.siltingup;
        }
    }
    // Needs the updated groundwater level and the finished split of the surface water, so it comes
    // after both.
    if (tracers != nullptr) TransportCellTracers(*tracers, c, s.dz, ts);

    sum.drainage += g.drainage_rate * c.F;
    sum.directflow += surface_runoff;
    sum.interflow += g.interflow_rate * c.F;
    double* const transpired_sum = c.transpiration_sum.data();
    for (int j = 0; j <= nveg; ++j) transpired_sum[j] += c.real_transpiration[j];
    sum.recharge += g.recharge;
    // Splits recharge by sign, so that recharge equals percolation plus uprise. Sub-steps of 0.3
    // and -0.1 give a recharge of 0.2, a percolation of 0.3 and an uprise of -0.1.
    sum.percolation += std::max(g.recharge, 0.0);
    sum.uprise += std::min(g.recharge, 0.0);
    sum.real_evaporation += carry.evaporation;
    sum.excess += excess;
    sum.infiltration += infiltration;
    sum.macropore += carry.macropore;
    sum.river_in += c.river_infiltration_rate * c.F;
    sum.river_out += c.exfiltration_rate * c.F;
    // Groundwater delivered to a cell that pumps its irrigation from it.
    if (in.irrigation_from_groundwater) sum.irrigation += std::max(0.0, -static_cast<double>(gw_.baseflow) * c.F);
    sum.baseflow_supplied += g.supplied * c.F;
}

soil_cell_result soil_cell_stepper::End() {
    soil_column& c = *c_;
    const soil_type_constants& s = *s_;
    const step_settings& set = *set_;
    soil_cell_state& st = *st_;
    const int n = c.n;
    const step_sums& sum = sums_;
    soil_cell_result out;
    out.substeps = substeps_;
    out.iterations = iterations_;
    out.drainage = static_cast<float>(sum.drainage);
    out.directflow = static_cast<float>(sum.directflow);
    out.interflow = static_cast<float>(sum.interflow);
    for (int j = 0; j <= nveg_; ++j) real_transpiration_[j] = static_cast<float>(c.transpiration_sum[j]);
    out.recharge = static_cast<float>(sum.recharge);
    out.percolation = static_cast<float>(sum.percolation);
    out.uprise = static_cast<float>(sum.uprise);
    out.real_evaporation = static_cast<float>(sum.real_evaporation);
    out.infiltration_excess = static_cast<float>(sum.excess);
    out.total_infiltration = static_cast<float>(sum.infiltration);
    out.macropore = static_cast<float>(sum.macropore);
    out.river_infiltration = static_cast<float>(sum.river_in);
    out.river_exfiltration = static_cast<float>(sum.river_out);
    out.irrigation = static_cast<float>(sum.irrigation);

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
    st.theta_u = gw_.theta_u;
    // What the sub-steps supplied, not the last rate times their number.
    st.baseflow = static_cast<float>(sum.baseflow_supplied);
    if (set.ponds) st.pond = static_cast<float>(c.pond);
    if (tracers_ != nullptr) EndCellTracers(*tracers_, n);

    // Reads the moisture from the state, so it must follow the loop that writes it back. The soil
    // type's profile value is passed only if the column has the soil type's number of layers,
    // otherwise -1.
    const moisture_column m{s.dz, s.theta_sat, st.theta, n, set.nodata, s.n == n ? s.profile : -1.0};
    const root_zone_moisture moisture = RootZoneAndProfileMoisture(static_cast<float>(root_depth_), m);
    out.sb_1 = moisture.relative;
    // Despite its name this holds a suction, looked up in layer 1's table for the relative
    // moisture in sb_1.
    out.mean_theta = static_cast<float>(s.tables.Suction(1, out.sb_1));
    out.sb_2 = 1000.0f * moisture.water;
    out.root = static_cast<float>(1000.0 * root_depth_);
    return out;
}

}  // namespace fq
