// The soil model's substances in its time step: each cell's tracers into
// and out of the thread's record, the cells' runoff into the travel-time
// zones, the subbasins' concentrations, the grids, statistics and the
// control cell's lines.
#include <algorithm>

#include "control/soil_class.h"
#include "framework/parallel_rows.h"
#include "framework/tracer_info.h"
#include "soil/unsatzon.h"

namespace {

// Above this a tracer's amount does not cap its fluxes.
constexpr double kNoCap = 1e30;

}  // namespace

// Called before each step, but a lane whose record already has the right count is skipped, so
// normally only new workers cost anything. The values from the tracer table are therefore copied
// once, and a later change to the table would not reach a lane that is already set up.
void unsatzonmodellklasse::PrepareCellTracers() {
    if (tracer_count <= 0) return;
    for (const std::unique_ptr<row_worker>& w : row_workers_)
        for (int l = 0; l < fq::soil_cell_batch::kLanes; ++l) {
            fq::cell_tracers& ct = w->batch.Lane(l).tracers;
            if (ct.count == tracer_count) continue;
            ct.Resize(tracer_count, layers);
            ct.groundwater_model = groundwater_switch == 1;
            for (int j = 1; j <= tracer_count; ++j) {
                const tracer_info& info = tracer_info_table[j];
                // Tracers count from 1 in the model's tables but from 0 in the lane's record,
                // hence the shift, which recurs wherever the two meet.
                fq::cell_tracer& x = ct.tracers[static_cast<std::size_t>(j) - 1];
                x.form.amount = info.evaporating == 0;
                x.form.radioactive = info.radioactive != 0;
                // A limit of 0 or less means no limit. It is replaced by a number too large to
                // take effect, so no extra flag is needed.
                x.form.max_conc = info.max_conc > 0.0 ? info.max_conc : kNoCap;
                // A factor of 1 leaves the amount of a stable tracer unchanged.
                x.decay_per_step = info.radioactive != 0 ? info.decay_per_step : 1.0;
            }
        }
}

// Points the lane's tracers at the cell's data. The river's share comes from the input, so the
// exchanges must have been filled in before.
void unsatzonmodellklasse::FillCellTracers(int r, int c, const fq::soil_cell_input& in, fq::cell_tracers& ct) {
    const int n = layers;
    if (ct.groundwater_model && grids.aquifer_thickness_1 != nullptr) {
        const float* g = stacks.geodetic_heads[r][c];
        // What remains of the aquifer's thickness below the soil profile, whose depth is the
        // difference between its top and bottom heads. A thickness of 12 with heads of 100 and 95
        // leaves 7, while a thickness of 4 would give -1 and is set to 0.
        ct.aquifer_below = std::max(0.0, grids.aquifer_thickness_1[r][c] - static_cast<double>(g[0] - g[n]));
        // The aquifer below the profile is saturated as the profile's bottom.
        ct.theta_aquifer = SoilOf(r, c).theta_sat[n];
    }
    for (int j = 1; j <= tracer_count; ++j) {
        soil_tracer_record& t = tracers_[static_cast<std::size_t>(j)];
        fq::cell_tracer& x = ct.tracers[static_cast<std::size_t>(j) - 1];
        // The stack's own column is handed over, not a copy, which is why StoreCellTracers writes
        // back only the runoff.
        x.stack = t.stack[r][c];
        x.c_in = t.input_flux[r][c];
        x.siltingup = t.siltingup_flux != nullptr;
        x.c_siltingup = x.siltingup ? t.siltingup_flux[r][c] : 0.0;
        // The address of the aquifer's cell, or null if no groundwater grid is linked.
        x.c_gw = t.gw_top != nullptr ? &t.gw_top[r][c] : nullptr;
        x.river = in.river.record != nullptr ? in.river.record->flow_mm[j] : 0.0;
    }
}

// Runs in the threads of the row loop without a lock, since it writes only its own cell's
// elements. CollectTracerCell reads these values later, so all cells must have been stored by
// then.
void unsatzonmodellklasse::StoreCellTracers(int r, int c, fq::cell_tracers& ct) {
    const bool groundwater = groundwater_switch == 1;
    // Must match the index in CollectTracerCell. With 4 columns, row 3 and column 2 give 3 * 5 + 2
    // = 17.
    const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(ncols + 1) + static_cast<std::size_t>(c);
    for (int j = 1; j <= tracer_count; ++j) {
        soil_tracer_record& t = tracers_[static_cast<std::size_t>(j)];
        const fq::cell_tracer& x = ct.tracers[static_cast<std::size_t>(j) - 1];
        const fq::tracer_runoff q = fq::CellTracerRunoff(x, groundwater);
        t.conc_qd[r][c] = q.qd;
        t.conc_qi[r][c] = q.qi;
        t.conc_baseflow[at] = q.baseflow;
        if (fpe_flag != 0) FpeReport(r, c, layers, j, x.qd, x.qi, x.bf, x.ex, x.level[0]);
    }
}

// Clears the zone sums, which would otherwise run on from the last step. It has to come before the
// first cell is collected.
void unsatzonmodellklasse::StartTracerStep() {
    for (int j = 1; j <= tracer_count; ++j) {
        soil_tracer_record& t = tracers_[static_cast<std::size_t>(j)];
        if (t.statistics) t.statistics->StartStep();
        std::fill(t.baseflow_mass.begin(), t.baseflow_mass.end(), 0.0);
        std::fill(t.baseflow_water.begin(), t.baseflow_water.end(), 0.0);
    }
}

