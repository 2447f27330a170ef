// The soil model's time step around its row loop: the cells' runoff into
// the travel-time zones and statistics, the runoff of every subbasin and
// the step's grids.
#include <cstdio>

#include "framework/error_codes.h"
#include "framework/console_output.h"
#include "framework/grid_labels.h"
#include "framework/parallel_rows.h"
#include "framework/row_blocks.h"
#include "framework/travel_time_blocks.h"
#include "soil/runoff_concentration.h"
#include "soil/unsatzon.h"

namespace {

// The grids written each step by their write codes, in this order; stacks
// are marked.
struct step_grid {
    // The name under which WriteStepGrids looks up the grid's index.
    const char* label;
    // Chooses the writer: WriteStackGridByCode when true, WriteGridsByCode when false.
    bool stack;
};
// The position in this table is also the position in step_grid_indices_, so the two must keep the
// same order and length.
constexpr step_grid kStepGrids[] = {
    {fq::labels::kSb1, false},
    {fq::labels::kSb2, false},
    {fq::labels::kRootGrid, false},
    {fq::labels::kTheta, true},
    {fq::labels::kHydraulicHeads, true},
    {fq::labels::kGeodeticHeads, true},
    {fq::labels::kQDown, true},
    {fq::labels::kGroundwaterDistance, false},
    {fq::labels::kThetaInGwLevel, false},
    {fq::labels::kGroundwaterRecharge, false},
    {fq::labels::kMacroporeInfiltration, false},
    {fq::labels::kIrrigationAmounts, false},
    {fq::labels::kNumberOfSubsteps, false},
    {fq::labels::kCapillaryUprise, false},
    {fq::labels::kPercolation, false},
    {fq::labels::kGroundwaterLevel, false},
    {fq::labels::kInfiltrationExcess, false},
    {fq::labels::kInfiltrationSaturation, false},
    {fq::labels::kDirectflow, false},
    {fq::labels::kInterflow, false},
    {fq::labels::kBaseflow, false},
    {fq::labels::kRiverInfiltration, false},
    {fq::labels::kRiverExfiltration, false},
    {fq::labels::kPondingStorage, false},
    {fq::labels::kDrainageFlow, false},
};

// Adds one cell to a travel-time entry: the weighted value, a count of one and the weight. Two
// cells with weights 0.5 and 0.25 and values 4 and 8 give sx = 4, n = 2 and rel_cell_sum = 0.75. A
// value of 0 still raises the count and the weight.
void AddToZone(fq::entry_sums& e, double weight, double value) {
    e.sx += weight * value;
    e.n += 1.0;
    e.rel_cell_sum += weight;
}

}  // namespace

// The pointer is borrowed from the series' owner and is null where no such series was created, so
// callers test it first.
zonalstatistic* unsatzonmodellklasse::Statistic(int which) {
    return statistics.series[static_cast<std::size_t>(which)].get();
}

// Picks the series that are switched on, then feeds them in a single pass over the domain. The
// cells go into sums per block, which are added to the series after the parallel loop.
void unsatzonmodellklasse::CollectCellStatistics() {
    // The series of the cells' grids; a glacier cell (the snow model's)
    // reports a fixed value to the first four.
    struct cell_series {
        zonalstatistic* series;
        // May be null for a grid that is not in use; the series then gets nothing from ordinary
        // cells.
        float** grid;
        bool fixed_on_glacier;
        double glacier_value;
    };
    // With groundwater_switch at 1 the river exfiltration takes the place of the baseflow, the
    // same choice CollectCells makes for the subbasin sums.
    float** q = groundwater_switch == 1 ? grids.river_exfiltration : grids.baseflow;
    const cell_series all[] = {
        {Statistic(fq::kSB_1), grids.sb_1, true, 1.0},
        {Statistic(fq::kSB_2), grids.sb_2, true, 1.0},
        {Statistic(fq::kGWSTAND), grids.groundwater_distance, true, -1.0},
        {Statistic(fq::kQB), q, true, 0.0},
        {Statistic(fq::kROOT), grids.root, false, 0.0},
        {Statistic(fq::kINFEX), grids.infiltration_excess, false, 0.0},
        {Statistic(fq::kGWN), grids.groundwater_recharge, false, 0.0},
        {Statistic(fq::kMACRO), grids.macropore_infiltration, false, 0.0},
        {Statistic(kSubstepsStatistic), grids.number_of_substeps, false, 0.0},
        {Statistic(fq::kINFILT), grids.total_infiltration, false, 0.0},
        {Statistic(fq::kGWIN), grids.river_infiltration, false, 0.0},
        {Statistic(fq::kGWEX), grids.river_exfiltration, false, 0.0},
        {Statistic(fq::kPOND), grids.ponding_storage, false, 0.0},
        {Statistic(fq::kQDRAIN), grids.drainage_flow, false, 0.0},
    };
    std::vector<cell_series> on;
    for (const cell_series& s : all)
        if (s.series != nullptr && s.series->IsOn()) on.push_back(s);
    // Without an active series the pass over the domain is saved.
    if (on.empty()) return;
    // Fixed blocks of rows in parallel, added in block order.
    const fq::row_blocks blocks = fq::RowBlocks(nrows);
    for (const cell_series& s : on) s.series->StartBlocks(blocks);
    fq::ParallelForEachDomainCellInBlocks(Domain(), blocks, [&](int b, int r, int c) {
        const int i = SubbasinOf(r, c);
        const bool glacier = grids.ice_firn != nullptr && grids.ice_firn[r][c] != nodata;
        for (const cell_series& s : on) {
            // The glacier case is tested before the grid, so the fixed value is reported even
            // where the grid is null.
            if (glacier && s.fixed_on_glacier) s.series->AddCellToBlock(b, r, c, i, s.glacier_value);
            else if (s.grid != nullptr) s.series->AddCellToBlock(b, r, c, i, s.grid[r][c]);
        }
    });
    // Adding in block order keeps the rounding of the sums independent of which thread finished
    // first.
    for (const cell_series& s : on) s.series->AddBlocks();
}

