/*
 * Exercises the base model object without a model run: weighted statistics, interpolation, date
 * keys, the grid table, error reports and the log. The statistics and table cases share a fixture
 * with a 3 x 4 grid and a table of its own, and messages go to a string stream so that their texts
 * can be compared. Grids are found by label in a search that ends at the first free entry, so the
 * results depend on which entries are filled. Errors leave the calls as thrown integer codes.
 */
#include "framework/modelobject.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "framework/grid_lookup_record.h"
#include "framework/submodel_grids.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

// os is declared before mo because mo is constructed with it. Entries registered through Register
// share the one grid, which stays the property of the fixture.
struct Fixture : ::testing::Test {
    std::ostringstream os;
    modelobject mo{os, "control.$$$"};
    gridinfo_entry* table = NewGridTable();
    float** grid = nullptr;

    void SetUp() override {
        mo.object_name = "test_module";
        mo.gridinfo = table;
        mo.nrows = 3;
        mo.ncols = 4;
        grid = mo.matrix<float>(1, 3, 1, 4);
    }
    void TearDown() override {
        // Unregistering runs over filled and free entries alike, which needs UnregisterGrid to
        // accept a free one. The shared grid is freed once, after no entry points to it any more,
        // and the table goes last.
        for (int i = 1; i < gridmaxanzahl; ++i) mo.UnregisterGrid(i);
        mo.FreeMatrix(grid, 1, 3, 1, 4);
        DeleteGridTable(table);
    }
    void Register(int i, const std::string& label, int code = 0) {
        mo.RegisterGrid(i, "out/" + label + ".grd", grid, nullptr, 1, label, code);
    }
};

using StatisticsAccumulator = Fixture;

TEST_F(StatisticsAccumulator, IgnoresValuesUpToNodataPlusOne) {
    mo.ResetStatistics(-9999);
    // The limit is -9999 + 1 = -9998, and a value equal to it is still ignored; -9997.9 is the
    // first one counted.
    for (double v : {-9999.0, -9998.5, -9998.0}) mo.AddToStatistics(v, 1.0f);
    mo.AddToStatistics(-9997.9, 1.0f);
    float n, mn, mx, s, mean, sd;
    mo.GetStatistics(n, mn, mx, s, mean, sd);
    EXPECT_EQ(n, 1.0f);
    EXPECT_FLOAT_EQ(mn, -9997.9f);
}

TEST_F(StatisticsAccumulator, WeightedMomentsAndSmallCounts) {
    float n, mn, mx, s, mean, sd;
    mo.ResetStatistics(-9999);
    mo.GetStatistics(n, mn, mx, s, mean, sd);
    EXPECT_EQ(mean, -9999.0f);  // nothing accepted

    mo.AddToStatistics(4.0, 0.5f);  // the first value sets both extremes
    mo.GetStatistics(n, mn, mx, s, mean, sd);
    // The weight of 0.5 does not scale the extremes.
    EXPECT_EQ(mn, 4.0f);
    EXPECT_EQ(mx, 4.0f);

    mo.ResetStatistics(-9999);
    mo.AddToStatistics(1.0, 1.0f);
    mo.AddToStatistics(3.0, 1.0f);
    mo.GetStatistics(n, mn, mx, s, mean, sd);
    EXPECT_EQ(sd, -9999.0f);  // two values: no standard deviation
    EXPECT_EQ(mean, 2.0f);

    mo.ResetStatistics(-9999);
    // 0.1 has no exact binary form, so a variance formed as a difference of sums can miss zero by
    // a rounding error, even below it. The result must still be exactly 0, not a tiny number or
    // NaN.
    for (int i = 0; i < 3; ++i) mo.AddToStatistics(0.1, 1.0f);
    mo.GetStatistics(n, mn, mx, s, mean, sd);
    EXPECT_EQ(sd, 0.0f);  // three equal values

    // Sample standard deviation of 2, 4, 4, 4, 5, 5, 7, 9 is 2.13809.
    mo.ResetStatistics(-9999);
    // The mean is 40 / 8 = 5 and the squared deviations add up to 32, so the deviation is the root
    // of 32 / 7: the divisor is n - 1, not n.
    for (double v : {2, 4, 4, 4, 5, 5, 7, 9}) mo.AddToStatistics(v, 1.0f);
    mo.GetStatistics(n, mn, mx, s, mean, sd);
    EXPECT_EQ(n, 8.0f);
    EXPECT_EQ(mn, 2.0f);
    EXPECT_EQ(mx, 9.0f);
    EXPECT_EQ(s, 40.0f);
    EXPECT_EQ(mean, 5.0f);
    EXPECT_NEAR(sd, 2.13809, 1e-5);
}

