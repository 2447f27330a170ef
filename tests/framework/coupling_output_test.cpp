// The arithmetic and the names of what the coupling hands to the external
// model: grid sums and means, statistic files, codes and file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "framework/coupling_codes.h"
#include "framework/coupling_file_names.h"
#include "framework/coupling_grid_sums.h"
#include "framework/coupling_statistic_file.h"
#include "framework/memory_handling.h"
#include "support/run_program.h"

namespace {

// Marks cells outside the domain in the zone grid as well as gaps in the data grid.
constexpr float kNo = -9999.0f;

// Grids of two rows and three columns, indexed from 1, with cell (1,1) outside the domain. No test
// fills acc before its first step, so the expected sums hold only if matrix hands out zeroed
// cells.
struct Grids : ::testing::Test, memory_handling {
    static constexpr int kRows = 2, kCols = 3;
    float** zones = matrix<float>(1, kRows, 1, kCols);
    float** grid = matrix<float>(1, kRows, 1, kCols);
    float** acc = matrix<float>(1, kRows, 1, kCols);

    Grids() {
        const float z[kRows][kCols] = {{kNo, 1, 1}, {2, 2, 2}};
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c) zones[r][c] = z[r - 1][c - 1];
    }
    ~Grids() override {
        // The bounds must be the ones given to matrix, since the grids are indexed from 1 and not
        // from 0.
        for (float** m : {zones, grid, acc}) FreeMatrix(m, 1, kRows, 1, kCols);
    }
    void Fill(float v) {
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c) grid[r][c] = v;
    }
};

TEST_F(Grids, MeanOverThreeStepsInsideTheDomainThenZero) {
    Fill(1.0f);
    fq::AddCouplingStep(acc, grid, zones, kRows, kCols, kNo);
    Fill(2.0f);
    fq::AddCouplingStep(acc, grid, zones, kRows, kCols, kNo);
    Fill(6.0f);
    // The finishing call adds the current grid itself before it divides, so the last step must not
    // be added beforehand: (1 + 2 + 6) / 3 = 3.
    fq::FinishCouplingMean(acc, grid, zones, kRows, kCols, kNo, 3);
    EXPECT_EQ(acc[1][1], kNo);
    for (int c = 2; c <= kCols; ++c) EXPECT_FLOAT_EQ(acc[1][c], 3.0f);
    for (int c = 1; c <= kCols; ++c) EXPECT_FLOAT_EQ(acc[2][c], 3.0f);
    // The reset zeroes the domain cells for the next period and leaves nodata outside, so (1,1)
    // keeps its mark.
    fq::ResetCouplingSum(acc, zones, kRows, kCols, kNo);
    EXPECT_EQ(acc[1][1], kNo);
    EXPECT_EQ(acc[1][2], 0.0f);
    EXPECT_EQ(acc[2][3], 0.0f);
}

TEST_F(Grids, ANodataCellOfTheGridAddsNothing) {
    Fill(4.0f);
    fq::AddCouplingStep(acc, grid, zones, kRows, kCols, kNo);
    grid[2][2] = kNo;  // a gap in the data of one step
    fq::AddCouplingStep(acc, grid, zones, kRows, kCols, kNo);
    EXPECT_FLOAT_EQ(acc[2][2], 4.0f);
    EXPECT_FLOAT_EQ(acc[2][1], 8.0f);
    // The gap in (2,2) is still there, so only the first step counts, yet the divisor remains the
    // number of steps: 4 / 4 = 1. Its neighbour gets (4 + 4 + 4) / 4 = 3.
    fq::FinishCouplingMean(acc, grid, zones, kRows, kCols, kNo, 4);
    EXPECT_FLOAT_EQ(acc[2][2], 1.0f);
    EXPECT_FLOAT_EQ(acc[2][1], 3.0f);
}

// Codes are case-sensitive, and one that is not recognised means current values, as "sum" shows.
// The letters after "SumTotal_" ask for files at the end of day, month or year; an ending such as
// "YX" asks for none but leaves the kind at sum_total.
TEST(CouplingCodes, KindsAndEndOfPeriodFiles) {
    struct Case {
        const char* code;
        fq::coupling_code_kind kind;
        bool day, month, year;
    } cases[] = {
        {"Sum", fq::coupling_code_kind::sum, false, false, false},
        {"Mean", fq::coupling_code_kind::mean, false, false, false},
        {"sum", fq::coupling_code_kind::current, false, false, false},
        {"Current", fq::coupling_code_kind::current, false, false, false},
        {"SumTotal", fq::coupling_code_kind::sum_total, false, false, false},
        {"SumTotal_D", fq::coupling_code_kind::sum_total, true, false, false},
        {"SumTotal_DM", fq::coupling_code_kind::sum_total, true, true, false},
        {"SumTotal_DMY", fq::coupling_code_kind::sum_total, true, true, true},
        {"SumTotal_M", fq::coupling_code_kind::sum_total, false, true, false},
        {"SumTotal_MY", fq::coupling_code_kind::sum_total, false, true, true},
        {"SumTotal_Y", fq::coupling_code_kind::sum_total, false, false, true},
        {"SumTotal_YX", fq::coupling_code_kind::sum_total, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fq::CouplingCodeKind(c.code), c.kind) << c.code;
        EXPECT_EQ(fq::WantsEndOfDayFile(c.code), c.day) << c.code;
        EXPECT_EQ(fq::WantsEndOfMonthFile(c.code), c.month) << c.code;
        EXPECT_EQ(fq::WantsEndOfYearFile(c.code), c.year) << c.code;
    }
}

