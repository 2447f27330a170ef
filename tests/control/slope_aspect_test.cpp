/*
 * Checks slope and aspect grids made from elevations, first step by step and then through the
 * reader. ComputeSlopeAspect leaves nodata where a cell lacks a neighbour, FillSlopeAspectGaps
 * afterwards closes those cells from the values around them, and the two neighbour means are
 * tested on their own. The last test runs the reader on files and checks that the filled grids are
 * kept and written.
 */
#include "control/slope_aspect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "framework/memory_handling.h"
#include "standard_grids_fixture.h"

namespace {

using fqtest::kNo;
constexpr float kCs = 25.0f;

struct Matrices : memory_handling {
    std::vector<float**> made;
    int nrows, ncols;
    Matrices(int r, int c) : nrows(r), ncols(c) {}
    ~Matrices() override {
        for (float** m : made) FreeMatrix(m, 1, nrows, 1, ncols);
    }
    float** Make(const std::function<float(int, int)>& f) {
        float** m = matrix<float>(1, nrows, 1, ncols);
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c) m[r][c] = f(r, c);
        made.push_back(m);
        return m;
    }
};

// Planes z = 1000 + east * x + north * y over 5 x 5 cells (row 1 north).
TEST(SlopeAspect, AnalyticPlanes) {
    // Aspect is the direction the slope faces, clockwise from north: ground rising to the east
    // falls to the west, hence 270. Slope is the arctangent of the steepest rise, so 1 east and 1
    // north give atan(sqrt(2)) = 54.7356 degrees. Flat cells get aspect 0, the same number as
    // north-facing ones.
    struct Case {
        const char* name;
        float east, north;  // rise per cell size
        float slope, aspect;
    } cases[] = {
        {"gradient 0.5 to the east", 0.5f, 0, 26.5651f, 270},
        {"rising to the east", 1, 0, 45, 270},
        {"rising to the north", 0, 1, 45, 180},
        {"rising to the south", 0, -1, 45, 0},
        {"rising to the west", -1, 0, 45, 90},
        {"rising to the north-east", 1, 1, 54.7356f, 225},
        {"flat", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Matrices m(5, 5);
        // Rows count southwards, so the northward distance is 5 - r. Multiplying by kCs cancels
        // the cell size, and a rise of 1 becomes 45 degrees.
        float** z = m.Make([&](int r, int col) { return 1000.0f + kCs * (c.east * col + c.north * (5 - r)); });
        float** slope = m.Make([](int, int) { return 0.0f; });
        float** aspect = m.Make([](int, int) { return 0.0f; });
        fq::ComputeSlopeAspect(z, 5, 5, kCs, kNo, slope, aspect);
        for (int r = 2; r <= 4; ++r)
            for (int col = 2; col <= 4; ++col) {
                EXPECT_NEAR(slope[r][col], c.slope, 1e-4) << c.name;
                EXPECT_NEAR(aspect[r][col], c.aspect, 1e-4) << c.name;
            }
        for (int i = 1; i <= 5; ++i) {
            EXPECT_EQ(slope[1][i], kNo);
            EXPECT_EQ(aspect[5][i], kNo);
            EXPECT_EQ(slope[i][1], kNo);
            EXPECT_EQ(aspect[i][5], kNo);
        }
    }
}

TEST(SlopeAspect, NodataNeighbourLeavesAGapThatIsFilled) {
    Matrices m(5, 5);
    float** z = m.Make([](int, int col) { return 100.0f + kCs * col; });
    z[3][4] = kNo;  // east of (3, 3), west of (3, 5)
    float** slope = m.Make([](int, int) { return 0.0f; });
    float** aspect = m.Make([](int, int) { return 0.0f; });
    fq::ComputeSlopeAspect(z, 5, 5, kCs, kNo, slope, aspect);
    EXPECT_EQ(slope[3][3], kNo);
    EXPECT_EQ(aspect[3][3], kNo);
    EXPECT_EQ(slope[2][4], kNo);  // its south neighbour is nodata
    fq::FillSlopeAspectGaps(z, 5, 5, kNo, slope, aspect);
    // On a plane the valid cells all hold 45 and 270, so the mean is the same whichever of them
    // are used.
    EXPECT_FLOAT_EQ(slope[3][3], 45.0f);
    EXPECT_FLOAT_EQ(aspect[3][3], 270.0f);
    EXPECT_FLOAT_EQ(slope[3][4], 45.0f);  // its own elevation is not looked at
    EXPECT_FLOAT_EQ(slope[1][1], 45.0f);  // the corner from its one inner neighbour
    EXPECT_FLOAT_EQ(aspect[5][5], 270.0f);
}

TEST(NeighbourMeans, ArithmeticForSlopeCircularForAspect) {
    Matrices m(3, 3);
    float** g = m.Make([](int, int) { return kNo; });
    float v = -1;
    EXPECT_FALSE(fq::NeighbourMean(g, 2, 2, 3, 3, kNo, v));
    EXPECT_FALSE(fq::NeighbourCircularMean(g, 2, 2, 3, 3, kNo, v));
    g[1][1] = 350;
    g[3][3] = 10;
    ASSERT_TRUE(fq::NeighbourMean(g, 2, 2, 3, 3, kNo, v));
    EXPECT_FLOAT_EQ(v, 180.0f);
    ASSERT_TRUE(fq::NeighbourCircularMean(g, 2, 2, 3, 3, kNo, v));
    // Must be exactly 0: the directions 350 and 10 average to north, and a result just below 360
    // from rounding would not do. The arithmetic mean above gives 180, the opposite direction.
    EXPECT_EQ(v, 0.0f);
    g[3][3] = 20;
    ASSERT_TRUE(fq::NeighbourCircularMean(g, 2, 2, 3, 3, kNo, v));
    EXPECT_NEAR(v, 5.0f, 1e-4);
    g[1][1] = 260;
    g[3][3] = 280;
    g[1][3] = 270;
    ASSERT_TRUE(fq::NeighbourCircularMean(g, 2, 2, 3, 3, kNo, v));
    EXPECT_NEAR(v, 270.0f, 1e-4);
    // A corner sees three neighbours, which lie in the grid.
    g[1][2] = 1;
    g[2][1] = 2;
    g[2][2] = 6;
    // The corner itself is nodata now, and (1,3) and (3,3) are too far away, so the mean is (1 + 2
    // + 6) / 3 = 3.
    g[1][1] = kNo;
    ASSERT_TRUE(fq::NeighbourMean(g, 1, 1, 3, 3, kNo, v));
    EXPECT_FLOAT_EQ(v, 3.0f);
}

// ---- through the reader ----

using SlopeGrids = fqtest::BasinRun;

TEST_F(SlopeGrids, OnlyWithTheRadiationCorrectionAndWrittenAspectFirst) {
    std::vector<std::vector<float>> dem(4, std::vector<float>(4));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) dem[r][c] = 50.0f * static_cast<float>(3 - r);  // rises north by 0.5 cs
    dir.Write("zones.asc", fqtest::AsciiGrid(fqtest::Constant(4, 4, 1)));
    dir.Write("dem.asc", fqtest::AsciiGrid(dem));
    Make(fqtest::GridSections("zones.asc", "dem.asc") + fqtest::RestOfControlFile(0));
    ASSERT_EQ(RunUntil(19), 0) << os.str();
    // These checks must come before the second run, which writes dem.$sl to the same directory.
    EXPECT_EQ(reader->FindGridIndex("slope_angle"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "dem.$sl"));

    Make(fqtest::GridSections("zones.asc", "dem.asc") + fqtest::RestOfControlFile(1));
    ASSERT_EQ(RunUntil(19), 0) << os.str();
    EXPECT_NE(os.str().find("calculating the lokal topography (aspect, slope ...).. \n"), std::string::npos);
    EXPECT_EQ(reader->FindGridIndex("slope_angle"), 8);
    EXPECT_EQ(reader->FindGridIndex("slope_aspect"), 9);
    EXPECT_NEAR(reader->slope_angle[2][2], 26.5651f, 1e-4);
    EXPECT_EQ(reader->slope_aspect[1][4], 180.0f);  // border, filled
    const auto t_aspect = std::filesystem::last_write_time(dir / "dem.$ex");
    const auto t_slope = std::filesystem::last_write_time(dir / "dem.$sl");
    // Less or equal, because two quick writes can get the same time stamp.
    EXPECT_LE(t_aspect, t_slope);
    // A corner has no value before the gaps are filled, so 180 in the file shows that the grid was
    // filled before it was written.
    EXPECT_EQ(fqtest::ReadBinaryGrid(dir / "dem.$ex").at(4, 1), 180.0f);
}

}  // namespace