TEST_F(StatisticsAccumulator, LargeOffsetDoesNotCancelToNoise) {
    // Four million cells around 1000 m: single precision would lose the
    // variance entirely.
    mo.ResetStatistics(-9999);
    // The values alternate between 999 and 1001. Their squares add up to about 4e12, where
    // neighbouring floats are 262144 apart.
    for (int i = 0; i < 4000000; ++i) mo.AddToStatistics(1000.0 + (i % 2 ? 1.0 : -1.0), 1.0f);
    float n, mn, mx, s, mean, sd;
    mo.GetStatistics(n, mn, mx, s, mean, sd);
    EXPECT_NEAR(sd, 1.0, 1e-4);
}

TEST(Interpolate, LinearWithoutClamping) {
    modelobject mo(std::cout, "");
    // Both points have x = 1, so there is no slope to divide by; the y of the first point is
    // returned.
    EXPECT_EQ(mo.Interpolate(1, 10, 1, 20, 7), 10);
    // 15 lies beyond the second point, and the line is carried on: 15 * 100 / 10 = 150.
    EXPECT_EQ(mo.Interpolate(0, 0, 10, 100, 15), 150);
    EXPECT_EQ(mo.Interpolate(0, 0, 10, 100, 2.5), 25);
}

TEST(DateKey, OrdersDatesAcrossTheYearEnd) {
    modelobject mo(std::cout, "");
    mo.SetEndDate(2000, 12, 31, 24);
    // Each month counts as 31 days of 24 hours, 744 in all, and a year as 12 * 744 = 8928. Hour 24
    // of 31 December gives 2000 * 8928 + 9696, and hour 1 of the next 1 January 2000 * 8928 +
    // 9697, so the order holds across the year end without a gap.
    EXPECT_EQ(mo.end_date_key, 2000L * 8928 + 12 * 744 + 31 * 24 + 24);
    EXPECT_GT(mo.end_date_key, fq::date_key(2000, 12, 31, 23));
    EXPECT_GT(mo.end_date_key, fq::date_key(2000, 2, 28, 24));
    EXPECT_LT(mo.end_date_key, fq::date_key(2001, 1, 1, 1));
    EXPECT_EQ(mo.end_year, 2000);
    EXPECT_EQ(mo.end_hour, 24);
}

using GridTable = Fixture;

TEST_F(GridTable, HoldsEntries1To499AndRefuses500) {
    for (int i = 1; i < gridmaxanzahl; ++i) Register(i, std::string("g").append(std::to_string(i)));
    EXPECT_EQ(mo.FindGridIndex("g499"), 499);
    EXPECT_EQ(mo.GetGridIndex("g1"), 1);
    ASSERT_THROWS_CODE(Register(500, "g500"), 12);
    EXPECT_EQ(os.str(), "no free grid in memory,(max. 500)!\n");
    EXPECT_FALSE(table[500].label.has_value());
}

TEST_F(GridTable, WriteCodeDigits) {
    // The code is read digit by digit from the right: 4 goes to G, 3 to S, 2 to the extremes and 1
    // to V. A hundreds digit of 2 asks for the maximum only, while the 3 in code 300 below asks
    // for both. Accumulating grids exist only for what the digits ask for.
    Register(1, "a", 1234);
    EXPECT_EQ(table[1].G, 4);
    EXPECT_EQ(table[1].S, 3);
    EXPECT_EQ(table[1].min_flag, 0);
    EXPECT_EQ(table[1].max_flag, 1);
    EXPECT_EQ(table[1].V, 1);
    EXPECT_NE(table[1].sum_grid, nullptr);
    EXPECT_EQ(table[1].min_grid, nullptr);
    EXPECT_NE(table[1].max_grid, nullptr);
    EXPECT_NE(table[1].veg_sum_grid, nullptr);
    EXPECT_EQ(table[1].sum_file_name, "out/a.grd");

    Register(2, "b", 300);
    EXPECT_EQ(table[2].G, 0);
    EXPECT_EQ(table[2].S, 0);
    EXPECT_EQ(table[2].V, 0);
    EXPECT_EQ(table[2].min_flag, 1);
    EXPECT_EQ(table[2].max_flag, 1);
    EXPECT_EQ(table[2].sum_grid, nullptr);
    EXPECT_EQ(table[2].step_count, 0.0);
}

