// The surface routing model's time step: the step's direct runoff becomes
// the surface storage, flows in sub-steps until it reaches river cells, and
// with the interflow passes through the travel-time zones and the linear
// storages of every zone.
#include <algorithm>
#include <cmath>
#include <vector>

#include "control/landuse_class.h"
#include "framework/cell_zone.h"
#include "framework/error_codes.h"
#include "framework/grid_labels.h"
#include "framework/parallel_rows.h"
#include "framework/row_blocks.h"
#include "framework/travel_time_blocks.h"
#include "framework/tracer_info.h"
#include "framework/tracer_names.h"
#include "framework/tracer_record.h"
#include "framework/write_code_output.h"
#include "lateral/surface_flow_velocity.h"
#include "lateral/surfrout.h"
#include "lateral/surfrout_rows.h"

namespace {
constexpr double kSqrt2 = 1.4142135623730951;
}  // namespace

// Runs the base class step even when method is 0, then leaves everything else untouched. The order
// below matters: the sub-steps need the storage filled from directflow, the queues take what the
// sub-steps leave, and the linear storages draw on the queues. CollectStorage and CloseSteps read
// the storages after they have been updated, so moving either forward would report the previous
// step's runoff.
void surfaceroutingclass::Step(long hour, long day, long month, long year) {
    teilmodellklasse::Step(hour, day, month, year);
    if (method == 0) return;
    CheckWiring();
    for (surfrout_statistic& s : statistics) s.series->StartStep();
    storage_statistic.series->StartStep();
    for (int t = 1; t <= tracer_count; ++t) tracer_records[t].statistics->StartStep();
    // Both queues move on before anything of this step is added. Shifting after CollectIntoQueues
    // would advance this step's runoff by one interval too many.
    zoneFZT_QD.Shift();
    zoneFZT_QI.Shift();
    FillSurfaceStorage();
    RouteSubsteps();
    CollectIntoQueues();
    ConcentrateRunoff();
    CollectStorage();
    CloseSteps(hour, day, month, year);
}

// Stops the step before a missing array is indexed. When several are missing, the message names Qg
// first, and the soil model's arrays only if Qg is present.
void surfaceroutingclass::CheckWiring() const {
    if (Qg != nullptr && QBb != nullptr && kelsqd != nullptr && kelsqi != nullptr) return;
    *out << object_name << ": "
         << (Qg == nullptr ? "Qg (surface routing)" : "the soil model's baseflow or recession constants")
         << " not initialized (may be, tracer module not linked? -> programmers error!)\n";
    throw fq::kZonesDoNotFit;
}

void surfaceroutingclass::FillSurfaceStorage() {
    const fq::grid_domain domain = fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents);
    fq::ParallelForEachDomainCell(domain, [&](int r, int c) {
        float& q = inputs.directflow[r][c];
        water_depth.grid[r][c] = q / 1000.0f;
        inputs.surface_storage[r][c] = q;
        for (int t = 1; t <= tracer_count; ++t) {
            surfrout_tracer_grids& g = tracer_grids[static_cast<std::size_t>(t)];
            float ct = g.conc_qd[r][c];
            // Decay is applied here only if no silting-up grids were found; otherwise the tracer
            // amount is taken over as it stands.
            if (siltingup_grids_found == 0 && tracer_info_table[t].radioactive)
                ct *= static_cast<float>(tracer_info_table[t].decay_per_step);
            tracer_records[t].storage_grid[r][c] = ct;
            g.siltingup[r][c] = 0.0f;
            g.conc_qd[r][c] = 0.0f;
        }
        // q is a reference, so this empties directflow itself. It has to follow the copies above;
        // QueueCell later reads the same grid as the direct runoff to be queued.
        q = 0.0f;
    });
}

surfaceroutingclass::neighbour_rows surfaceroutingclass::NeighbourRows(int r) const {
    neighbour_rows rows;
    // The storage rows have room for kMaxTracers tracers plus the unused index 0, so the count is
    // capped to stay inside the array.
    const int tracers = std::min(tracer_count, fq::kMaxTracers);
    for (int i = 0; i < 3; ++i) {
        const int rr = r - 1 + i;
        // Rows are counted from 1. For r = 1 the entry i = 0 would be row 0, so its pointers stay
        // null, and CellLevels takes the null zone row as the sign of a neighbour outside the
        // grid.
        if (rr < 1 || rr > nrows) continue;
        rows.zone[i] = reference_grid[rr];
        rows.elevation[i] = inputs.elevation[rr];
        rows.depth[i] = water_depth.grid[rr];
        rows.fluxes[i] = stacks[kFluxes].levels[rr];
        for (int t = 1; t <= tracers; ++t) rows.storage[t][i] = tracer_records[t].storage_grid[rr];
    }
    return rows;
}

