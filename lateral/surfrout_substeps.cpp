// The surface routing's sub-steps: the fluxes of every cell toward its
// neighbours, limited to what the cell holds, gathered into each cell's in-
// and outflow and added to its storage; water on a river cell leaves the
// grid into the travel-time zones. Without the water surface the later
// sub-steps leave out the cells that they would not change.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "framework/parallel_rows.h"
#include "framework/tracer_record.h"
#include "lateral/surface_inflow_row.h"
#include "lateral/surfrout.h"
#include "lateral/surfrout_rows.h"

namespace {
// +0 exactly, what a sub-step writes into a dry cell: -0 would become +0.
bool Zero(float x) { return std::bit_cast<std::uint32_t>(x) == 0u; }
bool Same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
}  // namespace

void surfrout_substep_planes::Size(int nrows, int ncols, int tracers) {
    const auto size = (static_cast<std::size_t>(nrows) + 1) * (static_cast<std::size_t>(ncols) + 1);
    if (stride == ncols + 1 && out_sum.size() == size && mass.size() == static_cast<std::size_t>(tracers) + 1) return;
    stride = ncols + 1;
    for (std::vector<float>& v : flux) v.assign(size, 0.0f);
    out_sum.assign(size, 0.0f);
    in.assign(size, 0.0f);
    out.assign(size, 0.0f);
    mass.assign(static_cast<std::size_t>(tracers) + 1, std::vector<float>(size, 0.0f));
}

void surfrout_work_cells::Size(int nrows, int cols) {
    const auto rows = static_cast<std::size_t>(nrows) + 1;
    if (ncols == cols && count.size() == rows) return;
    ncols = cols;
    count.assign(rows, 0);
    settled.assign(rows, 0);
    recompute_count.assign(rows, 0);
    columns.assign(static_cast<std::size_t>(nrows) * static_cast<std::size_t>(std::max(cols, 0)), 0);
    unusual.assign(rows, 0);
    recompute_columns.assign(columns.size(), 0);
}

void surfaceroutingclass::RouteSubsteps() {
    const double step = 60.0 * time_step;
    double elapsed = 0.0;
    double dt = 0.0;
    int k = 0;
    work_cells_.Size(nrows, ncols);
    work_cells_.in_use = false;
    planes_.Size(nrows, ncols, std::min(tracer_count, fq::kMaxTracers));
    settled_cells_of_last_step = 0;
    while (elapsed < step - 0.5 * settings.min_substep) {
        // The test of the loop, one sub-step on: the last sub-step is not.
        work_cells_.fluxes_of_recomputed_only = k >= 2 && elapsed + dt < step - 0.5 * settings.min_substep;
        fq::ParallelRowsInOrder(*out, 1, nrows, fq::kSurfaceFluxCellWork * ncols,
                                [&](int r, std::ostream& row_out) { ComputeFluxesRow(r, k, row_out); });
        if (k == 0) {
            const double T = CalcStableTimeStep();
            // In double: a tiny T must not overflow the count of sub-steps.
            dt = step / (std::floor(step / T) + 1.0);
            dt = settings.min_substep > dt ? settings.min_substep : std::min(settings.max_substep, dt);
        }
        const auto fdt = static_cast<float>(dt);
        fq::ParallelFor(1, nrows, fq::kSurfaceNeighbourCellWork * ncols,
                        [&](long r) { LimitSubstepOutflowRow(static_cast<int>(r), fdt); });
        fq::ParallelFor(1, nrows, fq::kSurfaceNeighbourCellWork * ncols,
                        [&](long r) { AccumulateRow(static_cast<int>(r), fdt); });
        fq::ParallelFor(1, nrows, fq::kSurfaceNeighbourCellWork * ncols,
                        [&](long r) { UpdateStorageRow(static_cast<int>(r)); });
        if (work_cells_.in_use && AnyUnusualStorage()) work_cells_.in_use = false;
        if (k == 1) FindWorkCells();
        elapsed += dt;
        ++k;
    }
    work_cells_.in_use = false;
    work_cells_.fluxes_of_recomputed_only = false;
    substeps_of_last_step = k;
    substep_of_last_step = static_cast<float>(dt);
}

// A cell's fluxes into the planes the inflows are summed from: where they
// are worked out and where they are cut down, so that the planes always
// hold the stack's values.
void surfaceroutingclass::PublishFluxes(int r, int c, const float* f) { planes_.Publish(r, c, f); }

void surfrout_substep_planes::Publish(int r, int c, const float* f) {
    float sum = 0.0f;
    const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(c);
    for (int d = 1; d <= 8; ++d) {
        flux[static_cast<std::size_t>(d)][at] = f[d];
        if (f[d] > 0.0f) sum += f[d];
    }
    out_sum[at] = sum;
}

void surfaceroutingclass::LimitSubstepOutflowRow(int r, float dt) {
    ForWorkCells(r, [&](int c) { LimitSubstepOutflowCell(r, c, dt); });
}

