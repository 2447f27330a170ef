/*
 * Checks how a grid of zone codes becomes a ranked zone table, first with small matrices given to
 * fq::ZoneCodeOf and fq::RankZoneCells, then through the reader that loads the grids named in a
 * control file. Ranking sorts the codes, sums the cells or weights of each zone, and builds an
 * index from code to table place and the first and last used column of each row. Rows and columns
 * count from 1, a layout that Grid provides for the matrices. The reader tests write grid files,
 * run the reader up to a given stage and then look at its members.
 */
#include "control/zone_ranking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "standard_grids_fixture.h"

namespace {

using fqtest::kNo;

// Rows 1..n, columns 1..m of a test matrix.
struct Grid {
    // cells owns the numbers and rows points into them, so a copy of a Grid would still point at
    // the cells of the original. Hand it on by reference or through get().
    std::vector<std::vector<float>> cells;
    std::vector<float*> rows;
    explicit Grid(std::vector<std::vector<float>> top_first) : cells(top_first.size() + 1) {
        for (std::size_t r = 0; r < top_first.size(); ++r) {
            // The leading 0 fills the unused column 0, so the first given value lands in column 1.
            cells[r + 1] = {0.0f};
            cells[r + 1].insert(cells[r + 1].end(), top_first[r].begin(), top_first[r].end());
        }
        // Row 0 gets the width of row 1, which lets ncols read the width there. At least one row
        // must be given, as cells[1] is used without a check.
        cells[0].assign(cells[1].size(), 0.0f);
        // The pointers are taken last, when the rows have their final size; inserting into a row
        // afterwards could move its numbers and leave the pointer stale.
        for (auto& r : cells) rows.push_back(r.data());
    }
    float** get() { return rows.data(); }
    int nrows() const { return static_cast<int>(cells.size()) - 1; }
    int ncols() const { return static_cast<int>(cells[0].size()) - 1; }
};

TEST(ZoneCode, OnlyWholeNumbersFromZeroTo32767) {
    const std::pair<float, int> good[] = {{0.0f, 0}, {3.0f, 3}, {32767.0f, 32767}};
    for (auto [v, code] : good) {
        int c = -1;
        EXPECT_TRUE(fq::ZoneCodeOf(v, c)) << v;
        EXPECT_EQ(c, code);
    }
    // Plain conversion to int would turn -0.5 into 0 and 2.5 into 2, both valid codes, and it is
    // undefined for 1e10 and NAN. The value must therefore be tested as a float before it is
    // converted.
    for (float v : {-1.0f, -0.5f, 2.5f, 32768.0f, 1e10f, NAN}) {
        int c = 0;
        EXPECT_FALSE(fq::ZoneCodeOf(v, c)) << v;
    }
}

TEST(RankZones, CodesSortedIndexedAndRowExtentsWithHoles) {
    // Five cells carry a code: 3 occurs twice, 0, 7 and 12 once. The second row has none.
    Grid z({{kNo, 7, kNo, 3, kNo},   // extent 2..4 with a hole at 3
            {kNo, kNo, kNo, kNo, kNo},
            {3, kNo, kNo, kNo, 12},
            {kNo, kNo, 0, kNo, kNo}});
    fq::zone_ranking r;
    fq::zone_ranking_fault f;
    // Without a weight matrix a cell counts as 1, so sx, n and RelCellSum agree, and rel is the
    // share of the five cells: code 3 gets 2 / 5 = 0.4.
    ASSERT_EQ(fq::RankZoneCells(z.get(), nullptr, z.nrows(), z.ncols(), kNo, 100.0f, r, f),
              fq::zone_ranking_status::ok);
    ASSERT_EQ(r.number_of_zones, 4);
    EXPECT_EQ(r.largest_code, 12);
    const double codes[] = {0, 3, 7, 12};
    const double cells[] = {1, 2, 1, 1};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(r.table[i].zonenwert, codes[i - 1]) << i;
        EXPECT_EQ(r.table[i].sx, cells[i - 1]) << i;
        EXPECT_EQ(r.table[i].n, cells[i - 1]) << i;
        EXPECT_EQ(r.table[i].RelCellSum, cells[i - 1]) << i;
        EXPECT_DOUBLE_EQ(r.table[i].rel, cells[i - 1] / 5.0) << i;
    }
    EXPECT_EQ(r.table[0].n, 0.0);
    EXPECT_EQ(r.table[0].zonenwert, 0.0);
    // Entry 0 stands for the whole area instead of a zone: 5 cells of 100 by 100 make 50000,
    // divided by 1e6 gives 0.05.
    EXPECT_DOUBLE_EQ(r.table[0].rel, 5 * 100.0 * 100.0 / 1e6);
    // One element for each code from 0 to the largest, 12. A 0 marks a code that does not occur,
    // which works because table places start at 1.
    std::vector<int> index(13, 0);
    index[0] = 1;
    index[3] = 2;
    index[7] = 3;
    index[12] = 4;
    EXPECT_EQ(r.code_index, index);
    ASSERT_EQ(r.extents.size(), 5u);
    const std::pair<int, int> extents[] = {{0, 0}, {2, 4}, {0, -1}, {1, 5}, {3, 3}};
    // The row without zones has first 0 and last -1, so a loop from first to last does not run at
    // all. The first row spans 2 to 4 including the hole at 3, so such a loop still has to test
    // for nodata.
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(r.extents[i].first, extents[i].first) << i;
        EXPECT_EQ(r.extents[i].last, extents[i].second) << i;
    }
}

