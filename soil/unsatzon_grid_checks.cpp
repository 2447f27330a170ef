// What the soil model needs of its grids in every domain cell, checked once
// at set-up: the input grids it looks up, and the grids and stacks of a
// restart, which an earlier run wrote or a user edited. A bad cell would
// otherwise index past a profile or spread nan through every later output.
#include <cmath>
#include <functional>
#include <sstream>
#include <tuple>

#include "control/soil_class.h"
#include "framework/grid_labels.h"
#include "framework/registered_grid_check.h"
#include "soil/unsatzon.h"

namespace {

// The stacks hold floats of double contents: allow their rounding.
constexpr double kRounding = 1e-6;

std::string Text(float v) {
    std::ostringstream s;
    s.precision(7);
    s << v;
    return s.str();
}

}  // namespace

void unsatzonmodellklasse::CheckGrid(float** g, const fq::value_bounds& b,
                                     const std::function<bool(long, long)>& needed) {
    fq::value_place p;
    p.file = FileOf(g);
    for (int k = 1; k < gridmaxanzahl; ++k)
        if (gridinfo[k].label && gridinfo[k].grid == g) p.name = *gridinfo[k].label;
    fq::CheckGridCells(*out, g, nrows, ncols, nodata, needed, b, p, fq::kGridValueRefused);
}

void unsatzonmodellklasse::CheckInputGrids() {
    const auto in_domain = [&](long r, long c) { return InDomain(static_cast<int>(r), static_cast<int>(c)); };
    // The profile hangs from the surface.
    CheckGrid(elevation, fq::kAnyFinite, in_domain);
    CheckGrid(grids.slope_angle, fq::Between(0.0, 90.0), in_domain);
    // A travel time of 0 s arrives in the first interval; a negative one or
    // nodata is no travel time, and taking it as the first interval would
    // shift the subbasin's shares without a word. Each step of the longest
    // time is a travel-time zone of every subbasin: beyond 10^7 s (116 days)
    // over the land they would fill the memory, and no surface flow is that
    // slow.
    if (grids.flow_times != nullptr) CheckGrid(grids.flow_times, fq::Between(0.0, 1e7), in_domain);
    if (grids.drainage_depth != nullptr) {
        // A depth of 0.01 m or less is a cell without drains; the spacing
        // of the drains divides their flow.
        CheckGrid(grids.drainage_depth, fq::kAnyFinite, in_domain);
        CheckGrid(grids.drainage_distance, fq::kPositive, [&](long r, long c) {
            return in_domain(r, c) && grids.drainage_depth[r][c] - 0.01f > 0.0f;
        });
    }
    // A clay depth of 0 and below is no clay layer.
    if (grids.clay_depth != nullptr) CheckGrid(grids.clay_depth, fq::kAnyFinite, in_domain);
}

void unsatzonmodellklasse::CheckRiverGrids() {
    // A cell whose bed conductance is above 0 exchanges with a river of that
    // depth and width; the width divides the water depth.
    const auto river = [&](long r, long c) {
        return InDomain(static_cast<int>(r), static_cast<int>(c)) && grids.kolmation[r][c] > 0.0f;
    };
    CheckGrid(grids.kolmation, fq::kAnyFinite, river);
    CheckGrid(grids.river_depth, fq::kNonNegative, river);
    CheckGrid(grids.river_width, fq::kPositive, river);
}

void unsatzonmodellklasse::CheckStoredState() const {
    std::ostream& os = *out;
    const auto place = [&](fq::soil_grid line, const char* label) {
        fq::value_place p;
        p.file = section.grids[line].file_name;
        p.name = label;
        return p;
    };
    const auto in_domain = [&](long r, long c) { return InDomain(static_cast<int>(r), static_cast<int>(c)); };
    const auto grid = [&](float** g, fq::soil_grid line, const char* label, const fq::value_bounds& b) {
        fq::CheckGridCells(os, g, nrows, ncols, nodata, in_domain, b, place(line, label), fq::kGridValueRefused);
    };
    // A layer number indexes the profile: 0 (none saturated) to n.
    grid(grids.groundwater_level, fq::kGroundwaterLevel, fq::labels::kGroundwaterLevel, fq::Between(0.0, layers));
    grid(grids.theta_in_gw_level, fq::kThetaInGWLevel, fq::labels::kThetaInGwLevel, fq::kFraction);
    grid(grids.groundwater_distance, fq::kGroundwaterDistance, fq::labels::kGroundwaterDistance, fq::kAnyFinite);
    // Negative baseflow fills the column from below.
    grid(grids.baseflow, fq::kBaseflow, fq::labels::kBaseflow, fq::kAnyFinite);
    if (pond == 1) grid(grids.ponding_storage, fq::kPondingStorage, fq::labels::kPondingStorage, fq::kNonNegative);

    fq::ForEachDomainCell(Domain(), [&](int r, int c) {
        const soil_class& s = SoilOf(r, c);
        for (int k = 0; k <= layers; ++k) {
            const auto level = [&](fq::soil_grid line, const char* label) {
                fq::value_place p = place(line, label);
                p.row = r;
                p.col = c;
                if (k > 0) p.layer = k;
                else p.name += " (level 0)";
                return p;
            };
            for (auto [stack, line, label] :
                 {std::tuple{stacks.geodetic_heads, fq::kGeodeticHeadsStack, fq::labels::kGeodeticHeads},
                  std::tuple{stacks.hydraulic_heads, fq::kHydraulicHeadsStack, fq::labels::kHydraulicHeads}})
                if (!std::isfinite(stack[r][c][k]) || stack[r][c][k] == nodata)
                    fq::CheckGridCell(os, stack[r][c][k], nodata, fq::kAnyFinite, level(line, label), r, c,
                                      fq::kGridValueRefused);
            // The bottom of a layer lies its thickness below the one
            // above: heads of another soil table or edited by hand would
            // give the solver layers of other sizes than the water it
            // keeps (and one of no thickness would divide by 0).
            if (k > 0) {
                const double above = stacks.geodetic_heads[r][c][k - 1];
                const double dz = s.thickness[static_cast<std::size_t>(k)];
                const double expected = above - dz;
                // The model's own float heads and any careful rounding
                // of them lie well within this.
                const double slack = 1e-3 * dz + 1e-6 * std::fabs(above);
                const float g = stacks.geodetic_heads[r][c][k];
                if (!(std::fabs(g - expected) <= slack)) {
                    std::ostringstream t;
                    t << fq::DescribeBounds(fq::Between(expected - slack, expected + slack)) << " (level "
                      << k - 1 << " less the " << dz << " m of layer " << k << " in the cell's soil type)";
                    fq::RefuseValue(os, Text(g), t.str(),
                                    level(fq::kGeodeticHeadsStack, fq::labels::kGeodeticHeads),
                                    fq::kGridValueRefused);
                }
            }
            // A water content is a share of its layer's volume, and no
            // bound of the soil is tighter: the roots take a layer below
            // its residual content in a dry spell (the uptake floors a
            // layer only once it would fall below 0), the balancing of the
            // fluxes keeps a layer already below it where it is, and it
            // may leave a layer above its saturated content (a dry top
            // layer that gains less than its residual content hands the
            // gain on to a saturated layer below it).
            constexpr double low = 0.0, high = 1.0;
            const float v = stacks.theta[r][c][k];
            if (std::isfinite(v) && v >= low - kRounding && v <= high + kRounding) continue;
            fq::RefuseValue(os, Text(v), fq::DescribeBounds(fq::Between(low, high)),
                            level(fq::kThetaStack, fq::labels::kTheta), fq::kGridValueRefused);
        }
    });
}
