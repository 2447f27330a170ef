/*
 * Prepares the channel network for its first time step. The start discharges are copied into the
 * working arrays, the sub-interval store is sized and linked into every routing element, internal
 * abstractions are joined to their inflows, and the network is then routed repeatedly on the same
 * zone discharges. The order matters: elements receive pointers into the store, so it has to have
 * its final size before they are linked.
 */
#include "routing/warmup_runs.h"

#include <algorithm>
#include <cmath>

#include "routing/abfluss.h"
#include "routing/internal_connections.h"
#include "framework/setup_phase_marks.h"

namespace fq {

int WarmupRunCount(long slowest_hours, float dt) {
    // Rounds up so that a started step counts whole: 10 hours at 45 minutes a step are 13.33
    // steps, hence 14 runs. Zero hours still give one run.
    return std::max(1, static_cast<int>(std::ceil(static_cast<double>(slowest_hours) / dt * 60.0)));
}

}  // namespace fq

void abflussmodellklasse::InitRouting() {
    if (method == 0) return;
    if (work_discharges == nullptr) SetInputDischarges(input_discharges);
    const int n = number_of_zones;
    const int rows = tracer_count + 1;
    const int indices = n + section_counts.zl + 1;
    for (int l = 0; l < rows; ++l) {
        for (int i = 1; i <= n; ++i) work_discharges[l][i] = input_discharges[l][i];
        // Entries above the zones belong to the inflows and start empty.
        for (int i = n + 1; i < indices; ++i) work_discharges[l][i] = 0.0f;
    }
    const int nsub = settings.n_subintervals;
    // Sub-intervals count from 1, so one extra place is held per row. Resizing this later would
    // leave the linked elements with stale pointers.
    subinterval_values_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(nsub + 1) *
                                   static_cast<std::size_t>(indices),
                               0.0f);
    routing_flow_arrays arrays;
    arrays.work = work_discharges;
    arrays.sub = {subinterval_values_.data(), nsub, indices};
    arrays.observed = &observed;
    arrays.observed_column = &observed_column;
    subinterval_discharges = arrays.sub;
    for (auto& e : elements) e->LinkFlowArrays(arrays);
    CopyIntoSubintervals();
    ConnectInternalAbstractions();
    for (auto& e : elements) e->InitSubchannelStorages();

    long hours = 0;
    // Summing over all elements treats them as one chain, which is at least as long as the slowest
    // path through the network.
    for (auto& e : elements) hours += e->SlowestWholeHours();
    const int runs = fq::WarmupRunCount(hours, time_step);
    // Links and storages are set up by now; only the warm-up runs are skipped.
    if (lake_readgrids != 0) return;
    *out << "routing the initialization discharges (" << runs << " times)\n";
    std::vector<float> kept(static_cast<std::size_t>(rows) * static_cast<std::size_t>(n + 1));
    for (int r = 0; r < runs; ++r) {
        // Routing may overwrite the zone entries, so they are saved here and put back after the
        // run, giving each run the same zone input.
        for (int l = 0; l < rows; ++l)
            std::copy(work_discharges[l], work_discharges[l] + n + 1, kept.begin() + static_cast<long>(l) * (n + 1));
        CopyIntoSubintervals();
        for (auto& e : elements) e->RouteTimeStep(0, 0, 0, 0);
        *out << ".";
        if (r == 0) fq::MarkSetUpPhase(*out, "routing the initialization discharges");
        // The inflow entries keep what the run left.
        for (int l = 0; l < rows; ++l)
            std::copy(kept.begin() + static_cast<long>(l) * (n + 1) + 1, kept.begin() + static_cast<long>(l + 1) * (n + 1),
                      work_discharges[l] + 1);
    }
    *out << "\n";
}

void abflussmodellklasse::CopyIntoSubintervals() {
    const subinterval_array& sub = subinterval_discharges;
    // Every sub-interval gets the full value of the step, not a fraction of it.
    for (int l = 0; l <= tracer_count; ++l)
        for (int s = 1; s <= sub.nsub; ++s)
            for (int j = 1; j < sub.n; ++j) sub.at(l, s, j) = work_discharges[l][j];
}

void abflussmodellklasse::ConnectInternalAbstractions() {
    std::vector<fq::internal_link_element> links;
    for (std::size_t d = 0; d < elements.size(); ++d) {
        routingclass& e = *elements[d];
        fq::internal_link_element l;
        l.description = static_cast<int>(d) + 1;
        l.tg_code = e.tg_code;
        l.tg_index = zone_code_index[e.tg_code];
        l.tg_area = e.tg_area;
        l.rel_area_factor = e.rel_area_factor;
        for (int i = 1; i <= e.n_zl; ++i)
            if (e.zl_mode[static_cast<std::size_t>(i)] == fq::kInflowIntern)
                l.intern_inflows.push_back(e.zl_number[static_cast<std::size_t>(i)]);
        // Pointers into the element's own abstractions are handed over, not copies.
        for (int i = 1; i <= e.n_al; ++i) l.abstractions.push_back(&e.abstractions[static_cast<std::size_t>(i)]);
        links.push_back(std::move(l));
    }
    fq::ConnectInternalInflows(links, *out);
}