void surfaceroutingclass::CellLevels(const neighbour_rows& rows, int r, int c, fq::surface_cell_levels& l) const {
    const bool water = settings.OnWaterSurface();
    const float zone = rows.zone[1][c];
    l.L = cellsize;
    l.own = rows.elevation[1][c] + (water ? rows.depth[1][c] : 0.0f);
    // A cell on the edge of the grid is never interior. Any other cell is interior only if all
    // eight neighbours have a zone above 0.
    bool all = r > 1 && r < nrows && c > 1 && c < ncols;
    for (int d = 1; d <= 8; ++d) {
        const int i = 1 + fq::kDirRow[d], cc = c + fq::kDirCol[d];
        const bool inside = rows.zone[i] != nullptr && cc >= 1 && cc <= ncols;
        l.counts[d] = inside && rows.zone[i][cc] > 0.0f;
        l.same_zone[d] = inside && rows.zone[i][cc] == zone;
        // A neighbour outside the grid gets the cell's own level, which makes the slope towards it
        // 0. One inside the grid but without a positive zone keeps its bare ground level, since
        // water depth is added only for neighbours that count.
        l.ground[d] = inside ? rows.elevation[i][cc] : l.own;
        l.level[d] = l.ground[d] + (water && l.counts[d] ? rows.depth[i][cc] : 0.0f);
        all = all && l.counts[d];
    }
    l.interior = all;
    l.river = River(r, c);
}

void surfaceroutingclass::ComputeFluxesRow(int r, int k, std::ostream& row_out) {
    const neighbour_rows rows = NeighbourRows(r);
    ForFluxCells(r, [&](int c) { ComputeFluxesCell(rows, r, c, k, row_out); });
}

void surfaceroutingclass::ComputeFluxesCell(const neighbour_rows& rows, int r, int c, int k, std::ostream& row_out) {
    // Without the water surface the levels of every sub-step are those of
    // the first, and so are the weights and the main direction they give.
    const bool same_levels = k >= 1 && !settings.OnWaterSurface();
    // From the second sub-step on, a cell whose levels cannot have changed may skip the slope, the
    // weights and the velocities altogether.
    if (same_levels && KeepWeights(r, c)) return;
    fq::surface_cell_levels l;
    CellLevels(rows, r, c, l);
    const fq::slope_aspect sa = fq::SlopeAspect(l);
    // A river cell gets no new weights or main direction here, but still goes through
    // CalcVelocities with those already in its stacks.
    if (sa.cell_type != fq::kRiverCell) {
        const fq::flow_weights fw = fq::FlowWeights({&l, sa, plan_curvature.grid[r][c], settings.SingleDirection()});
        float* w = stacks[kWeights].levels[r][c];
        // The comparison needs the old weights, so it comes before they are overwritten. The count
        // goes into w[0], where 8 tells CalcVelocities that no direction has changed. In the first
        // sub-step it is 0, which forces a full calculation.
        const int unchanged = k >= 1 ? fq::UnchangedWeights(w, fw.w) : 0;
        for (int d = 1; d <= 8; ++d) w[d] = fw.w[d];
        w[0] = static_cast<float>(unchanged);
        float* v = stacks[kVelocity].levels[r][c];
        // The velocity stack carries more than velocities: level 0 holds the main direction,
        // levels 1 to 8 the velocity per direction, and level 9 the water level in m, with the
        // storage converted from mm.
        v[0] = static_cast<float>(fw.main_direction);
        v[9] = inputs.elevation[r][c] + inputs.surface_storage[r][c] / 1000.0f;
    }
    CalcVelocities(r, c, k, l, row_out);
}

bool surfaceroutingclass::KeepWeights(int r, int c) {
    if (!KeepsItsWeights(r, c)) return false;
    // Records all eight directions as unchanged, the same mark ComputeFluxesCell would have set
    // after comparing them.
    stacks[kWeights].levels[r][c][0] = 8.0f;
    float* v = stacks[kVelocity].levels[r][c];
    v[9] = inputs.elevation[r][c] + inputs.surface_storage[r][c] / 1000.0f;
    // Unchanged weights keep the velocities and fluxes, as CalcVelocities does.
    const int main = static_cast<int>(v[0]);
    float* f = stacks[kFluxes].levels[r][c];
    if (main >= 1 && main <= 8) f[0] = f[main];
    return true;
}

