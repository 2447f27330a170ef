#include "lateral/land_surface_grids.h"

#include <string>

#include "framework/grid_value_bounds.h"
#include "framework/modelobject.h"
#include "framework/registered_grid_check.h"

namespace fq {

land_surface_grids LookUpLandSurfaceGrids(modelobject& owner, int layers) {
    land_surface_grids g;
    g.elevation = owner.gridinfo[2].grid;
    if (g.elevation == nullptr) owner.GetGridIndex("[elevation_model]");
    const auto size = static_cast<std::size_t>(layers) + 1;
    g.landuse.assign(size, nullptr);
    g.coverage.assign(size, nullptr);
    for (int l = 1; l <= layers; ++l) {
        const std::string k = std::to_string(l);
        g.landuse[static_cast<std::size_t>(l)] = owner.gridinfo[owner.GetGridIndex("landuse" + k)].grid;
        g.coverage[static_cast<std::size_t>(l)] =
            owner.gridinfo[owner.GetGridIndex("vegetation_coverage_degree" + k)].grid;
    }
    g.soil_types = owner.gridinfo[owner.GetGridIndex("soil_types")].grid;
    g.surface_storage = owner.gridinfo[owner.GetGridIndex("SurfStorSiltingUp")].grid;
    const float* const* zones = owner.gridinfo[1].grid;
    CheckRegisteredGrid(owner, "SurfStorSiltingUp", GridValueBounds("SurfStorSiltingUp"), [&](long r, long c) {
        return zones != nullptr && owner.row_extents != nullptr && c >= owner.row_extents[r].first && c <= owner.row_extents[r].last &&
               zones[r][c] > owner.nodata;
    });
    return g;
}

}  // namespace fq
