#pragma once
// The grids of the land surface that silting-up and surface routing both
// require, looked up in one order so that both name the same missing grid.
#include <utility>
#include <vector>

class modelobject;

namespace fq {

struct land_surface_grids {
    float** elevation = nullptr;
    std::vector<float**> landuse;   // layers 1..layers (element 0 unused)
    std::vector<float**> coverage;  // "vegetation_coverage_degree" per layer
    float** soil_types = nullptr;
    float** surface_storage = nullptr;  // "SurfStorSiltingUp" [mm]
};

// The elevation model (entry 2), "landuse" and "vegetation_coverage_degree"
// of layers 1..layers, "soil_types" and "SurfStorSiltingUp"; a missing one
// is the owner's lookup error.
land_surface_grids LookUpLandSurfaceGrids(modelobject& owner, int layers);

// The same into the like-named fields of a submodel's input record.
template <class Inputs>
void LookUpLandSurfaceGrids(modelobject& owner, int layers, Inputs& inputs) {
    land_surface_grids g = LookUpLandSurfaceGrids(owner, layers);
    inputs.elevation = g.elevation;
    inputs.landuse = std::move(g.landuse);
    inputs.coverage = std::move(g.coverage);
    inputs.soil_types = g.soil_types;
    inputs.surface_storage = g.surface_storage;
}

}  // namespace fq