fq::roughness_params surfaceroutingclass::CellRoughness(int r, int c, int u, std::ostream& row_out) const {
    const landuse_class& lu = landuse_table[u];
    fq::roughness_params p;
    p.cultivation = lu.GetCultivation();
    p.K_ST = lu.GetK_ST();
    p.C_WR = lu.GetC_WR();
    p.crop_dist_x = lu.GetCropDistX();
    p.crop_dist_y = lu.GetCropDistY();
    float a = 0.0f, b = 0.0f, e = 0.0f;
    lu.GetRoughCoeff1(a, b, e);
    p.coeff1[0] = a, p.coeff1[1] = b, p.coeff1[2] = e;
    lu.GetRoughCoeff2(a, b, e);
    p.coeff2[0] = a, p.coeff2[1] = b, p.coeff2[2] = e;
    const int d = static_cast<int>(current_day), m = static_cast<int>(current_month),
              y = static_cast<int>(current_year);
    const int M = vegetation_layers;
    const float z = inputs.elevation[r][c];
    // Residue coverage and stem diameter are looked up by date only for the cultivation type that
    // needs them; for the other types the field keeps its default.
    if (p.cultivation == fq::kConserving) p.residue_coverage = lu.GetResidueCoverageByDate(row_out, d, m, y, M, r, c, z);
    if (p.cultivation == fq::kNonconserving) p.stem_diameter = lu.GetStemDiameterByDate(row_out, d, m, y, M, r, c, z);
    p.min_crop_depth = settings.min_crop_depth;
    p.anl_max_error = settings.anl_max_error;
    p.anl_max_steps = settings.anl_max_steps;
    return p;
}

void surfaceroutingclass::CalcVelocities(int r, int c, int k, const fq::surface_cell_levels& l,
                                         std::ostream& row_out) {
    const float* w = stacks[kWeights].levels[r][c];
    float* v = stacks[kVelocity].levels[r][c];
    float* f = stacks[kFluxes].levels[r][c];
    // Velocities and fluxes are reused only if all eight weights are unchanged and this is not the
    // first sub-step, because at k = 0 the stacks still hold the previous time step's values.
    if (!(w[0] >= 8.0f && k != 0)) {
        const double depth = water_depth.grid[r][c];
        // The limit on the outflow is taken over the whole time step in seconds: a time_step of 60
        // gives 3600.
        const double step = 60.0 * time_step;
        double flux[9] = {};
        double sum = 0.0;
        bool any = false;
        for (int d = 1; d <= 8 && !any; ++d) any = w[d] > 0.0f;
        // A dry cell, or one without a positive weight, skips the land use lookup. Its velocities
        // are set to 0, and flux and sum keep their initial zeros, so old fluxes are cleared as
        // well.
        if (any && depth > 0.0) {
            const int u = static_cast<int>(inputs.landuse[static_cast<std::size_t>(vegetation_layers)][r][c]);
            const fq::roughness_params rough = CellRoughness(r, c, u, row_out);
            fq::direction_flow_input in;
            in.L = l.L;
            in.depth = depth;
            in.step_seconds = step;
            in.critical_shear = critical_shear.grid[r][c];
            in.concentration_factor = settings.concentration_factor;
            in.velocity_max_error = settings.velocity_max_error;
            in.velocity_max_steps = settings.velocity_max_steps;
            in.roughness = &rough;
            for (int d = 1; d <= 8; ++d) {
                v[d] = 0.0f;
                if (!(w[d] > 0.0f)) continue;
                in.weight = w[d];
                // The slope along the flow path: diagonals are L * sqrt 2 long.
                in.slope = (static_cast<double>(l.own) - l.level[d]) / (fq::IsDiagonal(d) ? l.L * kSqrt2 : l.L);
                in.start_velocity = v[d];
                const fq::direction_flow flow = fq::DirectionFlow(in);
                v[d] = static_cast<float>(flow.v);
                flux[d] = flow.flux;
            }
            sum = fq::LimitOutflow(flux, l.L, depth, step);
        } else {
            for (int d = 1; d <= 8; ++d) v[d] = 0.0f;
        }
        // The copy follows LimitOutflow, so the stack receives the fluxes as that call leaves
        // them.
        for (int d = 1; d <= 8; ++d) f[d] = static_cast<float>(flux[d]);
        f[0] = static_cast<float>(sum);
        // Has to run while f[0] is still the total outflow, because the lines below may replace
        // it. With fluxes of 0.2 in main direction 3 and 0.1 in direction 4, f[0] is 0.3 here and
        // 0.2 afterwards.
        PublishFluxes(r, c, f);
    }
    const int main = static_cast<int>(v[0]);
    if (main >= 1 && main <= 8) f[0] = f[main];
}

