/*
 * Collects pointers to the land surface grids from the owner's grid table and checks the surface
 * storage values before handing them out. The lookups run in a fixed order, elevation, then land
 * use and coverage layer by layer, then soil types and storage, so the first missing grid decides
 * the error. The record only borrows the grids.
 */
#include "lateral/land_surface_grids.h"

#include <string>

#include "framework/grid_domain.h"
#include "framework/grid_labels.h"
#include "framework/grid_value_bounds.h"
#include "framework/modelobject.h"
#include "framework/registered_grid_check.h"
#include "framework/submodel_grids.h"

namespace fq {

land_surface_grids LookUpLandSurfaceGrids(modelobject& owner, int layers) {
    land_surface_grids g;
    g.elevation = owner.gridinfo[2].grid;
    // Elevation sits at a fixed entry, so the lookup by label serves only to raise the owner's
    // error; its result is not used.
    if (g.elevation == nullptr) owner.GetGridIndex(labels::kElevationModel);
    const auto size = static_cast<std::size_t>(layers) + 1;
    g.landuse.assign(size, nullptr);
    g.coverage.assign(size, nullptr);
    for (int l = 1; l <= layers; ++l) {
        const std::string k = std::to_string(l);
        g.landuse[static_cast<std::size_t>(l)] = RequiredGrid(owner, labels::kLanduse + k);
        g.coverage[static_cast<std::size_t>(l)] =
            RequiredGrid(owner, labels::kVegetationCoverage + k);
    }
    g.soil_types = RequiredGrid(owner, labels::kSoilTypes);
    g.surface_storage = RequiredGrid(owner, labels::kSurfStorSiltingUp);
    const float* const* zones = owner.gridinfo[1].grid;
    const value_bounds storage_bounds = GridValueBounds(labels::kSurfStorSiltingUp);
    // The bounds apply only to domain cells within their row's extents. The null tests come first
    // because the later terms dereference both pointers; if either is null, no cell counts as
    // inside.
    CheckRegisteredGrid(owner, labels::kSurfStorSiltingUp, storage_bounds, [&](long r, long c) {
        return zones != nullptr && owner.row_extents != nullptr && c >= owner.row_extents[r].first && c <= owner.row_extents[r].last &&
               InDomain(zones, static_cast<int>(r), static_cast<int>(c), owner.nodata);
    });
    return g;
}

}  // namespace fq
