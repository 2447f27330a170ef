/*
 * Carries dissolved substances through the sub-steps of one soil cell and totals what leaves with
 * each runoff component. Levels are copied from the float stacks into double arrays at the start,
 * changed by surface input, groundwater, macropores and transport, and copied back at the end.
 * Level 0 stands for the water at the surface. A tracer is stored either as an amount or as a
 * concentration, and form.amount decides how its flows are added up and read out.
 */
#include "soil/soil_cell_tracers.h"

#include <algorithm>

namespace fq {

void cell_tracers::Resize(int tracer_count, int layers) {
    // A negative count is kept as given but yields no tracer records. The arrays get layers + 1
    // entries because level 0 is the surface.
    count = tracer_count;
    tracers.resize(static_cast<std::size_t>(std::max(tracer_count, 0)));
    for (cell_tracer& t : tracers) t.level.assign(static_cast<std::size_t>(layers) + 1, 0.0);
    work.Resize(layers);
    macropore_mm.assign(static_cast<std::size_t>(layers) + 1, 0.0);
}

void StartCellTracers(cell_tracers& t, int n, int substeps) {
    for (cell_tracer& x : t.tracers) {
        for (int k = 0; k <= n; ++k) x.level[k] = x.stack[k];
        x.qd = x.qi = x.bf = x.ex = 0.0;
        x.qd_water = x.qi_water = x.bf_water = x.ex_water = 0.0;
        // The step's decay is shared out over the sub-steps; a factor of 1 leaves other substances
        // unchanged.
        x.form.decay_per_substep = x.form.radioactive ? DecayPerSubstep(x.decay_per_step, substeps) : 1.0;
    }
}

void TracersIntoSubstep(cell_tracers& t, const soil_column& c, const double* dz) {
    if (!t.groundwater_model) return;
    for (cell_tracer& x : t.tracers)
        if (x.c_gw != nullptr) GroundwaterIntoLayers(c, dz, x.form, x.level.data(), *x.c_gw);
}

void TracersIntoMacropores(cell_tracers& t, const soil_column& c, const double* dz, double water_mm) {
    for (cell_tracer& x : t.tracers)
        MacroporesIntoLayers(x.form, x.level.data(), t.macropore_mm.data(), c.theta.data(), dz, c.n, water_mm);
}

void TracersSurfaceInput(cell_tracers& t, double water_mm, double pond_mm) {
    for (cell_tracer& x : t.tracers) MixSurfaceInput(x.form, x.level[0], x.c_in, water_mm, pond_mm);
}

namespace {

// The surface runoff's tracer of the sub-step, taken from level 0; runoff_mm
// receives the water it leaves with.
double SurfaceRunoff(cell_tracer& x, const tracer_substep& s, double F, double& runoff_mm) {
    // A reference, so that an amount taken by the pond's overflow also leaves level 0. The
    // function returns an amount or a concentration, depending on form.amount.
    double& c0 = x.level[0];
    const bool amount = x.form.amount;
    if (s.ponds) {
        // Only the overflow leaves the pond, with the pond's mixed water.
        runoff_mm = s.pond_overflow_mm;
        if (runoff_mm <= 0.0) return 0.0;
        if (!amount) return c0;
        const double water = s.surface_runoff_rate * F;
        // The overflow takes its share of the surface amount, capped by the highest concentration
        // it can carry. With c0 = 10, 5 mm of water and 2 mm of overflow, the share is 4; a
        // max_conc of 1.5 would cap it at 3.
        const double m = water > 0.0 ? std::min(c0 * std::min(runoff_mm / water, 1.0), runoff_mm * x.form.max_conc)
                                     : 0.0;
        c0 -= m;
        return m;
    }
    double m = SurfaceRunoffTracer(x.form, c0, s.surface_runoff_rate, F);
    runoff_mm = s.surface_runoff_rate * F;
    if (s.siltingup_mm > 0.0) {
        if (x.siltingup) {
            // Both waters in mm: the runoff's own and the silting-up water.
            if (amount) m += s.siltingup_mm * x.c_siltingup;
            else if (runoff_mm + s.siltingup_mm > 0.0)
                m = (x.c_siltingup * s.siltingup_mm + m * runoff_mm) / (runoff_mm + s.siltingup_mm);
        }
        runoff_mm += s.siltingup_mm;
    }
    return m;
}

}  // namespace

void TransportCellTracers(cell_tracers& t, const soil_column& c, const double* dz, const tracer_substep& s) {
    if (t.tracers.empty()) return;
    solute_flows f;
    f.new_gw_layer = IntegerLayer(c.groundwater_level);
    f.surface_runoff_rate = s.surface_runoff_rate;
    f.interflow_rate = s.interflow_rate;
    double baseflow = 0.0, delivered = 0.0, exfiltration = 0.0;
    // Starts at 1 because groundwater inflow at index 0 has reached the surface and is already
    // part of the surface runoff.
    for (int k = 1; k <= c.n; ++k) {
        baseflow += c.baseflow_per_layer[k];
        delivered += c.gw_inflow_per_layer[k];
        exfiltration += c.exfiltration_per_layer[k];
    }
    f.baseflow_rate = baseflow;
    f.groundwater_model = t.groundwater_model;
    f.aquifer_below = t.aquifer_below;
    f.theta_aquifer = t.theta_aquifer;
    // The limits depend on the water flows alone, so they are worked out once and shared by the
    // tracers through t.work.
    LimitOutflows(c, dz, f, t.work);
    // The groundwater delivered into the layers brings its tracer as a
    // negative baseflow mass, so its water counts against the baseflow.
    const double net_baseflow = (baseflow - (t.groundwater_model ? delivered : 0.0)) * c.F;
    for (cell_tracer& x : t.tracers) {
        double c_gw = x.c_gw != nullptr ? *x.c_gw : 0.0;
        solute_outflow out;
        TransportTracer(c, dz, f, x.form, t.work, x.level.data(), c_gw, x.river, out);
        // The concentration after transport goes back to the groundwater, where the next sub-step
        // reads it.
        if (x.c_gw != nullptr) *x.c_gw = static_cast<float>(c_gw);
        double runoff_mm = 0.0;
        const double qd = SurfaceRunoff(x, s, c.F, runoff_mm);
        const double qi_mm = s.interflow_rate * c.F, ex_mm = exfiltration * c.F;
        if (x.form.amount) {
            x.qd += qd;
            x.qi += out.interflow;
            x.bf += out.baseflow;
            x.ex += out.exfiltration;
            x.bf_water += net_baseflow;
        } else {
            // Concentrations from different sub-steps cannot be added, so they are weighted by
            // water here and divided by it at the end: 2 mm at 3 and 1 mm at 6 give 12 / 3 = 4.
            x.qd += qd * runoff_mm;
            x.qi += out.interflow * qi_mm;
            x.bf += out.baseflow * baseflow * c.F;
            x.ex += out.exfiltration * ex_mm;
            x.bf_water += baseflow * c.F;
        }
        x.qd_water += runoff_mm;
        x.qi_water += qi_mm;
        x.ex_water += ex_mm;
    }
}

void EndCellTracers(cell_tracers& t, int n) {
    for (cell_tracer& x : t.tracers)
        for (int k = 0; k <= n; ++k) x.stack[k] = static_cast<float>(x.level[k]);
}

tracer_runoff CellTracerRunoff(const cell_tracer& x, bool groundwater_model) {
    // A component that carried no water, or a net negative amount, reports 0 instead of dividing.
    const auto per = [](double m, double water) { return water > 0.0 ? m / water : 0.0; };
    tracer_runoff r;
    if (x.form.amount) {
        r.qd = static_cast<float>(x.qd);
        r.qi = static_cast<float>(x.qi);
    } else {
        r.qd = static_cast<float>(per(x.qd, x.qd_water));
        r.qi = static_cast<float>(per(x.qi, x.qi_water));
    }
    // Reported as a concentration for both storage forms, unlike qd and qi, which stay amounts for
    // an amount-stored tracer.
    r.baseflow = static_cast<float>(groundwater_model ? per(x.ex, x.ex_water) : per(x.bf, x.bf_water));
    return r;
}

}  // namespace fq