TEST(RankZones, WeightsAndTheirTotalStayExactBeyondSinglePrecision) {
    // A total of 1e8 + 999 in single precision stays 1e8, which would shift
    // every share.
    std::vector<float> zones(1000, 2.0f), weights(1000, 1.0f);
    // Floats near 1e8 are 8 apart, so adding 1 to 1e8 in single precision changes nothing, and the
    // 999 cells of zone 2 would vanish from the total.
    zones[0] = 1.0f;
    weights[0] = 1e8f;
    Grid z({zones}), w({weights});
    fq::zone_ranking r;
    fq::zone_ranking_fault f;
    ASSERT_EQ(fq::RankZoneCells(z.get(), w.get(), 1, 1000, kNo, 10.0f, r, f), fq::zone_ranking_status::ok);
    const double total = 1e8 + 999.0;
    EXPECT_EQ(r.table[2].n, 999.0);
    EXPECT_EQ(r.table[2].sx, 999.0);
    EXPECT_DOUBLE_EQ(r.table[2].rel, 999.0 / total);
    EXPECT_DOUBLE_EQ(r.table[1].rel, 1e8 / total);
    EXPECT_DOUBLE_EQ(r.table[0].rel, total * 100.0 / 1e6);
}

TEST(RankZones, Faults) {
    // A col of 0 means that no column is checked for the case; real columns start at 1.
    struct Case {
        const char* name;
        std::vector<float> row;
        fq::zone_ranking_status status;
        int col;
    } cases[] = {
        {"32767 is the largest code", {1, 32767}, fq::zone_ranking_status::ok, 0},
        {"32768", {1, 32768}, fq::zone_ranking_status::invalid_code, 2},
        {"negative", {1, -3}, fq::zone_ranking_status::invalid_code, 2},
        {"between -1 and 0", {-0.5f, 1}, fq::zone_ranking_status::invalid_code, 1},
        {"not whole", {1, 2.5f}, fq::zone_ranking_status::invalid_code, 2},
        {"all nodata", {kNo, kNo}, fq::zone_ranking_status::no_zones, 0},
    };
    for (const Case& c : cases) {
        Grid z({c.row});
        fq::zone_ranking r;
        fq::zone_ranking_fault f;
        EXPECT_EQ(fq::RankZoneCells(z.get(), nullptr, 1, 2, kNo, 1.0f, r, f), c.status) << c.name;
        if (c.col != 0) {
            EXPECT_EQ(f.col, c.col) << c.name;
        }
        // The row extents are filled even when the ranking fails for lack of zones, so loops over
        // them stay empty.
        if (c.status == fq::zone_ranking_status::no_zones) {
            EXPECT_EQ(r.extents[1].first, 0);
            EXPECT_EQ(r.extents[1].last, -1);
        }
    }
    // Zero weights everywhere leave nothing to share.
    Grid z({{1, 2}}), w({{0, 0}});
    fq::zone_ranking r;
    fq::zone_ranking_fault f;
    // Codes 1 and 2 are valid, but their total weight is 0 and could not serve as a divisor for
    // the shares. The result is the same status as for a grid without zones.
    EXPECT_EQ(fq::RankZoneCells(z.get(), w.get(), 1, 2, kNo, 1.0f, r, f), fq::zone_ranking_status::no_zones);
}