void surfaceroutingclass::LimitSubstepOutflowCell(int r, int c, float dt) {
    const double area = static_cast<double>(cellsize) * cellsize;
    float* f = stacks[kFluxes].levels[r][c];
    double out_m3 = 0.0;
    for (int d = 1; d <= 8; ++d)
        if (f[d] > 0.0f) out_m3 += f[d];
    out_m3 *= dt;
    const double held = inputs.surface_storage[r][c] / 1000.0 * area;
    if (!(out_m3 > held)) return;
    // Scaled before the receivers take it: a cell gives what it holds.
    const double e = held > 0.0 ? held / out_m3 : 0.0;
    for (int d = 1; d <= 8; ++d)
        if (f[d] > 0.0f) f[d] = static_cast<float>(f[d] * e);
    const int main = static_cast<int>(stacks[kVelocity].levels[r][c][0]);
    f[0] = main >= 1 && main <= 8 ? f[main] : static_cast<float>(f[0] * e);
    PublishFluxes(r, c, f);
}

void surfaceroutingclass::AccumulateRow(int r, float dt) {
    fq::SurfaceInflowRow(InflowRowOf(planes_, r, std::max(1, row_extents[r].first),
                                     std::min(ncols, row_extents[r].last), dt));
}

// The row kernel's input: row r of p, columns first..last.
fq::surface_inflow_row surfaceroutingclass::InflowRowOf(surfrout_substep_planes& p, int r, int first, int last,
                                                        float dt) const {
    fq::surface_inflow_row x;
    x.first = first;
    x.last = last;
    x.ncols = ncols;
    x.tracers = std::min(tracer_count, fq::kMaxTracers);
    for (int i = 0; i < 3; ++i) {
        const int rr = r - 1 + i;
        if (rr < 1 || rr > nrows) continue;
        x.zone[i] = reference_grid[rr];
        for (int d = 1; d <= 8; ++d) x.flux[d][i] = p.Row(p.flux[static_cast<std::size_t>(d)], rr);
        for (int t = 1; t <= x.tracers; ++t) x.storage[t][i] = tracer_records[t].storage_grid[rr];
    }
    x.out_sum = p.Row(p.out_sum, r);
    x.dt = dt;
    x.in = p.Row(p.in, r);
    x.out = p.Row(p.out, r);
    for (int t = 1; t <= x.tracers; ++t) x.mass[t] = p.Row(p.mass[static_cast<std::size_t>(t)], r);
    return x;
}

// One cell through the row kernel, on planes of its own that hold the
// fluxes of it and its neighbours from the stacks: outside the sub-steps
// the model's planes need not hold them.
void surfaceroutingclass::AccumulateInOut(int r, int c, float dt) {
    surfrout_substep_planes p;
    p.Size(nrows, ncols, std::min(tracer_count, fq::kMaxTracers));
    for (int rr = std::max(1, r - 1); rr <= std::min(nrows, r + 1); ++rr)
        for (int cc = std::max(1, c - 1); cc <= std::min(ncols, c + 1); ++cc)
            p.Publish(rr, cc, stacks[kFluxes].levels[rr][cc]);
    const fq::surface_inflow_row x = InflowRowOf(p, r, c, c, dt);
    fq::SurfaceInflowRow(x);
    inflow.grid[r][c] = x.in[c];
    outflow.grid[r][c] = x.out[c];
    for (int t = 1; t <= x.tracers; ++t) tracer_records[t].flux_grid[r][c] = x.mass[t][c];
}

void surfaceroutingclass::UpdateStorageRow(int r) {
    const storage_row_update u = StorageRowUpdate(r);
    bool unusual = false;
    ForWorkCells(r, [&](int c) { unusual = UpdateStorageCell(u, r, c) || unusual; });
    work_cells_.unusual[static_cast<std::size_t>(r)] = unusual ? 1 : 0;
}

surfaceroutingclass::storage_row_update surfaceroutingclass::StorageRowUpdate(int r) {
    storage_row_update u;
    u.area = cellsize * cellsize;
    u.in = planes_.Row(planes_.in, r);
    u.out = planes_.Row(planes_.out, r);
    // At most kMaxTracers: the set-up refuses more.
    u.tracers = std::min(tracer_count, fq::kMaxTracers);
    for (int t = 1; t <= u.tracers; ++t) u.mass[t] = planes_.Row(planes_.mass[static_cast<std::size_t>(t)], r);
    return u;
}

