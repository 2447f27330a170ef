/*
 * Compares two ways of filling the land-use parameter grids of a cell. For each day, altitude and
 * method, InitLanduseCell or UpdateLanduseCell writes into a OneCell, and ExpectGetterValues works
 * out the same values from the single getters with the limits applied. Where a land use is the
 * same in every cell, LanduseDayValues gives a valid set for the day, and the overloads taking
 * that set must leave the same grids. The last test covers an altitude that is not a number, for
 * which the day's values are not taken.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "control/landuse_calendar.h"
#include "control/landuse_class.h"
#include "control/landuse_parameter_grids.h"
#include "support/thrown_code.h"

namespace {

std::ostringstream g_log;

// Some values lie outside the limits that ExpectGetterValues applies, so the clipping is
// exercised: the rsc of -5 must become 0 and the VCF of 1.2 must become 1. The Z0 of 0.005 is
// raised to 0.01 at the start of a run but kept by the daily update.
const char* const kSeries =
    "JulDays = 1 120 240 366; Albedo = 0.1 0.2 0.3 0.1; rsc = 80 -5 50 80; LAI = 1 3 5 1; Z0 = 0.1 0.3 0.005 0.1;"
    " VCF = 0.5 1.2 0.9 0.5; RootDepth = 0.3 0.6 0.9 0.3; rs_interception = 20 30 40 20; rs_evaporation = 200 150 100"
    " 200; StartVegetationPeriodForBalance = 2; StopVegetationPeriodForBalance = 3;";

landuse_class Block(const std::string& method, const std::string& keys) {
    landuse_class e;
    e.ParseBlock(g_log, " 7 test { method = " + method + "; RootDist = 1; TReduWet = 1; HReduDry = 1; " + keys + " }\n",
                 method);
    return e;
}

landuse_class Old() {
    landuse_class e;
    e.ParseOldLine(g_log,
                   " 1 meadow 0.2 80 80 70 60 50 50 50 50 60 70 80 90 110 150 250 280"
                   " 2 5 5 2 0.02 0.1 0.1 0.02 0.5 0.9 0.9 0.5 0.2 0.4 0.4 0.2 1.5 40\n",
                   2);
    return e;
}

// The parameter grids of one cell (row 1, column 1) of layer 1.
struct OneCell {
    // The cell sits at index 1: rows[i][1] points at cells[i], so grid[1][1] is cells[i][1]. The
    // 11 is the number of grids listed in the constructor; adding one there means enlarging both
    // arrays and both loops.
    float cells[11][2] = {};
    float* rows[11][2] = {};
    fq::landuse_layer_grids g;

    // The grids in g point into this object's own arrays, so a copy of the object would still
    // write to the original.
    OneCell() {
        for (int i = 0; i < 11; ++i) rows[i][1] = cells[i];
        float*** p[] = {&g.root_depth, &g.vegetation_coverage, &g.leaf_area_index, &g.rsc, &g.rs_interception,
                        &g.roughness_length, &g.vegetation_start, &g.vegetation_stop, &g.vegetation_duration,
                        &g.albedo, &g.rs_evaporation};
        for (int i = 0; i < 11; ++i) *p[i] = rows[i];
    }
    // A cell whose vegetation period has neither begun nor ended.
    void Fresh() {
        for (auto& c : cells) c[1] = 0.0f;
        g.vegetation_stop[1][1] = -1.0f;
    }
    float at(float** grid) const { return grid[1][1]; }
};

// The values of every grid as the getters give them one by one.
void ExpectGetterValues(const landuse_class& L, const fq::landuse_cell& c, bool start, const OneCell& cell) {
    std::ostringstream out;
    const int jd = c.julian_day, r = c.row, k = c.col;
    const float z = c.altitude;
    const fq::landuse_layer_grids& g = cell.g;
    EXPECT_EQ(cell.at(g.albedo), L.GetAlbedoJD(out, jd, 1, r, k, z));
    EXPECT_EQ(cell.at(g.rs_evaporation), std::max(0.0f, L.GetRsEvaporation(out, c.day, c.month, c.year, 1, r, k, z)));
    EXPECT_EQ(cell.at(g.root_depth), std::max(0.01f, L.GetRootDepthJD(out, jd, 1, r, k, z)));
    EXPECT_EQ(cell.at(g.leaf_area_index), std::max(0.0f, L.GetLAIJD(out, jd, 1, r, k, z)));
    EXPECT_EQ(cell.at(g.vegetation_coverage), std::clamp(L.GetVCFJD(out, jd, 1, r, k, z), 0.0f, 1.0f));
    EXPECT_EQ(cell.at(g.rsc), std::max(0.0f, L.GetRsc(out, c.day, c.month, c.year, 1, r, k, z)));
    EXPECT_EQ(cell.at(g.rs_interception),
              std::max(0.0f, L.GetRsInterception(out, c.day, c.month, c.year, 1, r, k, z)));
    const float z0 = L.GetZ0JD(out, jd, 1, r, k, z);
    // The lower limit differs between the two paths. At the start anything below 0.01 is raised to
    // it; the update replaces zero and negative lengths and leaves a small positive one such as
    // 0.005 alone.
    EXPECT_EQ(cell.at(g.roughness_length), start ? std::max(0.01f, z0) : (z0 <= 0.0f ? 0.01f : z0));
    EXPECT_EQ(cell.at(g.vegetation_start), L.IsVegetationStartJD(out, jd, 1, r, k, z));
    if (!start) {
        EXPECT_EQ(cell.at(g.vegetation_stop), L.IsVegetationStopJD(out, jd, 1, r, k, z));
    }
    EXPECT_EQ(out.str(), "");
}

// Every day of a leap year at three altitudes, for the start of a run and
// the daily update: the cell's values equal the getters', computed per cell
// (one fix-point search per cell) and, for a land use the same in every
// cell, once per day.
TEST(LanduseCellValues, EqualTheGettersForEveryDayAltitudeAndMethod) {
    // Three levels of pointers, indexed by layer, row and column from 1, so that
    // pheno_grid[1][1][1] is pheno[1], the season start of the one cell. A start day held per cell
    // is why the dynamic land use is not the same everywhere, although its AltDep is all 0.
    float pheno[2] = {0.0f, 0.0f};
    float* pheno_row[2] = {nullptr, pheno};
    float** pheno_grid[2] = {nullptr, pheno_row};
    struct Case {
        const char* what;
        landuse_class L;
        bool same_everywhere;
        float tstart;  // the cell's season start (dynamic phenology)
    } cases[] = {
        {"old format, moved by altitude", Old(), false, 0},
        {"fix points unmoved", Block("VariableDayCount", std::string(kSeries) + " AltDep = 0 0 0 0;"), true, 0},
        {"fix points moved by altitude",
         Block("VariableDayCount", std::string(kSeries) + " AltDep = 0 0.02 -0.01 0;"), false, 0},
        {"season started on day 100",
         Block("DynamicPhenology_1", "JulDays = 1 -1 30 366; F* = 140; DP1_t1_dorm = 1; DP1_T_Bf = 5; "
                                     "JDReset_TStart = 300; maxStartJDforDP1 = 150; Albedo = 0.3 0.2 0.1 0.3; "
                                     "rsc = 50 40 30 50; LAI = 1 1 3 3; Z0 = 0.2 0.2 0.2 0.2; VCF = 1 1 1 1; "
                                     "RootDepth = 1 1 1 1; AltDep = 0 0 0 0;"),
         false, 100},
    };
    for (Case& t : cases) {
        SCOPED_TRACE(t.what);
        ASSERT_EQ(g_log.str(), "");
        EXPECT_EQ(fq::SameInEveryCell(t.L), t.same_everywhere);
        if (t.L.HasDynamicPhenology()) t.L.SetPhenoStartGrids(pheno_grid);
        pheno[1] = t.tstart;
        for (const bool start : {true, false})
            for (const float z : {150.0f, 400.0f, 1400.0f})
                for (int day = 1; day <= 366; ++day) {
                    SCOPED_TRACE(testing::Message() << "start " << start << ", altitude " << z << ", day " << day);
                    fq::landuse_cell c;
                    c.row = c.col = c.layer = 1;
                    c.altitude = z;
                    c.year = 2004;
                    c.month = 1;
                    // Starts as the day of the year; the loop below takes off whole months. Day 61
                    // becomes 30 in month 2 and then 1 in month 3. Day 366 ends at 31 December
                    // because 2004 is a leap year; in a shorter year it would run on into month
                    // 13.
                    c.day = day;
                    while (c.day > fq::DaysOfMonth(c.month, c.year)) c.day -= fq::DaysOfMonth(c.month++, c.year);
                    c.julian_day = t.L.JulianDay(c.day, c.month, c.year);
                    OneCell cell;
                    cell.Fresh();
                    std::ostringstream out;
                    if (start)
                        fq::InitLanduseCell(out, t.L, c, cell.g);
                    else
                        fq::UpdateLanduseCell(out, t.L, c, cell.g);
                    ExpectGetterValues(t.L, c, start, cell);
                    const fq::landuse_day_values v = fq::LanduseDayValues(t.L, c, start);
                    ASSERT_EQ(v.valid, t.same_everywhere);
                    if (!v.valid) continue;
                    // Without this reset the grids would still hold the results of the first path,
                    // and a value the second path failed to write would pass unnoticed.
                    cell.Fresh();
                    if (start)
                        fq::InitLanduseCell(v, c, cell.g);
                    else
                        fq::UpdateLanduseCell(v, t.L, c, cell.g);
                    ExpectGetterValues(t.L, c, start, cell);
                }
    }
}

// An altitude that is not finite still reaches the fix points of a land use
// that does not move them: such a cell computes its own values and fails as
// before.
TEST(LanduseCellValues, CellWithoutFiniteAltitudeFailsAsBefore) {
    const landuse_class L = Block("VariableDayCount", std::string(kSeries) + " AltDep = 0 0 0 0;");
    fq::landuse_cell c;
    c.row = c.col = c.layer = 1;
    c.day = 10;
    c.month = 1;
    c.year = 2004;
    c.julian_day = 10;
    const fq::landuse_day_values v = fq::LanduseDayValues(L, c, false);
    ASSERT_TRUE(v.valid);
    // The nodata number is finite and so takes the day's values like a real altitude; NaN must
    // not, or the failure checked below would be lost.
    EXPECT_TRUE(fq::TakesDayValues(v, -9999.0f));
    EXPECT_FALSE(fq::TakesDayValues(v, std::numeric_limits<float>::quiet_NaN()));
    c.altitude = std::numeric_limits<float>::quiet_NaN();
    OneCell cell;
    cell.Fresh();
    std::ostringstream out;
    EXPECT_THROWS_CODE(fq::UpdateLanduseCell(out, L, c, cell.g), 152);
    EXPECT_NE(out.str().find("altitude correction resulted in a Julian day of "), std::string::npos) << out.str();
}

}  // namespace
