// The example basin over three days with its fields in the lower valley
// irrigated from the river on 2 April: the outlet loses what the fields
// receive.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/example_copy.h"

namespace {

// The data lines of a statistics file: date, subbasins 1 and 2 (and the total).
std::vector<std::vector<double>> Columns(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    int k = 0;
    for (std::string line; std::getline(in, line);) {
        if (++k <= 3) continue;
        std::istringstream fields(line);
        std::vector<double> v;
        for (double x; fields >> x;) v.push_back(x);
        // The goodness-of-fit block after the data ends them.
        if (v.size() < 6 || v[0] < 1000.0) break;
        rows.push_back(v);
    }
    return rows;
}

struct demo_run {
    fqtest::ExampleCopy demo{"demo", "demo.cntrl"};

    demo_run(bool irrigated, bool reservoir) {
        EXPECT_TRUE(demo.Replace("demo.cntrl", "10 end day", "3 end day"));
        if (!reservoir) {
            EXPECT_TRUE(demo.Replace("demo.cntrl",
                                     " SP 1 (file = reservoir_outlet.txt, V0 = 150000, C0 = 0) a small reservoir at "
                                     "the outlet\n",
                                     ""));
        }
        // A line per hour, the fields irrigated with 24 mm on 2 April.
        EXPECT_TRUE(demo.Replace("demo.cntrl", "irrigation_gw.stat 2024", "irrigation_gw.stat 2001"));
        EXPECT_TRUE(demo.Replace("demo.cntrl", "irrigation_sw.stat 2024", "irrigation_sw.stat 2001"));
        EXPECT_TRUE(demo.Replace("demo.cntrl", "1 fields 1 2 0 0 2 4 2 2 4 9 2", "1 fields 1 2 0 0 1 4 2 24"));
        if (!irrigated) {
            EXPECT_TRUE(demo.Replace("demo.cntrl", "[irrigation]\n1 method: on", "[irrigation]\n0 method: off"));
        }
    }
};

TEST(IrrigationRun, WithoutReservoirTheOutletLosesWhatTheFieldsReceive) {
    demo_run base(false, false), irrigated(true, false);
    const fqtest::ProgramResult b = base.demo.Run();
    ASSERT_EQ(b.status, 0) << b.output;
    const fqtest::ProgramResult r = irrigated.demo.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    const auto q0 = Columns(base.demo.dir.Read("discharge.stat"));
    const auto q = Columns(irrigated.demo.dir.Read("discharge.stat"));
    const auto sw = Columns(irrigated.demo.dir.Read("irrigation_sw.stat"));
    const auto gw = Columns(irrigated.demo.dir.Read("irrigation_gw.stat"));
    ASSERT_EQ(q.size(), 72u);
    ASSERT_EQ(sw.size(), 72u);
    // Subbasin 1 holds 3082 of the basin's 7084 cells of 1 ha.
    const double area_km2 = 30.82;
    double withdrawn = 0.0, received = 0.0;
    for (std::size_t h = 0; h < 72; ++h) {
        const bool day2 = h >= 24 && h < 48;
        SCOPED_TRACE(h);
        EXPECT_EQ(gw[h][6], 0.0);
        if (!day2) {
            EXPECT_EQ(sw[h][4], 0.0);
            continue;
        }
        EXPECT_GT(sw[h][4], 0.0);
        EXPECT_EQ(sw[h][5], 0.0);  // the upper valley has no fields
        withdrawn += q0[h][4] - q[h][4];
        received += sw[h][4] * area_km2 / 3.6;  // mm per hour to m3/s
    }
    EXPECT_GT(withdrawn, 0.0);
    EXPECT_NEAR(withdrawn, received, 0.01 * received);
}

// The outlet's reservoir gives first: the fields get their whole 1 mm per
// hour (on 1296 of the subbasin's 3082 cells), all of it out of the
// reservoir, until its 150000 m3 are spent after some seven hours; then
// the river gives what it has.
TEST(IrrigationRun, TheOutletReservoirGivesWhatTheFieldsReceive) {
    demo_run irrigated(true, true);
    const fqtest::ProgramResult r = irrigated.demo.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    const auto sw = Columns(irrigated.demo.dir.Read("irrigation_sw.stat"));
    // Reservoir balance lines: date, ..., the irrigation taken [m3] in column 13.
    std::vector<double> taken;
    std::istringstream in(irrigated.demo.dir.Read("reservoir_outlet.txt"));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<double> v;
        for (double x; fields >> x;) v.push_back(x);
        if (v.size() > 13 && v[0] > 1000.0) taken.push_back(v[13]);
    }
    ASSERT_EQ(sw.size(), 72u);
    ASSERT_GE(taken.size(), 72u);
    const std::size_t first = taken.size() - 72;  // the warm-up lines come first
    for (std::size_t h = 24; h < 29; ++h) {
        SCOPED_TRACE(h);
        EXPECT_NEAR(sw[h][4], 1296.0 / 3082.0, 1e-4);
        EXPECT_NEAR(taken[first + h], sw[h][4] * 30.82e3, 0.01 * taken[first + h]);  // mm over km2 to m3
    }
    for (std::size_t h = 32; h < 48; ++h) {
        SCOPED_TRACE(h);
        EXPECT_LT(taken[first + h], 0.01 * 12960.0);  // what flows in meanwhile
        EXPECT_GT(sw[h][4], 0.0);
        EXPECT_LT(sw[h][4], 0.1);
    }
    EXPECT_EQ(taken[first + 23], 0.0);
    EXPECT_EQ(taken[first + 48], 0.0);
}

}  // namespace