TEST_F(GridTable, AFreeEntryEndsTheSearchAndUnregisterIsIdempotent) {
    Register(1, "zones");
    Register(2, "middle", 3311);
    Register(3, "late");
    // Set by hand, as a user of the entry would leave them, to show that unregistering clears them
    // too.
    table[2].veg_start_grid = grid;
    table[2].stack_copy_off = 1;
    mo.UnregisterGrid(2);
    EXPECT_FALSE(table[2].label.has_value());
    EXPECT_EQ(table[2].grid, nullptr);
    EXPECT_EQ(table[2].sum_grid, nullptr);
    // Entry 3 is still filled, but the search stops at the free entry 2 and answers 0, its value
    // for not found.
    EXPECT_EQ(mo.FindGridIndex("late"), 0);
    EXPECT_EQ(table[2].veg_start_grid, nullptr);  // no stale cache for the next owner
    EXPECT_EQ(table[2].stack_copy_off, 0);
    mo.UnregisterGrid(2);  // second call finds only null pointers
    mo.UnregisterGrid(501);
    // Closing the gap makes entry 3 reachable again.
    Register(2, "again");
    EXPECT_EQ(mo.FindGridIndex("late"), 3);
    EXPECT_EQ(mo.FindGridIndex("Late"), 0);  // labels are case-sensitive
}

TEST_F(GridTable, FailedLookupNamesGridAndComponent) {
    Register(1, "zones");
    // Unlike FindGridIndex, which answers 0, GetGridIndex reports a missing label and throws.
    ASSERT_THROWS_CODE(mo.GetGridIndex("temperature"), 33);
    EXPECT_EQ(os.str(),
              "\n---------------- !!! ERROR !!!  --------------------------\n"
              "temperature not found in memory,\nThese data are needed within test_module \n"
              "if they are interpolated data, please specify an interpolator for\n"
              "temperature in the control file or read it in as a standardfile,\n"
              "-----------------------------------------------------------\n\n");
}

TEST_F(GridTable, AlternativesReturnTheFirstFoundInOrder) {
    Register(1, "zones");
    Register(2, "B");
    Register(3, "A");
    // The order of the arguments decides, not that of the table: A in entry 3 wins over B in entry
    // 2.
    EXPECT_EQ(mo.GetGridIndex("A", "B", "C"), 3);
    EXPECT_EQ(mo.GetGridIndex("X", "C", "B", "A"), 2);
    EXPECT_THROW(mo.GetGridIndex("X", "Y", "Z", "W"), int);
    EXPECT_NE(os.str().find("Wether X, Y, Z or W \nwhere found in memory,\n"
                            "One of these data sets has to be present within test_module \n"),
              std::string::npos);
    os.str("");
    EXPECT_THROW(mo.GetGridIndex("X", "Y", "Z"), int);
    EXPECT_NE(os.str().find("interpolatior for\nX, Y or Z in the control file,\n"), std::string::npos);
}

// Look-ups are noted only while a record lives, in the record made last,
// found or not and each alternative tried; the one before records again
// once it is gone.
TEST_F(GridTable, LookUpsGoToTheRecordMadeLast) {
    Register(1, "B");
    mo.FindGridIndex("before");
    fq::grid_lookup_record outer;
    mo.FindGridIndex("A");
    {
        fq::grid_lookup_record inner;
        EXPECT_EQ(mo.GetGridIndex("X", "B", "C"), 1);
        // B is found, so C is never tried and never noted. Take also empties the record, as the
        // next line shows.
        EXPECT_EQ(inner.Take(), (std::vector<std::string>{"X", "B"}));
        EXPECT_TRUE(inner.Take().empty());
    }
    // inner is gone, so this look-up is noted in outer. "before" is missing there because no
    // record lived at that time.
    EXPECT_EQ(fq::RequiredGrid(mo, "B"), grid);
    EXPECT_EQ(outer.Take(), (std::vector<std::string>{"A", "B"}));
}

TEST(ErrorReports, TextsAndCodes) {
    std::ostringstream os;
    modelobject mo(os, "");
    // This report has a fixed code of its own; the two below throw the code they are given and
    // print it.
    EXPECT_THROWS_CODE(mo.ControlFileError("section ", "[snow_model] "), 17);
    EXPECT_THROWS_CODE(mo.WriteError("a.grd", 18), 18);
    EXPECT_THROWS_CODE(mo.ReadError("b.grd", 22), 22);
    EXPECT_EQ(os.str(),
              "error in control file, section [snow_model] not found!\n"
              "write error a.grd ! (18)\n"
              "read error b.grd ! (22)\n");
}

TEST(WriteLog, TimeStampLineThenMessage) {
    fqtest::ScratchDir dir;
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    modelobject mo(std::cout, "");
    mo.WriteLog("first");
    mo.WriteLog("second");
    // The log is opened by a relative name, so the scratch folder is current only while it is
    // written.
    std::filesystem::current_path(old);
    // regex_match has to cover the whole file, so the second call must append to the first entry
    // and nothing else may be written.
    const std::regex entry(
        "(?:[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n: first\n)"
        "(?:[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n: second\n)");
    EXPECT_TRUE(std::regex_match(dir.Read("modell.log"), entry)) << dir.Read("modell.log");
}

}  // namespace
