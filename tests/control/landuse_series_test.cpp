/*
 * Checks how a land-use entry turns its short series of sample days into a value for one day, cell
 * and altitude. Entries are parsed from text in memory, as a block or as the one-line format;
 * their sample days are then shifted by altitude or taken from per-cell grids, and the getters
 * interpolate between the two fix points around the day. Fix points and series carry an extra
 * element 0 for the end of the previous year, which lets the same interpolation run across the
 * turn of the year.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "control/fix_point_series.h"
#include "control/landuse_calendar.h"
#include "control/landuse_class.h"
#include "support/thrown_code.h"

namespace {

// Takes the messages of the parsing helpers and of calls whose log is not checked. Tests that
// compare messages use a stream of their own, so text left here cannot disturb them.
std::ostringstream g_log;

// A block entry of the given method with the given keys (RootDist,
// TReduWet and HReduDry added).
landuse_class Block(const std::string& method, const std::string& keys) {
    landuse_class e;
    // The method goes in twice, as text in the block and as an argument. Code 7 is fixed here and
    // turns up again as "Landuse Code=7" in an expected error text below, so changing it breaks
    // that test.
    e.ParseBlock(g_log, " 7 test { method = " + method + "; RootDist = 1; TReduWet = 1; HReduDry = 1; " + keys + " }\n",
                 method);
    return e;
}

// Leaves out JulDays, LAI and AltDep, which the callers add. With these series constant, LAI is
// the one whose value shows which fix points were used.
const char* const kFlat4 = "Albedo = 1 1 1 1; rsc = 1 1 1 1; Z0 = 1 1 1 1; VCF = 1 1 1 1; RootDepth = 1 1 1 1;";

// After code and name come one albedo, twelve monthly rsc values from January (80) to December
// (90), the four fix days 110, 150, 250 and 280, and then groups of four values, one per fix day,
// the first of them (2 5 5 2) being LAI. The last two numbers are RootDist and HReduDry.
const char* const kOldLine =
    " 1 meadow 0.2 80 80 70 60 50 50 50 50 60 70 80 90 110 150 250 280"
    " 2 5 5 2 0.02 0.1 0.1 0.02 0.5 0.9 0.9 0.5 0.2 0.4 0.4 0.2 1.5 40\n";

landuse_class Old() {
    landuse_class e;
    e.ParseOldLine(g_log, kOldLine, 2);
    return e;
}

// One cell (row 1, column 1) of layer 1: a float grid and a stack whose
// vector is v.
struct CellGrids {
    float row[2] = {0, 0};  // column 1 of row 1
    float* grid_row[2] = {nullptr, row};
    float** grid = grid_row;
    // Grids are indexed from 1 as layer, row, column, so layers[1][1][1] reaches row[1]. The
    // initializer reads grid, which must therefore be declared first; the same holds for stack and
    // stack_layers below. The pointers lead into this very object, so a copy would still point at
    // the cells of its source.
    float** layers[2] = {nullptr, grid};

    std::vector<float> vector;
    float* stack_col[2] = {nullptr, nullptr};
    float** stack_row[2] = {nullptr, stack_col};
    float*** stack = stack_row;
    float*** stack_layers[2] = {nullptr, stack};
    // The data pointer is taken from the member after the move, so the vector must not be resized
    // later. A cell built from a value alone has an empty vector and serves just as a float grid.
    explicit CellGrids(float value, std::vector<float> v = {}) : vector(std::move(v)) {
        row[1] = value;
        stack_col[1] = vector.data();
    }
};

// The result is the length of the months before plus the day, under the Gregorian leap rule: 1
// March is 31 + 29 + 1 = 61 in 2000, but 60 in 1900 and 2100. Month 0 adds no days.
TEST(LanduseCalendar, JulianDays) {
    struct Case {
        int day, month, year, jd;
    } cases[] = {
        {1, 3, 2000, 61}, {1, 3, 1900, 60}, {31, 12, 2001, 365}, {31, 12, 2004, 366},
        {1, 1, 2001, 1},  {29, 2, 2004, 60}, {1, 3, 2100, 60},   {0, 1, 2001, 0},
        {1, 13, 2001, 335},  // a month above 12 counts January to November
        {5, 0, 2001, 5},
    };
    const landuse_class e;
    for (const Case& c : cases) EXPECT_EQ(e.JulianDay(c.day, c.month, c.year), c.jd) << c.day << "." << c.month << "." << c.year;
    EXPECT_THROW(e.JulianDay(-1, 1, 2001), int);
    // January to November of a leap year have 335 days, so 40 December would be day 375, beyond
    // 366. A result of 0 is accepted in the table above, a negative one is not.
    EXPECT_THROWS_CODE(e.JulianDay(40, 12, 2004), 150);
}

TEST(LanduseSeries, AltitudeShiftsTheFixPoints) {
    const landuse_class old = Old();
    std::ostringstream log;
    // One element more than the four sample days; ShiftFixPoints fills element 0 as well.
    int f[5];
    // Each shift is (altitude - 400 m) times the AltDep of that fix point: 1000 m times 0.025
    // gives 25 days, and the last two fix points have the negative sign.
    old.ShiftFixPoints(log, -1, 1400.0f, f);
    // The first two fix points come 25 days later, the last two 25 earlier;
    // element 0 is the last sample day of the year before, not shifted.
    EXPECT_EQ(std::vector<int>(f, f + 5), (std::vector<int>{280 - 366, 135, 175, 225, 255}));
    // At the reference height of 400 m the shift is zero, so the days come back as they were
    // parsed.
    old.ShiftFixPoints(log, -1, 400.0f, f);
    EXPECT_EQ(std::vector<int>(f, f + 5), (std::vector<int>{280 - 366, 110, 150, 250, 280}));

    // Day 155 at 1400 m lies 20 of the 40 days between 135 and 175, so LAI is 2 + 3 * 20 / 40 =
    // 3.5. Day 300 at 400 m is past the last fix point, where both neighbours across the turn of
    // the year hold 2.
    struct Case {
        int jd;
        float altitude;
        float lai;
    } cases[] = {
        {135, 1400, 2.0f},  {155, 1400, 3.5f}, {175, 1400, 5.0f},
        {110, 400, 2.0f},   {130, 400, 3.5f},  {300, 400, 2.0f},
        {145, 1000, 3.5f},  // 15 days later: the midpoint of 125 and 165
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(old.GetLAIJD(log, c.jd, 1, 1, 1, c.altitude), c.lai) << c.jd << " " << c.altitude;
    EXPECT_EQ(log.str(), "");
}

TEST(LanduseSeries, TurnOfTheYearAndEqualFixPoints) {
    // AltDep is 1/64, which a float holds exactly, so 640 m above the reference give exactly 10
    // days. The doubled day 300 carries the values 3 and 9 to show which of them applies on which
    // side.
    const landuse_class e = Block("VariableDayCount", std::string(kFlat4) +
                                  " JulDays = 100 200 300 300; LAI = 1 2 3 9;"
                                  " AltDep = 0.015625 0.015625 0.015625 0.015625;");
    std::ostringstream log;
    // At 1040 m the fix points lie 10 days later; a day after the last one
    // counts 366 days earlier between the unshifted day 300 - 366 (value 9)
    // and the first fix point (day 110, value 1).
    const double x0 = 300 - 366, x1 = 110;
    for (int jd : {320, 366, 1, 50}) {
        // Day 320 becomes -46, which is 20 of the 176 days from -66 to 110, so 9 - 8 * 20 / 176 =
        // 8.09 is expected. Days 1 and 50 already lie on that line without a change.
        const double d = jd > 310 ? jd - 366 : jd;
        const double expected = 9 + (1 - 9) * (d - x0) / (x1 - x0);
        EXPECT_NEAR(e.GetLAIJD(log, jd, 1, 1, 1, 1040.0f), expected, 1e-5) << jd;
    }
    // Two equal neighbouring fix points give the earlier one's value.
    EXPECT_FLOAT_EQ(e.GetLAIJD(log, 310, 1, 1, 1, 1040.0f), 3.0f);
    EXPECT_FLOAT_EQ(e.GetLAIJD(log, 210, 1, 1, 1, 1040.0f), 2.0f);
}

TEST(LanduseSeries, SeriesHoldsBeforeTheSeasonStarts) {
    // In JulDays the -1 marks TStart, a day that comes from the cell, and the 30 after it counts
    // days from TStart. The 300 and 366 that follow are plain days of the year again.
    landuse_class e = Block("DynamicPhenology_1",
                            "JulDays = 1 90 -1 30 300 366; F* = 1; DP1_t1_dorm = 1; DP1_T_Bf = 1; JDReset_TStart = 1;"
                            " maxStartJDforDP1 = 150; Albedo = 1 2 3 4 5 6; rsc = 1 2 3 4 5 6; LAI = 1 2 3 4 5 6;"
                            " Z0 = 1 2 3 4 5 6; VCF = 1 2 3 4 5 6; RootDepth = 1 2 3 4 5 6; AltDep = 0 0 0 0 0 0;");
    ASSERT_EQ(e.GetTStartIndex(), 3);
    std::ostringstream log;
    // No Pheno_start grid: TStart unknown (-1); every day after day 90
    // keeps the value of day 90.
    for (int jd : {91, 150, 300, 366}) EXPECT_FLOAT_EQ(e.GetLAIJD(log, jd, 1, 1, 1, 400), 2.0f) << jd;
    EXPECT_FLOAT_EQ(e.GetLAIJD(log, 45, 1, 1, 1, 400), 1.0f + 44.0f / 89.0f);

    CellGrids g(120.0f);  // TStart at day 120: the next fix point 30 days later
    e.SetPhenoStartGrids(g.layers);
    int f[7];
    // The -1 is replaced by the cell's 120 and the next entry becomes 120 + 30 = 150. Element 0 is
    // 366 - 366 = 0, and with AltDep 0 the other days stay as given.
    e.ShiftFixPoints(log, 120, 400, f);
    EXPECT_EQ(std::vector<int>(f, f + 7), (std::vector<int>{0, 1, 90, 120, 150, 300, 366}));
    // From day 90 up to and including TStart the value of day 90 is held, so day 120 still gives 2
    // and not 3. After it the line starts from TStart's own value: day 135 is halfway from 3 to 4,
    // and day 225 halfway from 4 to 5.
    struct Case {
        int jd;
        float lai;
    } cases[] = {{100, 2.0f}, {120, 2.0f}, {135, 3.5f}, {150, 4.0f}, {225, 4.5f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(e.GetLAIJD(log, c.jd, 1, 1, 1, 400), c.lai) << c.jd;

    // The start of a run after the latest start day moves the default TStart.
    e.ResetDynamicStart(1, 7, 2001);
    EXPECT_EQ(e.GetResetFlag(), 1);
    EXPECT_EQ(e.GetStartOffset(), 150 - 30);
    // The copy gets the offset -1 first, so that a reset would show. A start on day 1 is before
    // day 150 and must leave it alone.
    landuse_class early = e;
    early.SetStartOffset(-1);
    early.ResetDynamicStart(1, 1, 2001);
    EXPECT_EQ(early.GetStartOffset(), -1);
    // Without a -1 in JulDays there is no TStart to move, so even the late start leaves the flag
    // at 0.
    landuse_class plain = Block("VariableDayCount", std::string(kFlat4) + " JulDays = 1 366; LAI = 1 2; AltDep = 0 0;");
    plain.ResetDynamicStart(1, 7, 2001);
    EXPECT_EQ(plain.GetResetFlag(), 0);
}

TEST(LanduseSeries, MonthlyValuesOfTheOneLineFormat) {
    const landuse_class old = Old();
    std::ostringstream log;
    const std::vector<float>& s = old.GetSeries(landuse_class::series::rsc);
    // Each monthly value belongs to the 15th. 20 March is 5 of 31 days on the way from March (70)
    // to April (60), which gives about 68.4.
    EXPECT_FLOAT_EQ(old.GetRsc(log, 20, 3, 2001, 1, 1, 1, 400), s[3] + (s[4] - s[3]) * 5.0f / 31.0f);
    for (int m = 1; m <= 12; ++m) EXPECT_FLOAT_EQ(old.GetRsc(log, 15, m, 2001, 1, 1, 1, 400), s[m]) << m;
    EXPECT_FLOAT_EQ(old.GetRsEvaporation(log, 20, 3, 2001, 1, 1, 1, 400), old.GetRsc(log, 20, 3, 2001, 1, 1, 1, 400));
    EXPECT_FLOAT_EQ(old.GetRsInterception(log, 3, 8, 2001, 1, 1, 1, 400), 20.0f);
    // 31 December lies between December and the January after it.
    EXPECT_FLOAT_EQ(old.GetRsc(log, 31, 12, 2001, 1, 1, 1, 400), s[12] + (s[1] - s[12]) * 16.0f / 31.0f);

    // Days 1 to 14 continue the line from the 15th of the month before, so
    // that every day is one step of that line further, also at both 15ths.
    for (int year : {2001, 2004}) {
        for (int m = 1; m <= 12; ++m) {
            const int before = m == 1 ? 12 : m - 1;
            // For January this asks for month 0 and needs December's 31 days, because the result
            // also serves below as the last day of December. The years 2001 and 2004 give February
            // 28 and 29 days, so the step in March differs between them.
            const int days_before = fq::DaysOfMonth(m - 1, year);
            const float step = (s[m] - s[before]) / days_before;
            const int ybefore = m == 1 ? year - 1 : year;
            // Compares the first of a month with the last day of the month before, where the
            // calculation changes from one month to the next; January needs the December of the
            // previous year.
            EXPECT_NEAR(old.GetRsc(log, 1, m, year, 1, 1, 1, 400) -
                            old.GetRsc(log, days_before, before, ybefore, 1, 1, 1, 400),
                        step, 1e-4) << m << "/" << year;
            // The 15th is where the value passes from one pair of months to the next. The last
            // step towards it must be as large as the others.
            EXPECT_NEAR(old.GetRsc(log, 15, m, year, 1, 1, 1, 400) - old.GetRsc(log, 14, m, year, 1, 1, 1, 400), step,
                        1e-4) << m << "/" << year;
        }
    }
    // Months outside 1 to 12 are errors here, whereas JulianDay accepts 0 and 13.
    EXPECT_THROW(fq::MonthlySeriesValue(s.data(), 1, 13, 2001), int);
    EXPECT_THROWS_CODE(fq::MonthlySeriesValue(s.data(), 1, 0, 2001), 154);

    // The one-line format holds no surface-routing series: the defaults.
    EXPECT_FLOAT_EQ(old.GetResidueCoverageByDate(log, 1, 5, 2001, 1, 1, 1, 400), 0.01f);
    EXPECT_FLOAT_EQ(old.GetStemDiameterByDate(log, 1, 5, 2001, 1, 1, 1, 400), 0.01f);
    EXPECT_FLOAT_EQ(old.GetAlbedoByDate(log, 1, 5, 2001, 1, 1, 1, 400), 0.2f);
}

TEST(LanduseSeries, VegetationPeriodOnFixPoints) {
    // start and stop are numbers of fix points, counted from 1. The day itself means yes, -1 means
    // no, and 0 is the answer where that number is 0. Day 299 is on no fix point and gives -1
    // twice, although it lies inside the period; with start 2 and stop 0, day 300 still reports a
    // start, so the start is not tied to fix point 2 alone.
    struct Case {
        int start, stop, jd;
        float is_start, is_stop;
    } cases[] = {
        {2, 3, 200, 200, -1},  {2, 3, 150, -1, -1}, {2, 3, 300, -1, 300}, {2, 3, 299, -1, -1},
        {0, 3, 200, 0, -1},    {2, 0, 300, 300, 0},
        {3, 1, 300, 300, -1},  // across the turn of the year
        {3, 1, 100, -1, 100},  {3, 1, 200, -1, -1},
    };
    for (const Case& c : cases) {
        const landuse_class e =
            Block("VariableDayCount", std::string(" JulDays = 100 200 300; LAI = 1 2 3; AltDep = 0 0 0;") +
                                          " Albedo = 1 1 1; rsc = 1 1 1; Z0 = 1 1 1; VCF = 1 1 1; RootDepth = 1 1 1;" +
                                          " StartVegetationPeriodForBalance = " + std::to_string(c.start) +
                                          "; StopVegetationPeriodForBalance = " + std::to_string(c.stop) + ";");
        std::ostringstream log;
        EXPECT_EQ(e.IsVegetationStartJD(log, c.jd, 1, 1, 1, 400), c.is_start) << c.start << "-" << c.stop << " " << c.jd;
        EXPECT_EQ(e.IsVegetationStopJD(log, c.jd, 1, 1, 1, 400), c.is_stop) << c.start << "-" << c.stop << " " << c.jd;
    }
    // The one-line format has no start and stops at no sample day.
    const landuse_class old = Old();
    // The stop number of this format is 1000, which matches no fix point. That is why the stop
    // answers -1 while the unset start answers 0.
    EXPECT_EQ(old.IsVegetationStartByDate(g_log, 1, 6, 2001, 1, 1, 1, 400), 0.0f);
    EXPECT_EQ(old.IsVegetationStopByDate(g_log, 1, 6, 2001, 1, 1, 1, 400), -1.0f);
}

TEST(LanduseSeries, CellFixPointsAndForcing) {
    landuse_class e =
        Block("DynamicPhenology_3",
              "JulDays = 1 100 200 366; DP1_t1_dorm = 1; DP1_T_Bf = 1; JDReset_TStart = 1; maxStartJDforDP1 = 1;"
              " ForcingThreshold = 0 0 50 0; Albedo = 1 2 3 4; rsc = 1 2 3 4; LAI = 1 2 3 4; Z0 = 1 2 3 4;"
              " VCF = 1 2 3 4; RootDepth = 1 2 3 4; AltDep = 0 0 0 0; StartVegetationPeriodForBalance = 2;"
              " StopVegetationPeriodForBalance = 3;");
    // Thresholds are counted from 1 like the sample days, so the third listed value is number 3.
    // Number 5 is past the four sample days and gives -1.
    EXPECT_EQ(e.GetForcingThreshold(3), 50.0f);
    EXPECT_EQ(e.GetForcingThreshold(5), -1.0f);
    // The cell's own fix points: v[0] = 0, then days 1, 110, 220, 366.
    CellGrids cells(25.0f, {0, 1, 110, 220, 366});
    e.SetStartTimeGrids(cells.stack_layers, 4);
    e.SetForcingSumGrids(cells.layers);
    std::ostringstream log;
    // Between fix points 2 and 3 the forcing sum replaces the date: 2 + 25 / 50 = 2.5 on day 150
    // and also on day 110, where the dates would give 2. The other intervals have threshold 0 and
    // go by the cell's days, such as 54 of 109 on day 55.
    struct Case {
        int jd;
        float lai, is_start, is_stop;
    } cases[] = {
        {55, 1.0f + 54.0f / 109.0f, -1, -1},
        {150, 2.5f, 150, -1},  // forcing sum 25 of the threshold 50 from v[0]
        {110, 2.5f, 110, -1},
        {220, 3.0f + 0.0f, -1, 220},
        {221, 3.0f + 1.0f / 146.0f, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(e.GetLAIJD(log, c.jd, 1, 1, 1, 2000), c.lai) << c.jd;
        EXPECT_EQ(e.IsVegetationStartJD(log, c.jd, 1, 1, 1, 2000), c.is_start) << c.jd;
        EXPECT_EQ(e.IsVegetationStopJD(log, c.jd, 1, 1, 1, 2000), c.is_stop) << c.jd;
    }
}

TEST(LanduseSeries, FixPointsOutsideTheYearAre152) {
    const landuse_class high = Block("VariableDayCount", "JulDays = 100 360; LAI = 1 2; AltDep = 0 0.1; Albedo = 1 1;"
                                                         " rsc = 1 1; Z0 = 1 1; VCF = 1 1; RootDepth = 1 1;");
    std::ostringstream log;
    // Fix point 2 moves by 0.1 * 1000 m to 360 + 100 = 460. The arguments after the day are layer,
    // row and column, which the message repeats as Layer=1, i=3 and j=4.
    EXPECT_THROWS_CODE(high.GetRootDepthJD(log, 50, 1, 3, 4, 1400.0f), 152);
    EXPECT_EQ(log.str(),
              "\n---ERROR--\naltitude correction resulted in a Julian day of 460 for fix point 2 (JD should be "
              "between 1 and 366)\nCoordinates: i=3, j=4\nLayer=1\nAltitude=1400m\nJulday=50\nLanduse Code=7\nTStart=-1\n");

    landuse_class dyn = Block("DynamicPhenology_1",
                              "JulDays = 1 -1 100 366; F* = 1; DP1_t1_dorm = 1; DP1_T_Bf = 1; JDReset_TStart = 1;"
                              " maxStartJDforDP1 = 1; " + std::string(kFlat4) + " LAI = 1 2 3 4; AltDep = 0 0 0 0;");
    // TStart 300 is a valid day, but the fix point 100 days after it falls on 400, so fix point 3
    // is the one reported.
    CellGrids g(300.0f);
    dyn.SetPhenoStartGrids(g.layers);
    std::ostringstream log2;
    EXPECT_THROW(dyn.GetLAIJD(log2, 50, 1, 1, 1, 400), int);
    EXPECT_NE(log2.str().find("(method 1 or 2 after TStart) resulted in a Julian day of 400 for fix point 3"),
              std::string::npos)
        << log2.str();
    // The entry reads the grid during the call, so the changed cell counts without setting the
    // grids again, and g must outlive these calls. Now TStart itself is past 366, which has its
    // own message.
    g.row[1] = 367;
    std::ostringstream log3;
    EXPECT_THROW(dyn.GetLAIJD(log3, 50, 1, 1, 1, 400), int);
    EXPECT_NE(log3.str().find("(method 1 or 2 at TStart) resulted in a Julian day of 367 for fix point 2"),
              std::string::npos);
}

TEST(LanduseSeries, ParallelCallsAgreeWithSerialOnes) {
    const landuse_class e = Block("VariableDayCount", std::string(kFlat4) +
                                  " JulDays = 30 120 200 310; LAI = 1 4 6 2; AltDep = 0.01 0.02 -0.01 -0.02;");
    std::vector<float> serial(367), parallel(367);
    for (int d = 1; d <= 366; ++d) serial[d] = e.GetLAIJD(g_log, d, 1, 1, 1, 400.0f + d);
#pragma omp parallel for schedule(dynamic)
    for (int d = 1; d <= 366; ++d) parallel[d] = e.GetLAIJD(g_log, d, 1, 1, 1, 400.0f + d);
    EXPECT_EQ(serial, parallel);
}

}  // namespace