TEST(RankZones, The16001stCodeIsTooMany) {
    std::vector<float> row(16001);
    // Even numbers from 0 to 32000 stay within the range of valid codes, so the number of
    // different codes is the one thing wrong.
    for (int i = 0; i < 16001; ++i) row[i] = static_cast<float>(2 * i);
    Grid z({row});
    fq::zone_ranking r;
    fq::zone_ranking_fault f;
    EXPECT_EQ(fq::RankZoneCells(z.get(), nullptr, 1, 16001, kNo, 1.0f, r, f),
              fq::zone_ranking_status::too_many_zones);
    // The fault names the cell that brought the code too many, here the last one.
    EXPECT_EQ(f.col, 16001);
    row.pop_back();
    Grid ok({row});
    // r and f still hold what the failed call left, so the ranking must start afresh. The largest
    // code is now 2 * 15999 = 31998.
    EXPECT_EQ(fq::RankZoneCells(ok.get(), nullptr, 1, 16000, kNo, 1.0f, r, f), fq::zone_ranking_status::ok);
    EXPECT_EQ(r.number_of_zones, 16000);
    EXPECT_EQ(r.largest_code, 31998);
    EXPECT_EQ(r.code_index[31998], 16000);
}

// ---- through the reader ----

using ZoneGrid = fqtest::BasinRun;

TEST_F(ZoneGrid, UpperCaseHeaderWithCentreCoordinatesSetsTheModelGeometry) {
    // The header gives the centre of the lower left cell, so half a cell of 50 is taken off:
    // 1050.5 becomes 1000.5 and 2050 becomes 2000. The second grid states 1000 for x; that half
    // unit of difference must be accepted, and the zone grid's value is the one kept.
    dir.Write("zones.asc", fqtest::AsciiGrid({{kNo, 7, kNo}, {3, 3, 12}}, kNo,
                                             "XLLCENTER 1050.5\nYLLCENTER 2050\n", 100.0f, true));
    dir.Write("dem.asc", fqtest::AsciiGrid(fqtest::Constant(2, 3, 500.0f), kNo, "xllcorner 1000\nyllcorner 2000\n"));
    Make(fqtest::GridSections("zones.asc", "dem.asc") + fqtest::RestOfControlFile(0));
    ASSERT_EQ(RunUntil(9), 0) << os.str();
    EXPECT_EQ(reader->ncols, 3);
    EXPECT_EQ(reader->nrows, 2);
    EXPECT_FLOAT_EQ(reader->xllcorner, 1000.5f);  // unrounded
    EXPECT_FLOAT_EQ(reader->yllcorner, 2000.0f);
    EXPECT_EQ(reader->cellsize, 100.0f);
    EXPECT_EQ(reader->nodata, kNo);
    // The zone grid is the first entry of the grid table, and zone_grid points to the same cells
    // instead of a copy.
    EXPECT_EQ(reader->zone_grid, table[1].grid);
    EXPECT_EQ(table[1].grid[1][2], 7.0f);
    EXPECT_EQ(reader->number_of_zones, 3);
    EXPECT_EQ(reader->largest_zone_code, 12);
    // The codes present are 3, 7 and 12, so 7 takes the second place.
    EXPECT_EQ(reader->zone_code_index[7], 2);
    EXPECT_EQ(reader->zone_table[1].sx, 2.0);
    EXPECT_EQ(reader->row_extents[1].first, 2);
    EXPECT_EQ(reader->row_extents[1].last, 2);
    EXPECT_NE(os.str().find("ranking zones from zones.asc for defaults\n"), std::string::npos);
    const control_settings c = reader->GetSettings();
    // The settings share the reader's zone table by pointer, so they depend on that table staying
    // in existence.
    EXPECT_EQ(c.zone_table, reader->zone_table);
    EXPECT_EQ(c.number_of_zones, 3);
    EXPECT_EQ(c.geometry.ncols, 3);
}

