// The soil model's time step around its row loop: the cells' runoff into
// the travel-time zones and statistics, the runoff of every subbasin and
// the step's grids.
#include <cstdio>

#include "framework/console_output.h"
#include "soil/runoff_concentration.h"
#include "soil/unsatzon.h"

namespace {

// The grids written each step by their write codes, in this order; stacks
// are marked.
struct step_grid {
    const char* label;
    bool stack;
};
constexpr step_grid kStepGrids[] = {
    {"SB_1_grid", false},           {"SB_2_grid", false},
    {"ROOTgrid", false},            {"theta", true},
    {"hydraulic_heads", true},      {"geodetic_heads", true},
    {"q_down", true},               {"groundwater_distance", false},
    {"Theta_in_GWLEVEL", false},    {"groundwater_recharge", false},
    {"macropore_infiltration", false}, {"irrigation_amounts", false},
    {"number_of_substeps", false},  {"Capillar_Uprise", false},
    {"Percolation", false},         {"groundwater_level", false},
    {"infiltration_excess", false}, {"infiltration_saturation", false},
    {"directflow", false},          {"interflow", false},
    {"baseflow", false},            {"_river_infiltration_", false},
    {"_river_exfiltration_", false}, {"ponding_storage", false},
    {"drainage_flow", false},
};

void AddToZone(zone_record& e, double weight, double value) {
    e.sx += weight * value;
    e.n += 1.0;
    e.RelCellSum += weight;
}

}  // namespace

zonalstatistic* unsatzonmodellklasse::Statistic(int which) {
    return statistics.series[static_cast<std::size_t>(which)].get();
}

void unsatzonmodellklasse::AddToStatistic(int which, int r, int c, int i, float** grid) {
    zonalstatistic* s = Statistic(which);
    if (s != nullptr && grid != nullptr) s->AddCell(r, c, i, grid[r][c]);
}

void unsatzonmodellklasse::ReportSubbasinValue(int which, int i, double value) {
    std::vector<zone_record>& zones = statistics.zones[static_cast<std::size_t>(which)];
    if (zones.empty()) return;
    zone_record& z = zones[static_cast<std::size_t>(i)];
    z.n = z.RelCellSum = 1.0;
    z.sx = value;
}

void unsatzonmodellklasse::Step(long hour, long day, long month, long year) {
    if (method == 0) return;
    current_hour = hour;
    current_day = day;
    current_month = month;
    current_year = year;
    if (fq::ProgressLineDue(output_interval, hour, hour_shift)) {
        std::string line = fq::ProgressLine(object_name, hour, day, month, year);
        line.insert(line.size() - 1, description);
        fq::WriteLocked(*out, line);
    }
    zoneFZT_QD.Shift();
    zoneFZT_QI.Shift();
    for (auto& s : statistics.series)
        if (s) s->StartStep();
    StartTracerStep();

    StepRows();
    CollectCells();
    ConcentrateRunoff();
    AppendControlCellRecords();

    for (auto& s : statistics.series)
        if (s) s->EndStep(year, month, day, hour);
    WriteStepGrids();
    EndTracerStep();
}

