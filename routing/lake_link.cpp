#include "routing/lake_link.h"

#include <cmath>
#include <string>

namespace fq {

void LinkLakeGrids(modelobject& m, int tracer_count, lake_state& lake) {
    lake_grids& g = lake.grids;
    auto grid = [&](const std::string& label) { return m.gridinfo[m.GetGridIndex(label)].grid; };
    g.lake_codes = grid("lake_codes");
    g.ponding = m.gridinfo[m.FindGridIndex("ponding_storage") > 0 ? m.GetGridIndex("ponding_storage")
                                                                     : m.GetGridIndex("ponding_storage_top")]
                    .grid;
    g.max_ponding = grid("max_ponding_storage");
    g.subbasins = grid("zonegrid_soilmodel");
    g.dem = grid("[elevation_model]");
    lake_surface_grids& s = lake.surface;
    s.real_evapotranspiration = grid("real_transpiration1");
    const int q_down = m.FindGridIndex("q_down");
    s.q_down = q_down > 0 ? m.gridinfo[q_down].stack : nullptr;
    const int baseflow = m.FindGridIndex("baseflow");
    s.baseflow = baseflow > 0 ? m.gridinfo[baseflow].grid : nullptr;
    s.water_input = m.gridinfo[m.GetGridIndex("throughfall0", "snowcover_outflow", "precipitation")].grid;
    g.tracers.assign(static_cast<std::size_t>(tracer_count) + 1, nullptr);
    for (int j = 1; j <= tracer_count; ++j)
        g.tracers[static_cast<std::size_t>(j)] =
            m.gridinfo[m.GetGridIndex("concstor_tracer_" + std::to_string(j) + "_unsatzon_model")].stack;
    g.domain = {m.nrows, m.ncols, m.row_extents, nullptr, m.nodata};
    g.nodata = m.nodata;
    g.zone_code_index = m.zone_code_index;
    g.largest_code = m.largest_zone_code;
    lake.cell_area = static_cast<double>(m.cellsize) * static_cast<double>(m.cellsize);
}

void BuildLake(lake_state& lake, int code, int tg_code, std::ostream& os) {
    const lake_grids& g = lake.grids;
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
        in.etr += a * s.real_evapotranspiration[c.row][c.col] / 1000.0;
        in.prec += a * s.water_input[c.row][c.col] / 1000.0;
        if (!exchange) continue;
        const double q = s.q_down[c.row][c.col][0];
        in.qgw += std::fabs(q) > 1e-10 ? q * a * seconds : -s.baseflow[c.row][c.col] * a * seconds;
    }
    return in;
}

}  // namespace fq
