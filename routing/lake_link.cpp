/*
 * Looks up the model's grids for a lake, builds its cell list and level table from them, and sums
 * its surface inputs over a step. LinkLakeGrids comes first, since BuildLake reads the grids and
 * cell area it stores, and LakeSurfaceInputs walks the cells BuildLake collects. The state holds
 * pointers into the model's grids, not copies, so the model must outlive it.
 */
#include "routing/lake_link.h"

#include <cmath>
#include <string>

#include "framework/grid_labels.h"
#include "framework/submodel_grids.h"
#include "framework/tracer_names.h"

namespace fq {

void LinkLakeGrids(modelobject& m, int tracer_count, lake_state& lake) {
    lake_grids& g = lake.grids;
    g.lake_codes = RequiredGrid(m, labels::kLakeCodes);
    // An index of 0 or less counts as not found, and the second label is then required instead.
    g.ponding = m.FindGridIndex(labels::kPondingStorage) > 0 ? RequiredGrid(m, labels::kPondingStorage)
                                                               : RequiredGrid(m, labels::kPondingStorageTop);
    g.max_ponding = RequiredGrid(m, labels::kMaxPondingStorage);
    g.subbasins = RequiredGrid(m, labels::kSubbasins);
    g.dem = RequiredGrid(m, labels::kElevationModel);
    lake_surface_grids& s = lake.surface;
    s.real_evapotranspiration = RequiredGrid(m, std::string(labels::kRealTranspiration) + "1");
    const int q_down = m.FindGridIndex(labels::kQDown);
    s.q_down = q_down > 0 ? m.gridinfo[q_down].stack : nullptr;
    s.baseflow = OptionalGrid(m, labels::kBaseflow);
    s.water_input =
        m.gridinfo[m.GetGridIndex(labels::kThroughfall0, labels::kSnowcoverOutflow, labels::kPrecipitation)].grid;
    // Slot 0 stays null so that tracer j sits at index j.
    g.tracers.assign(static_cast<std::size_t>(tracer_count) + 1, nullptr);
    for (int j = 1; j <= tracer_count; ++j)
        g.tracers[static_cast<std::size_t>(j)] =
            m.gridinfo[m.GetGridIndex(TracerStorageLabel(j, labels::kTracerOfSoil))].stack;
    g.domain = {m.nrows, m.ncols, m.row_extents, nullptr, m.nodata};
    g.nodata = m.nodata;
    g.zone_code_index = m.zone_code_index;
    g.largest_code = m.largest_zone_code;
    lake.cell_area = static_cast<double>(m.cellsize) * static_cast<double>(m.cellsize);
}

void BuildLake(lake_state& lake, int code, int tg_code, std::ostream& os) {
    const lake_grids& g = lake.grids;
    // A code outside 0..largest_code gives -1 instead of a read beyond the array.
    const int tg_index = tg_code >= 0 && tg_code <= g.largest_code ? g.zone_code_index[tg_code] : -1;
    lake.cells = CollectLakeCells(g, code, tg_index, tg_code, os);
    lake.table = BuildLakeVolumeTable(LakeCellHeights(g, lake.cells), lake.cell_area);
    WriteLakeTable(code, lake.table, os);
}

lake_inputs LakeSurfaceInputs(const lake_state& lake, double seconds) {
    lake_inputs in;
    const lake_grids& g = lake.grids;
    const lake_surface_grids& s = lake.surface;
    const double a = lake.cell_area;
    const bool exchange = s.q_down != nullptr && s.baseflow != nullptr;
    for (const lake_cell& c : lake.cells.cells) {
        if (!(g.ponding[c.row][c.col] > 0.0f)) continue;
        // Depth in mm over m2 gives m3: 2 mm on a cell of 10000 m2 adds 20.
        in.etr += a * s.real_evapotranspiration[c.row][c.col] / 1000.0;
        in.prec += a * s.water_input[c.row][c.col] / 1000.0;
        if (!exchange) continue;
        const double q = s.q_down[c.row][c.col][0];
        // A q_down of magnitude 1e-10 or less counts as none, and the baseflow takes its place
        // with its sign turned, as a loss. Positive values add to the lake: 1e-6 over 10000 m2 and
        // 3600 s gives 36 m3.
        in.qgw += std::fabs(q) > 1e-10 ? q * a * seconds : -s.baseflow[c.row][c.col] * a * seconds;
    }
    return in;
}

}  // namespace fq
