// The abstractions of a routing element: set-up from the AL entries, and
// in every step the amounts taken from the TG outflow, with the water of
// internal abstractions handed to the inflow of another element.
#include "routing/abstraction_rules.h"
#include "routing/routing_element.h"

void routingclass::SetAblaufModus(int entry, const std::string& text, long year, long month, long day,
                                  long hour) {
    const int i = entry - n_ol - n_sumtrib - n_zl;
    fq::abstraction_entry e = fq::ParseAbstractionEntry(text, *out);
    // An element without channels routes only its own runoff.
    if (tg_outflow.empty()) {
        const std::size_t n = static_cast<std::size_t>(tracer_count + 1) * static_cast<std::size_t>(n_subintervals + 1);
        tg_outflow.assign(n, 0.0f);
        channel_flow.assign(n, 0.0f);
    }
    abstractions.at(static_cast<std::size_t>(i)).ReadParameters(e, year, month, day, hour);
}

void routingclass::ReadAbstractionRules(std::FILE* control_file) {
    for (int i = 1; i <= n_al; ++i) abstractions[static_cast<std::size_t>(i)].ReadRuleTable(control_file, control_file_path);
}

void routingclass::TakeInternalInflow(int k, int M) {
    // The abstraction has written m3/s; the channel routes mm per step.
    const float area_k = channels[static_cast<std::size_t>(k)].geometry.area;
    for (int s = 1; s <= n_subintervals; ++s)
        flow.sub.at(0, s, M) = static_cast<float>(M3sToMm(flow.sub.at(0, s, M), area_k, dt));
    for (int l = 0; l <= tracer_count; ++l) work_discharges[l][M] = flow.sub.at(l, 1, M);
}

void routingclass::RouteAbstractions(long year, long month, long day, long hour, int tg) {
    abstraction_sum = 0.0;
    if (n_al == 0) return;
    const bool warmup = month < 1;
    const float a_tg = tg_area / rel_area_factor;
    // With reservoirs the abstractions draw on the last one's volume, less
    // what irrigation takes from it.
    const SP_class* last = n_sp > 0 ? &reservoirs[static_cast<std::size_t>(n_sp)] : nullptr;
    if (last != nullptr) {
        double taken = 0.0;
        if (withdrawal != nullptr && maxirrig_from_reservoirs != nullptr && !warmup)
            taken = MmToM3s(maxirrig_from_reservoirs[0][tg], a_tg, dt) * 60.0 * dt;
        reservoir_available = static_cast<float>(M3sToMm(static_cast<float>((last->content[0] - taken) / dt / 60.0), a_tg, dt));
    } else {
        reservoir_available = work_discharges[0][tg];
    }
    for (int i = 1; i <= n_al; ++i) {
        AL_class& a = abstractions[static_cast<std::size_t>(i)];
        const float v = a.ComputeAbstraction(work_discharges, abstraction_sum, reservoir_available, year, month, day,
                                             hour);
        outflow_values[0] = static_cast<float>(MmToM3s(v, a_tg, dt));
        for (int l = 1; l <= tracer_count; ++l)
            outflow_values[static_cast<std::size_t>(l)] =
                last != nullptr ? static_cast<float>(last->content[static_cast<std::size_t>(l)]) : work_discharges[l][tg];
        if (!warmup) a.RecordOutput(year, month, day, hour, outflow_values.data());
        if (last == nullptr) {
            work_discharges[0][tg] -= v;
            for (int s = 1; s <= n_subintervals; ++s) flow.sub.at(0, s, tg) -= v;
        }
        if (!a.IsInternal()) continue;
        const int target = n_subbasins + a.Code();
        for (int s = 1; s <= n_subintervals; ++s) {
            flow.sub.at(0, s, target) = outflow_values[0];
            for (int l = 1; l <= tracer_count; ++l) flow.sub.at(l, s, target) = work_discharges[l][tg];
        }
        work_discharges[0][target] = outflow_values[0];
        // The concentrations go along also when the receiving element
        // routes them only in the next step.
        for (int l = 1; l <= tracer_count; ++l) work_discharges[l][target] = work_discharges[l][tg];
    }
}
