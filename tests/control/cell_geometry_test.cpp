/*
 * Checks how cell widths, heights, relative areas and corner coordinates are derived for a grid
 * whose cells may differ in size. The first tests call the two functions directly on small
 * matrices with 1-based rows and columns. The later ones write grid files and a control file, run
 * the reader up to a given stage and look at its grid table, its messages and the files it leaves.
 * In both, cells outside the zone grid's domain hold nodata.
 */
#include "control/cell_geometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/memory_handling.h"
#include "standard_grids_fixture.h"

namespace {

using fqtest::kNo;
constexpr float kCs = 100.0f;

// Owns the grids it makes: the callers keep plain pointers, which stay valid until this object
// goes. All grids share one size, since the destructor frees them with the bounds stored here.
struct Matrices : memory_handling {
    std::vector<float**> made;
    int nrows, ncols;
    Matrices(int r, int c) : nrows(r), ncols(c) {}
    ~Matrices() override {
        for (float** m : made) FreeMatrix(m, 1, nrows, 1, ncols);
    }
    float** Make(float v) {
        float** m = matrix<float>(1, nrows, 1, ncols);
        for (int r = 1; r <= nrows; ++r)
            for (int c = 1; c <= ncols; ++c) m[r][c] = v;
        made.push_back(m);
        return m;
    }
};

// A 2 x 3 domain whose cell (1, 3) lies outside.
struct Sizes : ::testing::Test {
    // Must stay ahead of the grids below: members are initialised in the order of declaration, and
    // each of those initialisers calls m.Make.
    Matrices m{2, 3};
    float** zones = m.Make(1.0f);
    float** x = m.Make(0.0f);
    float** y = m.Make(0.0f);
    float** rel = m.Make(0.0f);
    Sizes() { zones[1][3] = kNo; }
    // The flags say which of x, y and rel hold given values; a grid whose flag is false is filled
    // by the call. The callback runs once per warning and is counted only when the caller passes a
    // counter.
    fq::cell_size_fault Derive(bool xg, bool yg, bool rg, int* warnings = nullptr) {
        return fq::DeriveCellSizes(zones, 2, 3, kNo, kCs, {x, y, rel, xg, yg, rg},
                                   [&](int, int, float, float, float, float) {
                                       if (warnings != nullptr) ++*warnings;
                                   });
    }
};

TEST_F(Sizes, RulesOfGivenAndCreatedGrids) {
    struct Case {
        const char* name;
        bool xg, yg, rg;
        float xv, yv, rv;      // given values at cell (2, 2)
        // The three are tied by relative area = x * y / (100 * 100). The area alone gives a square
        // cell, 100 * sqrt(0.25) = 50; y = 200 with area 0.5 gives x = 0.5 * 10000 / 200 = 25; y =
        // 300 alone keeps x = 100 and gives area 3.
        float xe, ye, re;      // expected there
    } cases[] = {
        {"none given", false, false, false, 0, 0, 0, kCs, kCs, 1},
        {"only the relative area", false, false, true, 0, 0, 0.25f, 50, 50, 0.25f},
        {"x and the area", true, false, true, 50, 0, 0.25f, 50, 50, 0.25f},
        {"y and the area", false, true, true, 0, 200, 0.5f, 25, 200, 0.5f},
        {"both sizes", true, true, false, 50, 200, 0, 50, 200, 1},
        // One size without the area: the other is the nominal cell size.
        {"only x", true, false, false, 50, 0, 0, 50, kCs, 0.5f},
        {"only y", false, true, false, 0, 300, 0, kCs, 300, 3},
    };
    for (const Case& c : cases) {
        for (int r = 1; r <= 2; ++r)
            for (int col = 1; col <= 3; ++col) {
                // Refilled for each case, because the call before wrote its results into the same
                // grids. Cell (1, 3) gets the given values too, so finding nodata there afterwards
                // shows that the call put it there.
                x[r][col] = c.xv;
                y[r][col] = c.yv;
                rel[r][col] = c.rv;
            }
        ASSERT_EQ(Derive(c.xg, c.yg, c.rg).status, fq::cell_size_status::ok) << c.name;
        EXPECT_FLOAT_EQ(x[2][2], c.xe) << c.name;
        EXPECT_FLOAT_EQ(y[2][2], c.ye) << c.name;
        EXPECT_FLOAT_EQ(rel[2][2], c.re) << c.name;
        // Outside the domain every grid is nodata, given or not.
        EXPECT_EQ(x[1][3], kNo) << c.name;
        EXPECT_EQ(y[1][3], kNo) << c.name;
        EXPECT_EQ(rel[1][3], kNo) << c.name;
    }
}

TEST_F(Sizes, ZeroSizesInTheDomainStop) {
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c) x[r][c] = y[r][c] = rel[r][c] = 1.0f;
    x[1][3] = 0.0f;  // outside: overwritten
    EXPECT_EQ(Derive(true, false, true).status, fq::cell_size_status::ok);
    EXPECT_EQ(x[1][3], kNo);
    // The same zero inside the domain is a fault, reported with its row and column.
    x[2][2] = 0.0f;
    const fq::cell_size_fault f = Derive(true, false, true);
    EXPECT_EQ(f.status, fq::cell_size_status::zero_x);
    EXPECT_EQ(f.row, 2);
    EXPECT_EQ(f.col, 2);
    // x is made valid again first, so that the zero in y is the only fault left.
    x[2][2] = 1.0f;
    y[2][1] = 0.0f;
    EXPECT_EQ(Derive(false, true, true).status, fq::cell_size_status::zero_y);
}