// True when a tracer's storage came out not finite.
bool surfaceroutingclass::UpdateStorageCell(const storage_row_update& u, int r, int c) {
    const float area = u.area;
    const int tracers = u.tracers;
    bool unusual = false;
    float& S = inputs.surface_storage[r][c];
    float& qin = inflow.grid[r][c];
    float& qout = outflow.grid[r][c];
    qin = u.in[c] * 1000.0f / area;
    qout = u.out[c] * 1000.0f / area;
    for (int t = 1; t <= tracers; ++t) {
        float& ct = tracer_records[t].storage_grid[r][c];
        const float flux = u.mass[t][c];
        tracer_records[t].flux_grid[r][c] = flux;
        // The mass for now; the concentration once S is known.
        ct = ct * S + flux / area - ct * qout;
    }
    S = S + qin - qout;
    if (S < 0.0f) {
        qout += S;
        S = 0.0f;
    }
    for (int t = 1; t <= tracers; ++t) {
        float& ct = tracer_records[t].storage_grid[r][c];
        ct = S > 0.0f ? ct / S : 0.0f;
        unusual = unusual || !std::isfinite(ct);
    }
    if (River(r, c)) {
        inputs.directflow[r][c] += S;
        for (int t = 1; t <= tracers; ++t) {
            float& ct = tracer_records[t].storage_grid[r][c];
            tracer_grids[static_cast<std::size_t>(t)].conc_qd[r][c] += ct * S;
            ct = 0.0f;
        }
        S = 0.0f;
    } else {
        inputs.directflow[r][c] = 0.0f;
        for (int t = 1; t <= tracers; ++t) tracer_grids[static_cast<std::size_t>(t)].conc_qd[r][c] = 0.0f;
    }
    water_depth.grid[r][c] = S / 1000.0f;
    return unusual;
}

// A cell whose fluxes, storage and grids a later sub-step would leave as
// they are. Its inflow stays nothing as long as the neighbours that could
// give keep their weights: their fluxes then only shrink.
bool surfaceroutingclass::Settled(const neighbour_rows& rows, int r, int c) const {
    // Otherwise worked out again every sub-step.
    if (!KeepsItsWeights(r, c) || stacks[kWeights].levels[r][c][0] != 8.0f) return false;
    const float* f = rows.fluxes[1][c];
    for (int d = 1; d <= 8; ++d)
        if (f[d] > 0.0f) return false;
    const float* v = stacks[kVelocity].levels[r][c];
    const int main = static_cast<int>(v[0]);
    if (main >= 1 && main <= 8 && !Same(f[0], f[main])) return false;
    const float S = inputs.surface_storage[r][c];
    if (!Zero(S) || !Zero(water_depth.grid[r][c]) || !Zero(inflow.grid[r][c]) || !Zero(outflow.grid[r][c]) ||
        !Zero(inputs.directflow[r][c]))
        return false;
    if (!Same(v[9], inputs.elevation[r][c] + S / 1000.0f)) return false;
    for (int t = 1; t <= tracer_count; ++t)
        if (!Zero(tracer_records[t].storage_grid[r][c]) || !Zero(tracer_records[t].flux_grid[r][c]) ||
            !Zero(tracer_grids[static_cast<std::size_t>(t)].conc_qd[r][c]))
            return false;
    return SettledNeighbours(rows, r, c);
}

bool surfaceroutingclass::SettledNeighbours(const neighbour_rows& rows, int r, int c) const {
    const float zone = rows.zone[1][c];
    for (int d = 1; d <= 8; ++d) {
        const int i = 1 + fq::kDirRow[d], cc = c + fq::kDirCol[d];
        if (rows.zone[i] == nullptr || cc < 1 || cc > ncols || rows.zone[i][cc] != zone) continue;
        const int rr = r - 1 + i;
        if (!KeepsItsWeights(rr, cc)) return false;
        if (rows.fluxes[i][cc][fq::Opposite(d)] != 0.0f) return false;
    }
    return true;
}

void surfaceroutingclass::FindWorkCells() {
    work_cells_.in_use = false;
    if (settings.OnWaterSurface() || !skip_settled_cells) return;
    fq::ParallelFor(1, nrows, fq::kSurfaceNeighbourCellWork * ncols, [&](long row) {
        const int r = static_cast<int>(row);
        const neighbour_rows rows = NeighbourRows(r);
        int* columns = work_cells_.Row(r);
        int* recompute = work_cells_.RecomputeRow(r);
        int n = 0, left_out = 0, again = 0;
        ForWorkCells(r, [&](int c) {
            if (Settled(rows, r, c)) {
                ++left_out;
                return;
            }
            columns[n++] = c;
            if (!KeepsItsWeights(r, c)) recompute[again++] = c;
        });
        work_cells_.count[static_cast<std::size_t>(r)] = n;
        work_cells_.recompute_count[static_cast<std::size_t>(r)] = again;
        work_cells_.settled[static_cast<std::size_t>(r)] = left_out;
    });
    work_cells_.in_use = !AnyUnusualStorage();
    if (!work_cells_.in_use) return;
    for (int r = 1; r <= nrows; ++r) settled_cells_of_last_step += work_cells_.settled[static_cast<std::size_t>(r)];
}

// A tracer storage that is not finite would make a settled neighbour's
// inflow of nothing carry NaN: then every cell is worked on again.
bool surfaceroutingclass::AnyUnusualStorage() {
    for (int r = 1; r <= nrows; ++r)
        if (work_cells_.unusual[static_cast<std::size_t>(r)] != 0) return true;
    return false;
}