TEST(CouplingFileNames, DateStampAndEndOfPeriodNames) {
    // The stamp goes behind the extension, with month, day and hour padded to two digits.
    EXPECT_EQ(fq::DateStampedGridName("in/gw.asc", 2001, 2, 3, 4, 1234), "in/gw.asc_2001_02_03_04_1234");
    using fq::coupling_period;
    // The arguments run day, month, year, while the name runs year, month, day so that files sort
    // by date. The prefix goes in front of the last path component, and a longer period drops the
    // parts it does not need.
    EXPECT_EQ(fq::EndOfPeriodName("out/total.bin", coupling_period::day, 5, 7, 2002),
              "out/SumTotal_EndOf_Day_2002_07_05_total.bin");
    // Slash and backslash both count as separators, and the last of either kind decides where the
    // prefix goes.
    EXPECT_EQ(fq::EndOfPeriodName("a\\b/c\\total", coupling_period::month, 5, 7, 2002),
              "a\\b/c\\SumTotal_EndOf_Month_2002_07_total");
    EXPECT_EQ(fq::EndOfPeriodName("total", coupling_period::year, 5, 7, 2002), "SumTotal_EndOf_Year_2002_total");
}

// A registered series of two zones and the total.
struct Series : ::testing::Test {
    // Index 0 is unused, 1 and 2 are the zones and 3 is the total, which is neither accumulated
    // nor written.
    std::vector<double> values{0, 1.5, 2.0, 99.0};
    std::vector<double> sums = std::vector<double>(4, 0.0);
    std::vector<long> codes{0, 3, 17, 0};
    statistics_entry e;
    fqtest::ScratchDir dir;

    Series() {
        e.column_count = 3;
        // The entry points into the vectors of the fixture, so a later change to values is seen by
        // the writer, and the vectors must not be resized.
        e.values = values.data();
        e.second_values = sums.data();
        e.zone_codes = codes.data();
        e.name = "precipitation";
    }
    // Each call replaces stat.txt, so the text returned is that of the latest write alone.
    std::string Write(fq::coupling_code_kind kind, int steps) {
        const std::string path = (dir / "stat.txt").string();
        EXPECT_EQ(fq::WriteCouplingStatisticFile(path, e, kind, steps, 2), 0);
        return dir.Read("stat.txt");
    }
};

TEST_F(Series, SumMeanRunningTotalAndCurrentValues) {
    fq::AddCouplingStatisticStep(e);  // one step accumulated, the total left out
    EXPECT_EQ(sums, (std::vector<double>{0, 1.5, 2.0, 0}));
    // Like the grid mean, the write adds the current values first: 1.5 + 1.5 = 3 and 2 + 2 = 4.
    // Afterwards it clears the sums for the next period.
    EXPECT_EQ(Write(fq::coupling_code_kind::sum, 2), "precipitation; 2 zones\n3\t3\n17\t4\n");
    EXPECT_EQ(sums, (std::vector<double>{0, 0, 0, 0}));

    fq::AddCouplingStatisticStep(e);
    fq::AddCouplingStatisticStep(e);
    // Two steps added before and one by the write make 4.5 / 3 = 1.5 for the first zone.
    EXPECT_EQ(Write(fq::coupling_code_kind::mean, 3), "precipitation; 2 zones\n3\t1.5\n17\t2\n");

    values[1] = 1.0 / 3.0;
    EXPECT_EQ(Write(fq::coupling_code_kind::sum_total, 1), "precipitation; 2 zones\n3\t0.333333\n17\t2\n");
    // A running total is not cleared by writing, so the second write continues from the first: 2 *
    // 1/3 prints as 0.666667 and 2 + 2 as 4.
    EXPECT_EQ(Write(fq::coupling_code_kind::sum_total, 1), "precipitation; 2 zones\n3\t0.666667\n17\t4\n");
    // Current values ignore the sums, which stand at 0.666667 and 4 by now.
    EXPECT_EQ(Write(fq::coupling_code_kind::current, 1), "precipitation; 2 zones\n3\t0.333333\n17\t2\n");
}

TEST(CouplingStatisticHeader, LongNamesAreCut) {
    EXPECT_EQ(fq::CouplingStatisticHeader("snow model", 4), "snow model; 4 zones");
    const std::string name(101, 'x');
    // 101 characters are one too many: the name is cut to 100 and this form ends in its own word.
    // Exactly 100 characters pass unchanged.
    EXPECT_EQ(fq::CouplingStatisticHeader(name, 4), std::string(100, 'x') + "...; 4 Gebiete");
    EXPECT_EQ(fq::CouplingStatisticHeader(std::string(100, 'x'), 4), std::string(100, 'x') + "; 4 zones");
}

// The failure comes back as a return value, where 0 means success, and is not thrown.
TEST(CouplingStatisticFile, AFolderThatDoesNotExistIs26) {
    statistics_entry e;
    EXPECT_EQ(fq::WriteCouplingStatisticFile("/nonexistent-folder/stat.txt", e, fq::coupling_code_kind::sum, 1, 0),
              26);
}

}  // namespace
