// The reservoirs (SP entries) of an element: set-up, rule tables and their
// place in the routing step, after the TG's outflow is complete.
#include <cstdlib>

#include "routing/routing_element.h"

// Passes the TG's outflow through its reservoirs in series, each one's outflow replacing the TG's
// water and so becoming the next one's inflow. Set-up fills content from the entry's text, which
// ReadReservoirRules needs to limit the starting outflow. In a step, irrigation and abstractions
// draw on the last reservoir only, and what it then holds is offered to irrigation for the next
// step.
void routingclass::SetSpeicherParams(int entry, const std::string& text, int nsub) {
    const int code = std::atoi(text.c_str());
    // The first channel normally sizes these arrays; an element with reservoirs but no channels
    // has to do it here.
    if (ChannelCount() == 0) {
        n_subintervals = nsub;
        const std::size_t n = static_cast<std::size_t>(tracer_count + 1) * static_cast<std::size_t>(nsub + 1);
        tg_outflow.assign(n, 0.0f);
        channel_flow.assign(n, 0.0f);
    }
    const auto i = static_cast<std::size_t>(entry - n_ol - n_sumtrib - n_zl - n_al);
    sp_code.at(i) = code;
    SP_class& r = reservoirs.at(i);
    r.ReadParameters(code, text);
    r.BuildLakeTable();
    r.CreateOutputFile();
    // A lake starts from the soil model's ponds, or they from its volume.
    if (lake_readgrids != 0)
        r.LakeVolumeFromPonding();
    else
        r.SetPondingFromLake(r.content[0]);
}

void routingclass::ReadReservoirRules(std::FILE* control) {
    for (int j = 1; j <= n_sp; ++j) {
        SP_class& r = reservoirs[static_cast<std::size_t>(j)];
        r.ReadRuleTable(control, control_file_path);
        r.outflow = r.RuleOutflow(0, 0, 0, 0, 0.0, dt);
        // The start may not release more than is stored: with dt = 60 and 6000 m3, a rule outflow
        // of 2 m3/s would need 7200 m3, so it drops to 6000 / 60 / 60 = 1.67 m3/s.
        if (r.content[0] < dt * r.outflow * 60.0) r.outflow = r.content[0] / 60.0 / dt;
    }
}

void routingclass::FlushBuffers() {
    for (int i = 1; i <= n_al; ++i) abstractions[static_cast<std::size_t>(i)].FlushToDisk(1);
    for (int j = 1; j <= n_sp; ++j) reservoirs[static_cast<std::size_t>(j)].FlushToDisk(1);
}

void routingclass::RouteThroughReservoirs(long year, long month, long day, long hour, int tg) {
    const bool warmup = month < 1;
    const float own_area = tg_area / rel_area_factor;
    const double S = 60.0 * dt;
    // The abstractions, computed before, are taken from the last reservoir.
    std::vector<float>& values = outflow_values;
    for (int j = 1; j <= n_sp; ++j) {
        SP_class& r = reservoirs[static_cast<std::size_t>(j)];
        const bool last = j == n_sp;
        double wd = 0.0, ab = 0.0;
        if (last && withdrawal != nullptr && maxirrig_from_reservoirs != nullptr && !warmup)
            wd = MmToM3s(maxirrig_from_reservoirs[0][tg], own_area, dt) * S;
        // Both withdrawals reach the balance as volumes of the step in m3, hence the factor S, and
        // stay 0 in a warm-up run.
        if (last && !warmup) ab = MmToM3s(static_cast<float>(abstraction_sum), own_area, dt) * S;
        // Read anew on each pass, because the reservoir before has overwritten the TG's water with
        // its outflow.
        values[0] = static_cast<float>(MmToM3s(work_discharges[0][tg], own_area, dt));
        r.ComputeBalance(work_discharges, values.data(), year, month, day, hour, dt, wd, ab);
        work_discharges[0][tg] = static_cast<float>(M3sToMm(static_cast<float>(r.outflow), own_area, dt));
        for (int l = 1; l <= tracer_count; ++l) work_discharges[l][tg] = static_cast<float>(r.content[static_cast<std::size_t>(l)]);
        // A reservoir yields one value per step, so every sub-interval gets the same water and
        // concentrations.
        for (int l = 0; l <= tracer_count; ++l)
            for (int s = 1; s <= n_subintervals; ++s) flow.sub.at(l, s, tg) = work_discharges[l][tg];
    }
    if (warmup) return;
    OfferReservoirToIrrigation(tg);
    for (int j = 1; j <= n_sp; ++j) reservoirs[static_cast<std::size_t>(j)].RecordOutput(year, month, day, hour);
}

void routingclass::OfferReservoirToIrrigation(int tg) {
    if (maxirrig_from_reservoirs == nullptr || n_sp == 0) return;
    const float own_area = tg_area / rel_area_factor;
    const SP_class& last = reservoirs[static_cast<std::size_t>(n_sp)];
    // The whole volume is offered, as the flow that would empty it in one step: 3600 m3 at dt = 60
    // gives 1 m3/s, then turned into mm.
    maxirrig_from_reservoirs[0][tg] =
        static_cast<float>(M3sToMm(static_cast<float>(last.content[0] / 60.0 / dt), own_area, dt));
    for (int l = 1; l <= tracer_count; ++l)
        maxirrig_from_reservoirs[l][tg] = static_cast<float>(last.content[static_cast<std::size_t>(l)]);
}
