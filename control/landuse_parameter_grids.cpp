#include "control/landuse_parameter_grids.h"

#include <algorithm>
#include <cmath>

#include "control/landuse_class.h"

namespace fq {

int LandusePosition(float value, int count) {
    if (!(value >= 1.0f) || value >= static_cast<float>(count) + 1.0f) return 0;
    return static_cast<int>(value);
}

namespace {

// The parameters that the start and the daily update share; root depth and
// roughness length stay at least 0.01, coverage within 0..1, resistances
// and leaf area index at least 0.
void fill_parameters(std::ostream& out, const landuse_class& L, const landuse_cell& c, const landuse_layer_grids& g,
                     bool start) {
    const int r = c.row, k = c.col, n = c.layer, jd = c.julian_day;
    const float z = c.altitude;
    if (n == 1 && g.albedo != nullptr) {
        g.albedo[r][k] = L.GetAlbedoJD(out, jd, 1, r, k, z);
        g.rs_evaporation[r][k] = std::max(0.0f, L.GetRsEvaporation(out, c.day, c.month, c.year, 1, r, k, z));
    }
    g.root_depth[r][k] = std::max(0.01f, L.GetRootDepthJD(out, jd, n, r, k, z));
    g.leaf_area_index[r][k] = std::max(0.0f, L.GetLAIJD(out, jd, n, r, k, z));
    g.vegetation_coverage[r][k] = std::clamp(L.GetVCFJD(out, jd, n, r, k, z), 0.0f, 1.0f);
    g.rsc[r][k] = std::max(0.0f, L.GetRsc(out, c.day, c.month, c.year, n, r, k, z));
    g.rs_interception[r][k] = std::max(0.0f, L.GetRsInterception(out, c.day, c.month, c.year, n, r, k, z));
    const float z0 = L.GetZ0JD(out, jd, n, r, k, z);
    // The daily update keeps a small positive roughness as it is.
    g.roughness_length[r][k] = start ? std::max(0.01f, z0) : (z0 <= 0.0f ? 0.01f : z0);
}

}  // namespace

void InitLanduseCell(std::ostream& out, const landuse_class& L, const landuse_cell& c, const landuse_layer_grids& g) {
    const int r = c.row, k = c.col;
    fill_parameters(out, L, c, g, true);
    if (g.vegetation_start[r][k] <= 0.0f)
        g.vegetation_start[r][k] = L.IsVegetationStartJD(out, c.julian_day, c.layer, r, k, c.altitude);
    g.vegetation_duration[r][k] = 0.0f;
    g.vegetation_stop[r][k] = -1.0f;
}

void ClearLanduseCellAtStart(const landuse_layer_grids& g, int r, int k, float nodata, bool in_domain) {
    for (float** p : {g.root_depth, g.leaf_area_index, g.vegetation_coverage, g.rsc, g.rs_interception,
                      g.roughness_length, g.vegetation_start, g.vegetation_stop, g.vegetation_duration})
        p[r][k] = nodata;
    if (g.rs_evaporation != nullptr) g.rs_evaporation[r][k] = nodata;
    if (in_domain && g.albedo != nullptr) g.albedo[r][k] = nodata;
}

void UpdateLanduseCell(std::ostream& out, const landuse_class& L, const landuse_cell& c, const landuse_layer_grids& g) {
    const int r = c.row, k = c.col;
    fill_parameters(out, L, c, g, false);
    if (c.julian_day == L.GetVegetationResetDay()) {
        g.vegetation_start[r][k] = -1.0f;
        g.vegetation_stop[r][k] = -1.0f;
        g.vegetation_duration[r][k] = 0.0f;
    }
    if (g.vegetation_start[r][k] <= 0.0f)
        g.vegetation_start[r][k] = L.IsVegetationStartJD(out, c.julian_day, c.layer, r, k, c.altitude);
    if (g.vegetation_stop[r][k] < 0.0f)
        g.vegetation_stop[r][k] = L.IsVegetationStopJD(out, c.julian_day, c.layer, r, k, c.altitude);
}

void ClearLanduseCellDaily(const landuse_layer_grids& g, int r, int k, float nodata) {
    for (float** p : {g.root_depth, g.leaf_area_index, g.vegetation_coverage, g.rsc, g.rs_interception,
                      g.roughness_length, g.vegetation_start, g.vegetation_stop})
        p[r][k] = nodata;
    if (g.albedo != nullptr) {
        g.albedo[r][k] = nodata;
        g.rs_evaporation[r][k] = nodata;
    }
}

}  // namespace fq