void unsatzonmodellklasse::CollectCells() {
    const std::size_t size = static_cast<std::size_t>(number_of_zones) + 1;
    baseflow_sum_.assign(size, 0.0);
    baseflow_weight_.assign(size, 0.0);
    const bool groundwater = groundwater_switch == 1;
    const bool own_intervals = grids.flow_times != nullptr && surface_routing_active == 0;
    for (int r = 1; r <= nrows; ++r)
        for (int c = row_extents[r].first; c <= row_extents[r].last; ++c) {
            if (!InDomain(r, c)) continue;
            const int i = SubbasinOf(r, c);
            const auto at = static_cast<std::size_t>(i);
            const int z = own_intervals ? static_cast<int>(grids.flow_times[r][c]) : 1;
            const double w = Weight(r, c);
            zone_record& qd = zoneFZT_QD.Entries(0, i)[z];
            zone_record& qi = zoneFZT_QI.Entries(0, i)[z];
            const bool glacier = grids.ice_firn != nullptr && grids.ice_firn[r][c] != nodata;
            if (glacier) {
                // The snow model's cell: its weight counts, its water comes
                // through the snow model's Qg.
                AddToZone(qd, w, 0.0);
                AddToZone(qi, w, 0.0);
                baseflow_weight_[at] += w;
                if (Statistic(fq::kSB_1)) Statistic(fq::kSB_1)->AddCell(r, c, i, 1.0);
                if (Statistic(fq::kSB_2)) Statistic(fq::kSB_2)->AddCell(r, c, i, 1.0);
                if (Statistic(fq::kGWSTAND)) Statistic(fq::kGWSTAND)->AddCell(r, c, i, -1.0);
                if (Statistic(fq::kQB)) Statistic(fq::kQB)->AddCell(r, c, i, 0.0);
            } else {
                AddToZone(qd, w, grids.directflow[r][c]);
                AddToZone(qi, w, grids.interflow[r][c]);
                float** q = groundwater ? grids.river_exfiltration : grids.baseflow;
                baseflow_sum_[at] += w * q[r][c];
                baseflow_weight_[at] += w;
                AddToStatistic(fq::kSB_1, r, c, i, grids.sb_1);
                AddToStatistic(fq::kSB_2, r, c, i, grids.sb_2);
                AddToStatistic(fq::kGWSTAND, r, c, i, grids.groundwater_distance);
                AddToStatistic(fq::kQB, r, c, i, q);
                CollectTracerCell(r, c, i, z, w);
            }
            AddToStatistic(fq::kROOT, r, c, i, grids.root);
            AddToStatistic(fq::kINFEX, r, c, i, grids.infiltration_excess);
            AddToStatistic(fq::kGWN, r, c, i, grids.groundwater_recharge);
            AddToStatistic(fq::kMACRO, r, c, i, grids.macropore_infiltration);
            AddToStatistic(kSubstepsStatistic, r, c, i, grids.number_of_substeps);
            AddToStatistic(fq::kINFILT, r, c, i, grids.total_infiltration);
            AddToStatistic(fq::kGWIN, r, c, i, grids.river_infiltration);
            AddToStatistic(fq::kGWEX, r, c, i, grids.river_exfiltration);
            AddToStatistic(fq::kPOND, r, c, i, grids.ponding_storage);
            AddToStatistic(fq::kQDRAIN, r, c, i, grids.drainage_flow);
        }
}

void unsatzonmodellklasse::ConcentrateRunoff() {
    fq::subbasin_runoff a{QD, QDd, QI, QIi, QBb, Qg};
    for (int i = 1; i <= number_of_zones; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (Qg == nullptr || Qg[0] == nullptr) {
            *out << "Qg[" << i << "] not initialized (may be, tracer module not linked? -> programmers error!)\n";
            throw 57;
        }
        fq::concentration_input in;
        in.dt = time_step;
        in.kelsqd = kelsqd[i];
        in.kelsqi = kelsqi[i];
        in.surface_routing = surface_routing_active != 0;
        in.glacier = !glacier_subbasins.empty() && glacier_subbasins[at] != 0;
        in.baseflow_sum = baseflow_sum_[at];
        in.baseflow_weight = baseflow_weight_[at];
        fq::ConcentrateSubbasinRunoff(zoneFZT_QD, zoneFZT_QI, i, in, a);
        if (zonalstatistic* s = Statistic(fq::kQD)) s->AddCell(0, 0, i, QDd[0][i]);
        // The statistics report the subbasin values.
        ReportSubbasinValue(fq::kQB, i, QBb[0][i]);
        ReportSubbasinValue(fq::kQI, i, QIi[0][i]);
        if (zonalstatistic* s = Statistic(fq::kQg)) s->AddCell(0, 0, i, Qg[0][i]);
    }
}

void unsatzonmodellklasse::WriteStepGrids() {
    if (step_grid_indices_.empty()) {
        for (const step_grid& g : kStepGrids) step_grid_indices_.push_back(OwnedIndex(g.label));
    }
    for (std::size_t k = 0; k < step_grid_indices_.size(); ++k) {
        const int index = step_grid_indices_[k];
        if (index <= 0) continue;
        if (kStepGrids[k].stack) WriteStackGridByCode(index);
        else WriteGridsByCode(index);
    }
}

int unsatzonmodellklasse::OwnedIndex(const std::string& label) const {
    for (const owned_grid& g : owned_)
        if (g.index > 0 && gridinfo[g.index].label && *gridinfo[g.index].label == label) return g.index;
    return 0;
}
