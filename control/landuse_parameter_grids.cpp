#include "control/landuse_parameter_grids.h"

#include <algorithm>
#include <cmath>

#include "control/fix_point_elevation.h"
#include "control/landuse_class.h"

namespace fq {

int LandusePosition(float value, int count) {
    if (!(value >= 1.0f) || value >= static_cast<float>(count) + 1.0f) return 0;
    return static_cast<int>(value);
}

namespace {

// The parameters that the start and the daily update share, the getters
// asked in this order; root depth and roughness length stay at least 0.01,
// coverage within 0..1, resistances and leaf area index at least 0.
void compute_parameters(std::ostream& out, const landuse_class& L, const landuse_cell& c, bool start,
                        bool layer_one, landuse_day_values& v) {
    const int r = c.row, k = c.col, n = c.layer, jd = c.julian_day;
    const float z = c.altitude;
    if (layer_one) {
        v.albedo = L.GetAlbedoJD(out, jd, 1, r, k, z);
        v.rs_evaporation = std::max(0.0f, L.GetRsEvaporation(out, c.day, c.month, c.year, 1, r, k, z));
    }
    v.root_depth = std::max(0.01f, L.GetRootDepthJD(out, jd, n, r, k, z));
    v.leaf_area_index = std::max(0.0f, L.GetLAIJD(out, jd, n, r, k, z));
    v.vegetation_coverage = std::clamp(L.GetVCFJD(out, jd, n, r, k, z), 0.0f, 1.0f);
    v.rsc = std::max(0.0f, L.GetRsc(out, c.day, c.month, c.year, n, r, k, z));
    v.rs_interception = std::max(0.0f, L.GetRsInterception(out, c.day, c.month, c.year, n, r, k, z));
    const float z0 = L.GetZ0JD(out, jd, n, r, k, z);
    // The daily update keeps a small positive roughness as it is.
    v.roughness_length = start ? std::max(0.01f, z0) : (z0 <= 0.0f ? 0.01f : z0);
}

// The same from the fix-point interval of the cell's day, found once.
void parameters_in_interval(const landuse_class& L, const fix_point_interval& iv, const landuse_cell& c, bool start,
                            bool layer_one, landuse_day_values& v) {
    using S = landuse_class::series;
    const int jd = c.julian_day;
    if (layer_one) {
        v.albedo = L.SeriesInInterval(S::Albedo, iv, jd);
        v.rs_evaporation = std::max(0.0f, L.RsInInterval(S::rs_evaporation, iv, c.day, c.month, c.year));
    }
    v.root_depth = std::max(0.01f, L.SeriesInInterval(S::RootDepth, iv, jd));
    v.leaf_area_index = std::max(0.0f, L.SeriesInInterval(S::LAI, iv, jd));
    v.vegetation_coverage = std::clamp(L.SeriesInInterval(S::VCF, iv, jd), 0.0f, 1.0f);
    v.rsc = std::max(0.0f, L.RsInInterval(S::rsc, iv, c.day, c.month, c.year));
    v.rs_interception = std::max(0.0f, L.RsInInterval(S::rs_interception, iv, c.day, c.month, c.year));
    const float z0 = L.SeriesInInterval(S::Z0, iv, jd);
    v.roughness_length = start ? std::max(0.01f, z0) : (z0 <= 0.0f ? 0.01f : z0);
}

// The fix-point interval of the cell's day, when the land use takes its
// series on fix points and the interval can be found; otherwise the getters
// run one by one and report a failure as they always do.
bool find_interval(const landuse_class& L, const landuse_cell& c, fix_point_interval& iv) {
    // Made once per thread: a stream costs more to make than the search.
    thread_local std::ostream quiet(nullptr);
    try {
        return L.FindCellFixPoint(quiet, c.julian_day, c.layer, c.row, c.col, c.altitude, iv);
    } catch (...) {
        return false;
    }
}

bool has_layer_one_grids(const landuse_cell& c, const landuse_layer_grids& g) {
    return c.layer == 1 && g.albedo != nullptr;
}

void store_parameters(const landuse_day_values& v, const landuse_cell& c, const landuse_layer_grids& g) {
    const int r = c.row, k = c.col;
    if (has_layer_one_grids(c, g)) {
        g.albedo[r][k] = v.albedo;
        g.rs_evaporation[r][k] = v.rs_evaporation;
    }
    g.root_depth[r][k] = v.root_depth;
    g.leaf_area_index[r][k] = v.leaf_area_index;
    g.vegetation_coverage[r][k] = v.vegetation_coverage;
    g.rsc[r][k] = v.rsc;
    g.rs_interception[r][k] = v.rs_interception;
    g.roughness_length[r][k] = v.roughness_length;
}

// The vegetation period at the start of a run; the test is asked only when
// the cell needs it.
template <class StartTest>
void start_vegetation(const landuse_cell& c, const landuse_layer_grids& g, StartTest start_test) {
    const int r = c.row, k = c.col;
    if (g.vegetation_start[r][k] <= 0.0f) g.vegetation_start[r][k] = start_test();
    g.vegetation_duration[r][k] = 0.0f;
    g.vegetation_stop[r][k] = -1.0f;
}

// The vegetation period at the end of a day: restarted on the land use's
// reset day, then each end taken once its test holds.
template <class StartTest, class StopTest>
void update_vegetation(const landuse_cell& c, int reset_day, const landuse_layer_grids& g, StartTest start_test,
                       StopTest stop_test) {
    const int r = c.row, k = c.col;
    if (c.julian_day == reset_day) {
        g.vegetation_start[r][k] = -1.0f;
        g.vegetation_stop[r][k] = -1.0f;
        g.vegetation_duration[r][k] = 0.0f;
    }
    if (g.vegetation_start[r][k] <= 0.0f) g.vegetation_start[r][k] = start_test();
    if (g.vegetation_stop[r][k] < 0.0f) g.vegetation_stop[r][k] = stop_test();
}

}  // namespace

bool SameInEveryCell(const landuse_class& L) {
    const int m = L.GetMethod();
    return (m == kLanduseOneLine || m == kVariableDayCount) && !FixPointsFollowAltitude(L.Layout());
}

landuse_day_values LanduseDayValues(const landuse_class& L, const landuse_cell& date, bool start) {
    landuse_day_values v;
    if (!SameInEveryCell(L)) return v;
    // What a failing getter prints belongs to the cell that reports it.
    std::ostream quiet(nullptr);
    landuse_cell c = date;
    try {
        c.julian_day = L.JulianDay(c.day, c.month, c.year);
        compute_parameters(quiet, L, c, start, true, v);
        v.vegetation_start = L.IsVegetationStartJD(quiet, c.julian_day, c.layer, c.row, c.col, c.altitude);
        v.vegetation_stop = L.IsVegetationStopJD(quiet, c.julian_day, c.layer, c.row, c.col, c.altitude);
    } catch (...) {
        return landuse_day_values{};
    }
    v.valid = true;
    return v;
}

bool TakesDayValues(const landuse_day_values& v, float altitude) { return v.valid && std::isfinite(altitude); }

void InitLanduseCell(std::ostream& out, const landuse_class& L, const landuse_cell& c, const landuse_layer_grids& g) {
    landuse_day_values v;
    if (fix_point_interval iv; find_interval(L, c, iv)) {
        parameters_in_interval(L, iv, c, true, has_layer_one_grids(c, g), v);
        store_parameters(v, c, g);
        start_vegetation(c, g, [&] { return L.IsVegetationStartInInterval(iv, c.julian_day); });
        return;
    }
    compute_parameters(out, L, c, true, has_layer_one_grids(c, g), v);
    store_parameters(v, c, g);
    start_vegetation(c, g, [&] { return L.IsVegetationStartJD(out, c.julian_day, c.layer, c.row, c.col, c.altitude); });
}

void InitLanduseCell(const landuse_day_values& v, const landuse_cell& c, const landuse_layer_grids& g) {
    store_parameters(v, c, g);
    start_vegetation(c, g, [&] { return v.vegetation_start; });
}

void ClearLanduseCellAtStart(const landuse_layer_grids& g, int r, int k, float nodata, bool in_domain) {
    for (float** p : {g.root_depth, g.leaf_area_index, g.vegetation_coverage, g.rsc, g.rs_interception,
                      g.roughness_length, g.vegetation_start, g.vegetation_stop, g.vegetation_duration})
        p[r][k] = nodata;
    if (g.rs_evaporation != nullptr) g.rs_evaporation[r][k] = nodata;
    if (in_domain && g.albedo != nullptr) g.albedo[r][k] = nodata;
}

void UpdateLanduseCell(std::ostream& out, const landuse_class& L, const landuse_cell& c, const landuse_layer_grids& g) {
    landuse_day_values v;
    if (fix_point_interval iv; find_interval(L, c, iv)) {
        parameters_in_interval(L, iv, c, false, has_layer_one_grids(c, g), v);
        store_parameters(v, c, g);
        update_vegetation(
            c, L.GetVegetationResetDay(), g, [&] { return L.IsVegetationStartInInterval(iv, c.julian_day); },
            [&] { return L.IsVegetationStopInInterval(iv, c.julian_day); });
        return;
    }
    compute_parameters(out, L, c, false, has_layer_one_grids(c, g), v);
    store_parameters(v, c, g);
    update_vegetation(
        c, L.GetVegetationResetDay(), g,
        [&] { return L.IsVegetationStartJD(out, c.julian_day, c.layer, c.row, c.col, c.altitude); },
        [&] { return L.IsVegetationStopJD(out, c.julian_day, c.layer, c.row, c.col, c.altitude); });
}

void UpdateLanduseCell(const landuse_day_values& v, const landuse_class& L, const landuse_cell& c,
                       const landuse_layer_grids& g) {
    store_parameters(v, c, g);
    update_vegetation(
        c, L.GetVegetationResetDay(), g, [&] { return v.vegetation_start; }, [&] { return v.vegetation_stop; });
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