TEST_F(ZoneGrid, BinaryZoneGridAndAGivenRelCellAreaWeighsTheZones) {
    // The header of a binary grid is twelve floats, 48 bytes, followed by the cells, here 8 bytes.
    // Its size, corner, cell size and nodata value have to match the text grids written below.
    std::vector<float> h = {2, 1, 500, 600, 10, -1, 0, 0, 0, 0, 0, 0};
    std::vector<float> cells = {4, 5};
    {
        // The braces close the stream, which puts the bytes into the file before the reader opens
        // it.
        std::ofstream f(dir / "zones.bin", std::ios::binary);
        f.write(reinterpret_cast<const char*>(h.data()), 48);
        f.write(reinterpret_cast<const char*>(cells.data()), 8);
    }
    const std::string corner = "xllcorner 500\nyllcorner 600\n";
    dir.Write("dem.asc", fqtest::AsciiGrid({{1, 2}}, -1, corner, 10));
    dir.Write("rca.asc", fqtest::AsciiGrid({{0.5f, 1.5f}}, -1, corner, 10));
    Make(fqtest::GridSections("zones.bin", "dem.asc", {"rca.asc RelCellArea 0"}) + fqtest::RestOfControlFile(0));
    ASSERT_EQ(RunUntil(9), 0) << os.str();
    EXPECT_EQ(reader->xllcorner, 500.0f);
    EXPECT_EQ(reader->cell_weights, Grid("RelCellArea"));
    // With weights, n sums the weights and sx still counts cells: zone 1 has weight 0.5 in one
    // cell. Zone 2 holds 1.5 of the total 2, a share of 0.75, and entry 0 uses the total 2 times
    // the cell area 100.
    EXPECT_EQ(reader->zone_table[1].n, 0.5);
    EXPECT_EQ(reader->zone_table[1].sx, 1.0);
    EXPECT_DOUBLE_EQ(reader->zone_table[2].rel, 0.75);
    EXPECT_DOUBLE_EQ(reader->zone_table[0].rel, 2.0 * 100 / 1e6);
}

TEST_F(ZoneGrid, ReadErrors) {
    // The stage tells where the run stopped: a file that cannot be read ends it at stage 6, a grid
    // that is read but holds unusable codes at stage 9.
    struct Case {
        const char* name;
        std::string zones;  // file content, or none
        int stage;
        int code;
        std::string message;
    } cases[] = {
        {"missing", "", 6, 21, "error opening zones.asc\n"},
        {"short header", "ncols 2\nnrows 1\nxllcorner 0\n", 6, 22, "error reading zones.asc\n"},
        {"text without header is taken as binary", "1 2 3\n", 6, 22, "error reading zones.asc\n"},
        {"short data", fqtest::AsciiGrid({{1, 2}}).substr(0, fqtest::AsciiGrid({{1, 2}}).size() - 3), 6, 22,
         "error reading grid zones.asc\n"},
        {"invalid code", fqtest::AsciiGrid({{1, -2}}), 9, 3,
         "invalid zone code in zones.asc!\n (codes has to be between 0 and 32767)!\n"},
        {"fractional code", fqtest::AsciiGrid({{1, 2.5f}}), 9, 3, "invalid zone code in zones.asc!\n"},
        {"all nodata", fqtest::AsciiGrid({{kNo, kNo}}), 9, 7, "all cells in the zone grid zones.asc are NODATA!\n"},
    };
    for (const Case& c : cases) {
        // Clears away the file of the case before, since a case without content needs the file to
        // be absent.
        std::filesystem::remove(dir / "zones.asc");
        if (!c.zones.empty()) dir.Write("zones.asc", c.zones);
        dir.Write("dem.asc", fqtest::AsciiGrid({{1, 2}}));
        Make(fqtest::GridSections("zones.asc", "dem.asc") + fqtest::RestOfControlFile(0));
        EXPECT_EQ(RunUntil(9), c.code) << c.name << "\n" << os.str();
        EXPECT_EQ(reader->stage, c.stage) << c.name;
        EXPECT_NE(os.str().find(c.message), std::string::npos) << c.name << "\n" << os.str();
    }
    // After error 7 every row holds no extent.
    EXPECT_EQ(reader->row_extents[1].first, 0);
    // The reader is still that of the last case, so the grid with nothing but nodata has to remain
    // at the end of the list.
    EXPECT_EQ(reader->row_extents[1].last, -1);
}

}  // namespace