// Gives the shortest time in which water crosses one cell width: 10 m at 0.5 m/s allow 20 s.
// Directions with a negligible weight or velocity are left out, so they neither shorten the step
// nor divide by 0. Without any flow the result stays at 1e36, which callers must take as no limit.
float surfaceroutingclass::CalcStableTimeStep() {
    const float L = cellsize;
    // The minimum is exact in any order: rows in parallel, then their minima.
    std::vector<float> row_min(static_cast<std::size_t>(nrows) + 1, 1e36f);
    fq::ParallelFor(1, nrows, fq::kSurfaceNeighbourCellWork * ncols, [&](long row) {
        const int r = static_cast<int>(row);
        float T = 1e36f;
        // By hand: a kernel of every sub-step, its cell test kept as plain as it can be.
        for (int c = row_extents[r].first; c <= row_extents[r].last; ++c) {
            if (!fq::InDomain(reference_grid, r, c, nodata)) continue;
            const float* w = stacks[kWeights].levels[r][c];
            const float* v = stacks[kVelocity].levels[r][c];
            for (int d = 1; d <= 8; ++d)
                if (w[d] > 1e-4f && v[d] > 1e-5f) T = std::min(T, L / v[d]);
        }
        // Each row writes only its own element, so the threads need no lock. Element 0 belongs to
        // no row and keeps its large start value.
        row_min[static_cast<std::size_t>(r)] = T;
    });
    return *std::min_element(row_min.begin(), row_min.end());
}

void surfaceroutingclass::CollectIntoQueues() {
    // Fixed blocks of rows in parallel, each into entries of its own, added
    // in block order.
    const fq::row_blocks blocks =
        fq::RowBlocksWithin(nrows, fq::travel_time_blocks::BytesPerBlock(zoneFZT_QD) +
                                       fq::travel_time_blocks::BytesPerBlock(zoneFZT_QI));
    qd_blocks_.Start(zoneFZT_QD, blocks.count);
    qi_blocks_.Start(zoneFZT_QI, blocks.count);
    constexpr long kQueueCellWork = 4;
    const fq::grid_domain domain = fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents);
    fq::ParallelForRowBlocks(blocks, kQueueCellWork * ncols, [&](int b, int first_row, int last_row) {
        for (int r = first_row; r <= last_row; ++r)
            fq::ForEachDomainCellInRow(domain, r, [&](int rr, int c) { QueueCell(b, rr, c); });
    });
    // The queues themselves are changed only here, after the parallel loop has ended.
    qd_blocks_.AddTo(zoneFZT_QD);
    qi_blocks_.AddTo(zoneFZT_QI);
}