// Adds one cell's runoff, weighted by w, to the sums of its zone and subbasin. The sums are kept
// apart by block b, so cells collected under different blocks do not write to the same entry.
void unsatzonmodellklasse::CollectTracerCell(int b, int r, int c, int i, int z, double w) {
    const bool groundwater = groundwater_switch == 1;
    const double qd = grids.directflow[r][c], qi = grids.interflow[r][c];
    // With the groundwater model, the water that reaches the river from below is the exfiltration
    // and not the soil model's baseflow.
    const double qb = groundwater ? grids.river_exfiltration[r][c] : grids.baseflow[r][c];
    const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(ncols + 1) + static_cast<std::size_t>(c);
    for (int j = 1; j <= tracer_count; ++j) {
        soil_tracer_record& t = tracers_[static_cast<std::size_t>(j)];
        const bool evaporating = tracer_info_table[j].evaporating != 0;
        fq::entry_sums& d = qd_blocks_.Entries(b, j, i)[z];
        const double cd = t.conc_qd[r][c];
        // A concentration must be multiplied by its flow, while for the other tracers the grid
        // already holds the amount carried. With w = 0.5 and a flow of 4, a concentration of 2 and
        // an amount of 8 both add 4.
        d.sx += evaporating ? w * cd * qd : w * cd;
        d.n += qd;
        d.rel_cell_sum += w * qd;
        fq::entry_sums& f = qi_blocks_.Entries(b, j, i)[z];
        const double ci = t.conc_qi[r][c];
        f.sx += evaporating ? w * ci * qi : w * ci;
        f.n += qi;
        f.rel_cell_sum += w * qi;
        // The baseflow's own concentration, weighted by its water.
        if (groundwater && !(qb > 0.0)) continue;
        flow_sums& sums = collect_blocks_[static_cast<std::size_t>(j)].At(b, i);
        // Mass and water are summed separately, so that a cell counts in the mean by its water and
        // not by its area alone.
        sums.sum += w * t.conc_baseflow[at] * qb;
        sums.weight += w * qb;
    }
}

// Needs the water flows in entry 0 and the tracer's interflow and direct flow concentrations for
// this step, as well as complete baseflow sums, because it mixes them.
void unsatzonmodellklasse::EndTracerStep() {
    for (int j = 1; j <= tracer_count; ++j) {
        soil_tracer_record& t = tracers_[static_cast<std::size_t>(j)];
        // Each cell's concentration is its own: rows in parallel.
        fq::ParallelForEachDomainCell(Domain(), [&](int r, int c) {
            t.map[r][c] = LayerConcentration(r, c, j, 1, 0.0001, 99999.0f);
        });
        if (t.stack_index > 0) WriteStackGridByCode(t.stack_index);
        for (int i = 1; i <= number_of_zones; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const double water = t.baseflow_water[at];
            QBb[j][i] = water > 0.0 ? static_cast<float>(t.baseflow_mass[at] / water) : 0.0f;
            const double sum = static_cast<double>(QBb[0][i]) + QIi[0][i] + QDd[0][i];
            // The total concentration is the mean of the three, weighted by their water. Baseflow
            // 2 at 1, interflow 1 at 4 and direct flow 1 at 6 give (2 + 4 + 6) / 4 = 3. Without
            // any flow it is 0.
            Qg[j][i] = sum > 0.0 ? static_cast<float>((static_cast<double>(QBb[0][i]) * QBb[j][i] +
                                                       static_cast<double>(QIi[0][i]) * QIi[j][i] +
                                                       static_cast<double>(QDd[0][i]) * QDd[j][i]) /
                                                      sum)
                                 : 0.0f;
            zone_record& z = t.zones[at];
            // With both divisors at 1 the finished mean passes through the statistics unchanged.
            z.n = z.RelCellSum = 1.0;
            z.sx = Qg[j][i];
        }
        if (t.statistics) t.statistics->EndStep(current_year, current_month, current_day, current_hour);
    }
}

void unsatzonmodellklasse::AppendTracerControlRecords() {
    const int r = control_row, c = control_column;
    for (int j = 1; j <= tracer_count; ++j) {
        soil_tracer_record& t = tracers_[static_cast<std::size_t>(j)];
        if (!t.ring) continue;
        float* v = t.ring->Append(current_year, current_month, current_day, current_hour);
        // The dry limit is lower here than for the map: moisture of 0.00005 still gives a real
        // concentration in this record, while the map shows its dry value.
        for (int k = 1; k <= layers; ++k) v[k] = LayerConcentration(r, c, j, k, 0.00001, 1000000000.0f);
    }
}

// With full_only set, rings that still have room are left to fill. Without it, all are written.
void unsatzonmodellklasse::WriteTracerRings(bool full_only) {
    for (int j = 1; j <= tracer_count; ++j) {
        soil_tracer_record& t = tracers_[static_cast<std::size_t>(j)];
        if (t.ring && (!full_only || t.ring->Full())) WriteControlPointFile(t.point_file, *t.ring, 1, layers);
    }
}

// Only flushes the pending lines. The series stay open, unlike in ReleaseSoilTracers.
void unsatzonmodellklasse::FlushTracerStatistics() {
    for (int j = 1; j <= tracer_count; ++j) {
        soil_tracer_record& t = tracers_[static_cast<std::size_t>(j)];
        if (t.statistics) t.statistics->Flush();
    }
}
