/*
 * Checks the albedo series of the land uses that occur in the domain's cells against the bounds
 * for albedo grids, so that an entry no cell refers to cannot stop the run.
 */
#include "control/table_albedo_check.h"

#include <vector>

#include "control/landuse_parameter_grids.h"
#include "framework/error_codes.h"
#include "framework/grid_labels.h"
#include "framework/grid_value_bounds.h"
#include "framework/grid_view.h"
#include "framework/value_checks.h"

namespace fq {

void CheckTableAlbedo(modelobject& m, const landuse_class* table) {
    // Entry 0 holds the number of land uses.
    const int count = table != nullptr ? table[0].GetCode() : 0;
    if (count <= 0 || m.gridinfo == nullptr) return;
    // The grid of the first land use layer is preferred; the plain land use grid is the fallback.
    int layer_one = m.FindGridIndex(labels::kLanduse1);
    if (layer_one <= 0) layer_one = m.FindGridIndex(labels::kLanduse);
    float** zones = m.gridinfo[1].grid;
    if (layer_one <= 0 || zones == nullptr || m.gridinfo[layer_one].grid == nullptr) return;
    float** landuse = m.gridinfo[layer_one].grid;
    std::vector<bool> used(static_cast<std::size_t>(count) + 1, false);
    ForEachDomainCell(DomainOf({zones, m.nrows, m.ncols, m.nodata}), [&](int r, int c) {
        used[static_cast<std::size_t>(LandusePosition(landuse[r][c], count))] = true;
    });
    const value_bounds b = GridValueBounds(labels::kAlbedo);
    // Starts at 1, so cells mapped to position 0 lead to no check.
    for (int k = 1; k <= count; ++k) {
        if (!used[static_cast<std::size_t>(k)]) continue;
        const landuse_class& L = table[k];
        const std::vector<float>& s = L.GetSeries(landuse_class::series::Albedo);
        // Element 0 of the series is not a sample day. The size test guards against a series
        // shorter than the day count.
        for (int i = 1; i <= L.GetSampleDayCount() && i < static_cast<int>(s.size()); ++i) {
            if (InBounds(s[static_cast<std::size_t>(i)], b)) continue;
            value_place p;
            p.file = m.control_file_path;
            p.section = "[landuse_table], land use " + std::to_string(L.GetCode());
            p.name = "Albedo, sample day " + std::to_string(i);
            CheckValue(*m.out, s[static_cast<std::size_t>(i)], b, p, kParameterTableError);
        }
    }
}

}  // namespace fq