TEST_F(Sizes, AllGivenAreCheckedOneWarningPerCell) {
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c) {
            x[r][c] = 50.0f;
            y[r][c] = 100.0f;
            rel[r][c] = 0.5f;
        }
    // The sizes give 50 * 100 / 10000 = 0.5. This cell is off by 0.00002 and the next by 0.00003,
    // which makes the two warnings; the third is off by only 0.000005.
    rel[1][1] = 0.50002f;
    rel[2][3] = 0.49997f;
    rel[2][1] = 0.500005f;  // within 0.00001
    int warnings = 0;
    EXPECT_EQ(Derive(true, true, true, &warnings).status, fq::cell_size_status::ok);
    EXPECT_EQ(warnings, 2);
    EXPECT_EQ(rel[1][1], 0.50002f);  // only checked
}

TEST(CellCorners, RegularAndRunningSums) {
    Matrices m(3, 3);
    float** zones = m.Make(1.0f);
    zones[1][1] = kNo;
    float** cx = m.Make(0);
    float** cy = m.Make(0);
    // Indexed by row, with entry 0 unused; each pair is the first and last column of the domain in
    // that row. Row 1 starts at column 2 because cell (1, 1) is outside.
    const row_extent extents[4] = {{0, 0}, {2, 3}, {1, 3}, {1, 3}};
    fq::FillCellCorners(zones, extents, 3, 3, 1000, 2000, kCs, kNo, nullptr, nullptr, cx, cy);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) {
            if (r == 1 && c == 1) continue;
            // The corner is the lower left one: x grows with the column from 1000, while y grows
            // from the bottom row, so row 3 has 2000 and row 1 has 2200.
            EXPECT_EQ(cx[r][c], 1000 + (c - 1) * kCs) << r << c;
            EXPECT_EQ(cy[r][c], 2000 + (3 - r) * kCs) << r << c;
        }
    EXPECT_EQ(cx[1][1], kNo);
    EXPECT_EQ(cy[1][1], kNo);

    // Variable sizes add up eastward and upward; a nodata size counts as
    // the nominal one; column 1 keeps its regular y.
    float** sx = m.Make(kCs);
    float** sy = m.Make(kCs);
    sx[3][1] = 50;
    sx[2][2] = kNo;
    sy[3][2] = 30;
    sy[2][2] = 40;
    sy[3][1] = 10;
    fq::FillCellCorners(zones, extents, 3, 3, 1000, 2000, kCs, kNo, sx, sy, cx, cy);
    // Row 3 runs 1000 + 50 = 1050, then + 100 = 1150. In row 2 the nodata width counts as 100,
    // giving 1200. Column 2 climbs 2000 + 30 = 2030, then + 40 = 2070. Column 1 stays at 2100
    // although its bottom cell is only 10 high.
    EXPECT_EQ(cx[3][2], 1050);
    EXPECT_EQ(cx[3][3], 1150);
    EXPECT_EQ(cx[2][3], 1200);
    EXPECT_EQ(cy[2][2], 2030);
    EXPECT_EQ(cy[1][2], 2070);
    EXPECT_EQ(cy[2][1], 2100);
}