// Adds one cell to the sums of its zone z and travel-time entry f in block b. It also closes the
// cell's tracer storage for the step, so it may run only once per cell and step.
void surfaceroutingclass::QueueCell(int b, int r, int c) {
    const int z = fq::ZoneOf(zone_code_index, reference_grid, r, c);
    const int f = static_cast<int>(inputs.flow_time_intervals[r][c]);
    const double w = Weight(r, c);
    const bool river = River(r, c);
    const double qd = inputs.directflow[r][c], qi = inputs.interflow[r][c];
    for (int t = 1; t <= tracer_count; ++t) {
        surfrout_tracer_grids& g = tracer_grids[static_cast<std::size_t>(t)];
        // The tracer storage is saved in the silting-up grid before it is cleared; CloseSteps
        // writes both grids.
        g.siltingup[r][c] = tracer_records[t].storage_grid[r][c];
        tracer_records[t].storage_grid[r][c] = 0.0f;
        // In a river cell the tracer amount becomes an amount per mm of runoff: 6 with 3 mm gives
        // 2. Without runoff it is set to 0 to avoid the division.
        if (river) g.conc_qd[r][c] = qd > 0.0 ? static_cast<float>(g.conc_qd[r][c] / qd) : 0.0f;
    }
    fq::entry_sums& d0 = qd_blocks_.Entries(b, 0, z)[f];
    // Direct runoff enters the queue only from river cells, while every cell counts in n and the
    // weights. Two cells of weight 1, one of them a river cell with 4 mm, give a sum of 4 over a
    // weight of 2. Interflow below is taken from all cells.
    if (river) d0.sx += w * qd;
    d0.n += 1.0;
    d0.rel_cell_sum += w;
    fq::entry_sums& i0 = qi_blocks_.Entries(b, 0, z)[f];
    i0.sx += w * qi;
    i0.n += 1.0;
    i0.rel_cell_sum += w;
    for (int t = 1; t <= tracer_count; ++t) {
        const bool evaporating = tracer_info_table[t].evaporating != 0;
        const double cd = tracer_grids[static_cast<std::size_t>(t)].conc_qd[r][c];
        const double ci = tracer_grids[static_cast<std::size_t>(t)].conc_qi[r][c];
        fq::entry_sums& dt = qd_blocks_.Entries(b, t, z)[f];
        if (river) dt.sx += evaporating ? w * cd * qd : w * cd;
        // In the tracer rows n sums runoff instead of counting cells, and the weight is multiplied
        // by the runoff.
        dt.n += qd;
        dt.rel_cell_sum += w * qd;
        fq::entry_sums& it = qi_blocks_.Entries(b, t, z)[f];
        it.sx += evaporating ? w * ci * qi : w * ci;
        it.n += qi;
        it.rel_cell_sum += w * qi;
    }
}

void surfaceroutingclass::ConcentrateRunoff() {
    const float dt = time_step;
    for (int z = 1; z <= number_of_zones; ++z) {
        // QD and QI are refilled for each zone, whereas QDd and QIi carry the state of the linear
        // storages from step to step. They must be updated before they are added up into Qg.
        fq::OutletRunoff(zoneFZT_QD, z, QD);
        const float qd = fq::LinearStorageStep(QD, QDd, z, tracer_count, fq::RecessionFactor(dt, kelsqd[z]));
        statistics[kQDSR].series->AddCell(0, 0, z, qd);
        fq::OutletRunoff(zoneFZT_QI, z, QI);
        const float qi = fq::LinearStorageStep(QI, QIi, z, tracer_count, fq::RecessionFactor(dt, kelsqi[z]));
        statistics[kQISR].series->AddCell(0, 0, z, qi);
        Qg[0][z] = QDd[0][z] + QIi[0][z] + QBb[0][z];
        // A glacier's outflow stands in the soil model's runoff alone.
        if (glacier_runoff_ != nullptr && static_cast<std::size_t>(z) < glacier_subbasins_.size() &&
            glacier_subbasins_[static_cast<std::size_t>(z)] != 0)
            Qg[0][z] += glacier_runoff_[0][z];
        // The baseflow series gets the soil model's value without the glacier's outflow, while the
        // total below includes it.
        statistics[kQBSR].series->AddCell(0, 0, z, QBb[0][z]);
        statistics[kQGSR].series->AddCell(0, 0, z, Qg[0][z]);
    }
}

