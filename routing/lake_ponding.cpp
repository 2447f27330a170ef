/*
 * Converts between a lake as one volume with concentrations and the ponds on its separate cells.
 * CollectLakeCells has to run first, because the other lake functions loop over its list. The
 * content vectors hold the volume in slot 0 and tracer concentrations from slot 1 on; their size
 * sets how many tracers are handled, so they need at least one slot and no more than g.tracers
 * has. SetPondingFromLake is the one function here that writes to the grids.
 */
#include "routing/lake_ponding.h"

#include <algorithm>
#include <cmath>

#include "framework/error_codes.h"
#include "framework/grid_view.h"

namespace fq {

namespace {

const char* const kRule = "\n\n=======================================\n";

// The float code is truncated to a whole number, and one outside the table gives -1, so the array
// is not read beyond its ends.
int SubbasinIndex(const lake_grids& g, float value) {
    const auto code = static_cast<long>(value);
    if (code < 0 || code > g.largest_code) return -1;
    return g.zone_code_index[code];
}

}  // namespace

lake_cells CollectLakeCells(const lake_grids& g, int code, int tg_index, int tg_code, std::ostream& os) {
    lake_cells lake;
    double first_top = 0.0;
    const grid_domain d{g.domain.nrows, g.domain.ncols, g.domain.extents, nullptr, g.nodata};
    ForEachDomainCell(d, [&](int r, int c) {
        if (g.subbasins[r][c] == g.nodata || g.lake_codes[r][c] != static_cast<float>(code)) return;
        const double h = static_cast<double>(g.dem[r][c]) + g.max_ponding[r][c] / 1000.0;
        if (lake.cells.empty()) first_top = h;
        // The reference stays the first cell's height, so deviations do not add up from cell to
        // cell. After a first height of 100.000 both 100.008 and 99.993 pass, although they lie
        // 0.015 apart.
        if (std::fabs(first_top - h) > 0.01) {
            os << kRule << "!!!! ERROR !!!! \n\nError in initialization for lake " << code << ".\n"
               << "All Cells for a lake must have the same Altitude value for DEM + MAXPOND\n"
               << "Value at row " << r << ", col " << c << " is " << g.dem[r][c] << "\n"
               << "but first value of dhm for this lake was " << first_top << "\n" << kRule << "\n";
            throw fq::kLakeLevelsDiffer;
        }
        if (SubbasinIndex(g, g.subbasins[r][c]) != tg_index) {
            os << " error in routing description or LAKE grid:\n"
               << " Lake " << code << " must be located completely within subbasin " << tg_code << ".\n";
            throw fq::kLakeInSeveralSubbasins;
        }
        // The bounds start at the first cell; left at their default 0, first_row and first_col
        // could not rise to the lake's real edge.
        if (lake.cells.empty()) {
            lake.first_row = lake.last_row = r;
            lake.first_col = lake.last_col = c;
        }
        lake.first_row = std::min(lake.first_row, r);
        lake.last_row = std::max(lake.last_row, r);
        lake.first_col = std::min(lake.first_col, c);
        lake.last_col = std::max(lake.last_col, c);
        lake.cells.push_back({r, c});
    });
    if (lake.cells.empty()) {
        os << "reservoir " << code << " of subbasin " << tg_code
           << " is a lake, but no cell of \"lake_codes\" within the model domain carries its code\n";
        throw fq::kRoutingEntryIncomplete;
    }
    return lake;
}

std::vector<lake_cell_height> LakeCellHeights(const lake_grids& g, const lake_cells& lake) {
    std::vector<lake_cell_height> h;
    h.reserve(lake.cells.size());
    for (const lake_cell& c : lake.cells) {
        const double dem = g.dem[c.row][c.col];
        // Bottom and top of the cell's pond in metres: 250 m with 1500 mm gives 250 and 251.5.
        h.push_back({dem, dem + g.max_ponding[c.row][c.col] / 1000.0});
    }
    return h;
}

double LakeContentFromPonding(const lake_grids& g, const lake_cells& lake, double cell_area,
                              std::vector<double>& values) {
    std::fill(values.begin(), values.end(), 0.0);
    const std::size_t tracers = values.size();
    for (const lake_cell& c : lake.cells) {
        const float p = g.ponding[c.row][c.col];
        if (!(p > 0.0f)) continue;
        const double v = p / 1000.0 * cell_area;
        values[0] += v;
        // Sums concentration times volume here and divides by the total volume below: 100 m3 at 2
        // and 300 m3 at 4 give 1400 / 400 = 3.5.
        for (std::size_t t = 1; t < tracers; ++t) values[t] += g.tracers[t][c.row][c.col][0] * v;
    }
    for (std::size_t t = 1; t < tracers; ++t) values[t] = values[0] > 0.0 ? values[t] / values[0] : 0.0;
    return values[0];
}

void SetPondingFromLake(const lake_grids& g, const lake_cells& lake, const lake_volume_table& t, double volume,
                        const std::vector<double>& content) {
    const double level = LevelFromVolume(t, volume);
    const std::size_t tracers = content.size();
    for (const lake_cell& c : lake.cells) {
        const float dem = g.dem[c.row][c.col];
        // Compared as floats, so a level that rounds to the cell's own height leaves it dry. A
        // cell that passes has a level truly above dem, which keeps the depth below positive.
        const bool wet = static_cast<float>(level) > dem;
        // The depth in double: a float level would round it to centimetres' tenths.
        g.ponding[c.row][c.col] = wet ? static_cast<float>((level - dem) * 1000.0) : 0.0f;
        // Drying also clears the cell's concentrations.
        for (std::size_t k = 1; k < tracers; ++k)
            g.tracers[k][c.row][c.col][0] = wet ? static_cast<float>(content[k]) : 0.0f;
    }
}

void LakeVolumeFromPonding(const lake_grids& g, const lake_cells& lake, const lake_volume_table& t,
                           std::vector<double>& content) {
    std::fill(content.begin(), content.end(), 0.0);
    for (const lake_cell& c : lake.cells) {
        const float p = g.ponding[c.row][c.col];
        if (!(p > 0.0f)) continue;
        // One wet cell is enough where the surface is flat, as its ground height plus its pond
        // gives the level of the whole lake: 100 m with 500 mm is 100.5 m.
        content[0] = VolumeFromLevel(t, static_cast<double>(g.dem[c.row][c.col]) + p / 1000.0);
        for (std::size_t k = 1; k < content.size(); ++k) content[k] = g.tracers[k][c.row][c.col][0];
        // Without this return a later wet cell would overwrite the content.
        return;
    }
}

int WetLakeCells(const lake_grids& g, const lake_cells& lake) {
    int n = 0;
    for (const lake_cell& c : lake.cells)
        if (g.ponding[c.row][c.col] > 0.0f) ++n;
    return n;
}

}  // namespace fq