TEST(CellCorners, BottomRowWithoutDomainCells) {
    Matrices m(2, 3);
    float** zones = m.Make(1.0f);
    for (int c = 1; c <= 3; ++c) zones[2][c] = kNo;
    float** cx = m.Make(0);
    float** cy = m.Make(0);
    float** sx = m.Make(kCs);
    sx[2][0] = 7777;  // column 0 is no cell
    // A last column below the first marks a row without domain cells. Row 1 still stands on the
    // height of that row, so its y is 0 + 100.
    const row_extent extents[3] = {{0, 0}, {1, 3}, {0, -1}};
    fq::FillCellCorners(zones, extents, 2, 3, 0, 0, kCs, kNo, sx, sx, cx, cy);
    EXPECT_EQ(cx[1][3], 200);
    EXPECT_EQ(cy[1][3], 100);
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(cx[2][c], kNo);
}

// ---- through the reader: files beside the zone grid ----

using CellGrids = fqtest::BasinRun;

TEST_F(CellGrids, DerivedGridsAreRegisteredAndWrittenBesideTheirSource) {
    std::filesystem::create_directories(dir / "in.v2");
    // Twelve cells, two of them outside, which leaves the ten domain cells counted below.
    const std::vector<std::vector<float>> z = {{kNo, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, kNo}};
    dir.Write("in.v2/basin", fqtest::AsciiGrid(z));  // no extension; the folder's '.' is none
    dir.Write("in.v2/dem.asc", fqtest::AsciiGrid(fqtest::Constant(3, 4, 400)));
    Make(fqtest::GridSections("in.v2/basin", "in.v2/dem.asc") + fqtest::RestOfControlFile(1));
    ASSERT_EQ(RunUntil(19), 0) << os.str();
    EXPECT_NE(os.str().find("Checking cell sizes for variable Cells...\n"), std::string::npos);
    const char* labels[] = {"CellSizeX", "CellSizeY", "RelCellArea", "CoordX", "CoordY", "slope_angle",
                            "slope_aspect"};
    const char* files[] = {"in.v2/basin.$csx", "in.v2/basin.$csy", "in.v2/basin.$rca", "in.v2/basin.$cx",
                           "in.v2/basin.$cy",  "in.v2/dem.$sl",    "in.v2/dem.$ex"};
    // The zone and elevation grids come ahead of these, so the created ones take entries 3 to 9 in
    // this order; grid_count leaves those two out and ends at 7.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(reader->FindGridIndex(labels[i]), 3 + i) << labels[i];
        EXPECT_EQ(table[3 + i].file_name, files[i]);
        EXPECT_EQ(table[3 + i].G, 0) << labels[i];
        ASSERT_TRUE(std::filesystem::exists(dir / files[i])) << files[i];
    }
    EXPECT_EQ(reader->grid_count, 7);
    const fqtest::BinaryGrid rca = fqtest::ReadBinaryGrid(dir / files[2]);
    EXPECT_EQ(rca.header[6], 10.0f);  // ten domain cells of weight 1
    EXPECT_EQ(rca.at(1, 1), kNo);
    EXPECT_EQ(rca.at(2, 1), 1.0f);
    const fqtest::BinaryGrid cx = fqtest::ReadBinaryGrid(dir / files[3]);
    const fqtest::BinaryGrid cy = fqtest::ReadBinaryGrid(dir / files[4]);
    // The coordinates start at 1000 and 2000 with cells of 100: column 2 lies at 1100, and row 1,
    // two rows above the bottom, at 2200.
    EXPECT_EQ(cx.at(1, 2), 1100.0f);
    EXPECT_EQ(cy.at(1, 2), 2200.0f);
    EXPECT_EQ(cx.at(3, 3), 1200.0f);
    EXPECT_EQ(cy.at(3, 3), 2000.0f);
    EXPECT_EQ(cx.at(3, 4), kNo);
    // A flat plane; the border is filled from the inner cells.
    const fqtest::BinaryGrid sl = fqtest::ReadBinaryGrid(dir / files[5]);
    EXPECT_EQ(sl.at(2, 2), 0.0f);
    EXPECT_EQ(sl.at(1, 2), 0.0f);
    EXPECT_EQ(sl.at(1, 1), kNo);  // outside the extents
}