void surfaceroutingclass::CollectStorage() {
    if (!storage_statistic.series->IsOn()) return;
    const std::size_t size = static_cast<std::size_t>(number_of_zones) + 1;
    // Kept between steps: assigning allocates only the first time.
    std::vector<double>& held = storage_held_;
    std::vector<double>& weight = storage_weight_;
    held.assign(size, 0.0);
    weight.assign(size, 0.0);
    // Fixed blocks of rows in parallel, added in block order.
    const fq::row_blocks blocks = fq::RowBlocks(nrows);
    storage_blocks_.Start(blocks, number_of_zones);
    const fq::grid_domain domain = fq::DomainOf({reference_grid, nrows, ncols, nodata}, row_extents);
    fq::ParallelForRowBlocks(blocks, ncols, [&](int b, int first_row, int last_row) {
        for (int r = first_row; r <= last_row; ++r)
            fq::ForEachDomainCellInRow(domain, r, [&](int rr, int c) {
                storage_sums& s = storage_blocks_.At(b, fq::ZoneOf(zone_code_index, reference_grid, rr, c));
                s.held += Weight(rr, c) * inputs.surface_storage[rr][c];
                s.weight += Weight(rr, c);
            });
    });
    storage_blocks_.AddInBlockOrder([&](int z, const storage_sums& s) {
        held[static_cast<std::size_t>(z)] += s.held;
        weight[static_cast<std::size_t>(z)] += s.weight;
    });
    // What waits in the later entries of a zone reaches its outlet as a
    // mean over the weight of its first entry.
    const auto waiting = [](const travel_time_zones& q, int z) {
        // The first entry is left out of the sum because ConcentrateRunoff has already passed it
        // on. With later entries of 6 and 2 and a first weight of 4, 2 mm are waiting; a first
        // weight of 0 gives 0.
        const zone_record* e = q.Entries(0, z);
        if (!(e[1].RelCellSum > 0.0)) return 0.0;
        double sum = 0.0;
        for (int m = 2; m <= q.Intervals(z); ++m) sum += e[m].sx;
        return sum / e[1].RelCellSum;
    };
    // A linear storage whose outflow is out holds out h / (1 - h).
    const auto stored = [](float out, float h) { return h < 1.0f ? static_cast<double>(out) * h / (1.0f - h) : 0.0; };
    for (int z = 1; z <= number_of_zones; ++z) {
        const auto at = static_cast<std::size_t>(z);
        zone_record& rec = storage_statistic.zones[at];
        // With a count and weight of 1, sx stands as the finished zone value.
        rec.n = rec.RelCellSum = 1.0;
        // Adds the weighted mean on the land, both queues and both linear storages. For an outflow
        // of 2 and a factor of 0.8 a linear storage counts as 8; a factor of 1 or more counts as
        // 0, since the division would fail.
        rec.sx = (weight[at] > 0.0 ? held[at] / weight[at] : 0.0) + waiting(zoneFZT_QD, z) + waiting(zoneFZT_QI, z) +
                 stored(QDd[0][z], fq::RecessionFactor(time_step, kelsqd[z])) +
                 stored(QIi[0][z], fq::RecessionFactor(time_step, kelsqi[z]));
    }
}

void surfaceroutingclass::CloseSteps(long hour, long day, long month, long year) {
    for (int s : {kQDSR, kQISR, kQGSR, kQBSR}) statistics[static_cast<std::size_t>(s)].series->EndStep(year, month, day, hour);
    storage_statistic.series->EndStep(year, month, day, hour);
    for (int t = 1; t <= tracer_count; ++t) {
        for (int z = 1; z <= number_of_zones; ++z) {
            // The tracer value is the mean of the three runoff parts, weighted by their amounts:
            // baseflow 2 at 10, interflow 1 at 4 and direct runoff 1 at 0 give 24 / 4 = 6. The sum
            // is built anew because Qg[0][z] may also contain glacier outflow, which has no tracer
            // term here.
            const float sum = QBb[0][z] + QIi[0][z] + QDd[0][z];
            Qg[t][z] = sum > 0.0f ? (QBb[0][z] * QBb[t][z] + QIi[0][z] * QIi[t][z] + QDd[0][z] * QDd[t][z]) / sum
                                  : 0.0f;
            zone_record& rec = tracer_records[t].zones[static_cast<std::size_t>(z)];
            rec.sx = Qg[t][z];
            rec.n = 1.0;
            rec.RelCellSum = 1.0;
        }
        tracer_records[t].statistics->EndStep(year, month, day, hour);
        // The storage by the tracer's grid code: a restart reads it back.
        WriteGridsByCode(tracer_records[t].storage_index);
        // The sign decides: a positive index is written from here in each step, a negative one
        // leads to the rewrite at the end of the run, and 0 does nothing.
        const int made = tracer_grids[static_cast<std::size_t>(t)].siltingup_index;
        if (made > 0) WriteGridsByCode(made);
        if (made < 0) RewriteSiltingUpStorageAtEnd(t);
    }
    WriteStackGridByCode(stacks[kVelocity].index);
    WriteStackGridByCode(stacks[kFluxes].index);
}

// The silting-up model wrote its storage before this step took the mass
// into the travel-time zones: at the end of a run it is written again, as
// this step left it, for a restart to read.
void surfaceroutingclass::RewriteSiltingUpStorageAtEnd(int t) {
    const fq::output_moments m = fq::MomentsOf(current_hour, current_day, current_month, current_year,
                                               GetHourShift(), days_per_month, end_date_key);
    if (!m.end_of_run) return;
    // The grid is searched by its label, and nothing is written if no such grid is found.
    const int found = FindGridIndex(fq::TracerStorageLabel(t, fq::labels::kSiltingUpModel));
    if (found > 0) WriteDueFiles(gridinfo[found], m, false);
}