// Overwrites the subbasin's record instead of adding to it. With count and weight at 1, dividing
// sx by either gives back the value itself. An empty vector means there is no record to fill, and
// the call does nothing.
void unsatzonmodellklasse::ReportSubbasinValue(int which, int i, double value) {
    std::vector<zone_record>& zones = statistics.zones[static_cast<std::size_t>(which)];
    if (zones.empty()) return;
    zone_record& z = zones[static_cast<std::size_t>(i)];
    z.n = z.RelCellSum = 1.0;
    z.sx = value;
}

// Runs one time step, and the order matters: the zones are shifted and the series started before
// anything is added, StepRows comes before CollectCells reads the cells' flows, and
// ConcentrateRunoff needs the sums that CollectCells leaves behind.
void unsatzonmodellklasse::Step(long hour, long day, long month, long year) {
    if (method == 0) return;
    current_hour = hour;
    current_day = day;
    current_month = month;
    current_year = year;
    if (fq::ProgressLineDue(output_interval, hour, hour_shift)) {
        std::string line = fq::ProgressLine(object_name, hour, day, month, year);
        // Inserted before the line's last character, so that the ending stays at the end.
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

    // Comes after ConcentrateRunoff, which still adds the subbasins' QD and Qg values to their
    // series.
    for (auto& s : statistics.series)
        if (s) s->EndStep(year, month, day, hour);
    WriteStepGrids();
    EndTracerStep();
}

void unsatzonmodellklasse::CollectCells() {
    // Subbasins are numbered from 1, so the vectors have one element more than there are zones.
    const std::size_t size = static_cast<std::size_t>(number_of_zones) + 1;
    const bool groundwater = groundwater_switch == 1;
    // A cell's own flow time is used only while surface routing is inactive. Otherwise its runoff
    // goes into travel-time entry 1.
    const bool own_intervals = grids.flow_time_intervals != nullptr && surface_routing_active == 0;
    float** q = groundwater ? grids.river_exfiltration : grids.baseflow;
    // Fixed blocks of rows in parallel, added in block order. Per block the
    // travel-time entries, and per subbasin the baseflow's sum and weight
    // and each tracer's mass and water.
    const std::size_t zone_bytes = size * (static_cast<std::size_t>(tracer_count) + 1) * sizeof(flow_sums);
    // Every block holds its own copy of these sums, so the bytes per block are handed over when
    // the rows are divided. With 10 subbasins and 2 tracers, zone_bytes covers 11 * 3 = 33
    // flow_sums.
    const fq::row_blocks blocks =
        fq::RowBlocksWithin(nrows, fq::travel_time_blocks::BytesPerBlock(zoneFZT_QD) +
                                       fq::travel_time_blocks::BytesPerBlock(zoneFZT_QI) + zone_bytes);
    qd_blocks_.Start(zoneFZT_QD, blocks.count);
    qi_blocks_.Start(zoneFZT_QI, blocks.count);
    collect_blocks_.resize(static_cast<std::size_t>(tracer_count) + 1);
    // Element 0 takes the baseflow, elements 1 to tracer_count the tracers.
    for (fq::zone_block_sums<flow_sums>& sums : collect_blocks_) sums.Start(blocks, number_of_zones);
    constexpr long kCollectCellWork = 4;
    const fq::grid_domain domain = Domain();
    // A block writes only to its own sums, selected by b, so the cells need no lock.
    fq::ParallelForRowBlocks(blocks, kCollectCellWork * ncols, [&](int b, int first_row, int last_row) {
        for (int r = first_row; r <= last_row; ++r)
            fq::ForEachDomainCellInRow(domain, r, [&](int, int c) {
                const int i = SubbasinOf(r, c);
                flow_sums& base = collect_blocks_[0].At(b, i);
                // The cast cuts off decimals: an interval of 2.7 goes into entry 2.
                const int z = own_intervals ? static_cast<int>(grids.flow_time_intervals[r][c]) : 1;
                const double w = Weight(r, c);
                fq::entry_sums& qd = qd_blocks_.Entries(b, 0, i)[z];
                fq::entry_sums& qi = qi_blocks_.Entries(b, 0, i)[z];
                const bool glacier = grids.ice_firn != nullptr && grids.ice_firn[r][c] != nodata;
                if (glacier) {
                    // The snow model's cell: its weight counts, its water
                    // comes through the snow model's Qg.
                    AddToZone(qd, w, 0.0);
                    AddToZone(qi, w, 0.0);
                    // The weight grows without any water, so the glacier part thins the subbasin's
                    // mean. Two cells of weight 0.5, one of them glacier and the other with a flow
                    // of 4, leave sum 2 and weight 1.
                    base.weight += w;
                } else {
                    AddToZone(qd, w, grids.directflow[r][c]);
                    AddToZone(qi, w, grids.interflow[r][c]);
                    base.sum += w * q[r][c];
                    base.weight += w;
                    CollectTracerCell(b, r, c, i, z, w);
                }
            });
    });
    // The zones were shifted at the start of the step, so this step's runoff joins what is still
    // under way from earlier steps.
    qd_blocks_.AddTo(zoneFZT_QD);
    qi_blocks_.AddTo(zoneFZT_QI);
    // Cleared on each call, as the block sums are added onto these vectors.
    baseflow_sum_.assign(size, 0.0);
    baseflow_weight_.assign(size, 0.0);
    collect_blocks_[0].AddInBlockOrder([&](int i, const flow_sums& s) {
        baseflow_sum_[static_cast<std::size_t>(i)] += s.sum;
        baseflow_weight_[static_cast<std::size_t>(i)] += s.weight;
    });
    for (int j = 1; j <= tracer_count; ++j) {
        soil_tracer_record& t = tracers_[static_cast<std::size_t>(j)];
        collect_blocks_[static_cast<std::size_t>(j)].AddInBlockOrder([&](int i, const flow_sums& s) {
            t.baseflow_mass[static_cast<std::size_t>(i)] += s.sum;
            t.baseflow_water[static_cast<std::size_t>(i)] += s.weight;
        });
    }
    CollectCellStatistics();
}

// Turns the collected zone entries and baseflow sums into the runoff of each subbasin.
// ConcentrateSubbasinRunoff works on the member arrays through a, and the statistics afterwards
// read their element 0, the water itself; the tracers start at 1.
void unsatzonmodellklasse::ConcentrateRunoff() {
    fq::subbasin_runoff a{QD, QDd, QI, QIi, QBb, Qg};
    for (int i = 1; i <= number_of_zones; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (Qg == nullptr || Qg[0] == nullptr) {
            *out << "Qg[" << i << "] not initialized (may be, tracer module not linked? -> programmers error!)\n";
            throw fq::kZonesDoNotFit;
        }
        fq::concentration_input in;
        in.dt = time_step;
        in.kelsqd = kelsqd[i];
        in.kelsqi = kelsqi[i];
        in.surface_routing = surface_routing_active != 0;
        // An empty vector stands for no glacier subbasins, so it must be tested before it is
        // indexed.
        in.glacier = !glacier_subbasins.empty() && glacier_subbasins[at] != 0;
        in.baseflow_sum = baseflow_sum_[at];
        in.baseflow_weight = baseflow_weight_[at];
        fq::ConcentrateSubbasinRunoff(zoneFZT_QD, zoneFZT_QI, i, in, a);
        // Row and column 0 lie outside the grid, which starts at 1: the value belongs to the
        // subbasin as a whole, not to a cell.
        if (zonalstatistic* s = Statistic(fq::kQD)) s->AddCell(0, 0, i, QDd[0][i]);
        // The statistics report the subbasin values.
        ReportSubbasinValue(fq::kQB, i, QBb[0][i]);
        ReportSubbasinValue(fq::kQI, i, QIi[0][i]);
        if (zonalstatistic* s = Statistic(fq::kQg)) s->AddCell(0, 0, i, Qg[0][i]);
    }
}

void unsatzonmodellklasse::WriteStepGrids() {
    // The indices are looked up on the first call and kept, so later steps skip the search by
    // label.
    if (step_grid_indices_.empty()) {
        for (const step_grid& g : kStepGrids) step_grid_indices_.push_back(owned_.EntryOf(*this, g.label));
    }
    for (std::size_t k = 0; k < step_grid_indices_.size(); ++k) {
        const int index = step_grid_indices_[k];
        // An index of 0 or less is passed over here, not dropped from the list, so that k still
        // matches kStepGrids.
        if (index <= 0) continue;
        if (kStepGrids[k].stack) WriteStackGridByCode(index);
        else WriteGridsByCode(index);
    }
}