TEST_F(CellGrids, GivenGridsAreUsedAndTheirZeroSizeStops) {
    const std::vector<std::vector<float>> z = {{1, 1}, {1, 1}};
    dir.Write("zones.asc", fqtest::AsciiGrid(z));
    dir.Write("dem.asc", fqtest::AsciiGrid(z));
    dir.Write("csx.asc", fqtest::AsciiGrid({{50, 50}, {0, 50}}));
    dir.Write("slope.asc", fqtest::AsciiGrid(z));
    dir.Write("aspect.asc", fqtest::AsciiGrid(z));
    Make(fqtest::GridSections("zones.asc", "dem.asc",
                              {"csx.asc CellSizeX 0", "slope.asc slope_angle 0", "aspect.asc slope_aspect 0"}) +
         fqtest::RestOfControlFile(1));
    EXPECT_EQ(RunUntil(10), 64);
    EXPECT_NE(os.str().find("cell size in x direction is zero at row 2, column 1,\nread from file csx.asc\n"),
              std::string::npos)
        << os.str();

    // With the zero gone, a new control file and reader start the run afresh on the same folder.
    dir.Write("csx.asc", fqtest::AsciiGrid({{50, 50}, {50, 50}}));
    Make(fqtest::GridSections("zones.asc", "dem.asc",
                              {"csx.asc CellSizeX 0", "slope.asc slope_angle 0", "aspect.asc slope_aspect 0"}) +
         fqtest::RestOfControlFile(1));
    ASSERT_EQ(RunUntil(19), 0) << os.str();
    EXPECT_EQ(reader->FindGridIndex("CellSizeX"), 3);
    // Only x is given, so y falls back to 100 and the area becomes 50 * 100 / 10000 = 0.5.
    EXPECT_FLOAT_EQ(Grid("CellSizeY")[1][1], 100.0f);
    EXPECT_FLOAT_EQ(Grid("RelCellArea")[1][1], 0.5f);
    EXPECT_EQ(reader->slope_angle, table[4].grid);
    EXPECT_EQ(os.str().find("calculating the lokal topography"), std::string::npos);
    // Only created grids are written out; a given one stays in its own file.
    EXPECT_FALSE(std::filesystem::exists(dir / "zones.$csx"));
    EXPECT_TRUE(std::filesystem::exists(dir / "zones.$csy"));
    // Three given grids, the two derived cell grids and the two coordinate grids.
    EXPECT_EQ(reader->grid_count, 3 + 2 + 2);
}

TEST_F(CellGrids, AllThreeGivenWarnPerCellAndGoOn) {
    const std::vector<std::vector<float>> z = {{1, 1}};
    dir.Write("zones.asc", fqtest::AsciiGrid(z));
    dir.Write("dem.asc", fqtest::AsciiGrid(z));
    dir.Write("x.asc", fqtest::AsciiGrid({{100, 100}}));
    dir.Write("y.asc", fqtest::AsciiGrid({{100, 50}}));
    dir.Write("r.asc", fqtest::AsciiGrid({{1, 1}}));
    Make(fqtest::GridSections("zones.asc", "dem.asc", {"x.asc CellSizeX 0", "y.asc CellSizeY 0", "r.asc RelCellArea 0"}) +
         fqtest::RestOfControlFile(0));
    ASSERT_EQ(RunUntil(12), 0) << os.str();
    // The second cell has 50 * 100 / 10000 = 0.5 against a given 1; the first agrees with 100 *
    // 100 / 10000 = 1.
    EXPECT_NE(os.str().find("Cell size Y (50, from y.asc) times\ncell size X (100, from x.asc) \ndivided by the "
                            "mean cell area is 0.5 and differs from \nthe relative grid cell size 1 (from r.asc) "
                            "by more than 0.001%\n"),
              std::string::npos)
        << os.str();
    EXPECT_EQ(reader->grid_count, 3 + 2);  // only the coordinates are made
}

}  // namespace
