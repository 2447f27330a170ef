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

    explicit demo_run(bool irrigated) {
        EXPECT_TRUE(demo.Replace("demo.cntrl", "10 end day", "3 end day"));
        if (!irrigated) return;
        EXPECT_TRUE(demo.Replace("demo.cntrl", "[irrigation]\n0 method (off)\n60 time step in minutes\n",
                                 "[irrigation]\n1 on\n60 time step in minutes\n"
                                 "irr_gw.stat 2001 groundwater irrigation\n"
                                 "irr_sw.stat 2001 surface-water irrigation\n"
                                 "[irrigation_table]\n1 type\n1 field 1 2 0 0 1 4 2 24\n"));
        EXPECT_TRUE(demo.Replace("demo.cntrl", "6 standard grids\n",
                                 "7 standard grids\nirrigation.asc irrigation_codes 0\n"));
        // The fields (land use 5) are type 1, the meadows (3) are not irrigated.
        std::istringstream in(demo.dir.Read("landuse.asc"));
        std::string out;
        int k = 0;
        for (std::string line; std::getline(in, line); out += "\n") {
            if (++k <= 6) {
                out += line;
                continue;
            }
            std::istringstream cells(line);
            for (std::string v; cells >> v;) out += (v == "5" ? "1" : v == "3" ? "0" : v) + " ";
        }
        demo.dir.Write("irrigation.asc", out);
    }
};

TEST(IrrigationRun, TheOutletLosesWhatTheFieldsReceive) {
    demo_run base(false), irrigated(true);
    const fqtest::ProgramResult b = base.demo.Run();
    ASSERT_EQ(b.status, 0) << b.output;
    const fqtest::ProgramResult r = irrigated.demo.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    const auto q0 = Columns(base.demo.dir.Read("discharge.stat"));
    const auto q = Columns(irrigated.demo.dir.Read("discharge.stat"));
    const auto sw = Columns(irrigated.demo.dir.Read("irr_sw.stat"));
    const auto gw = Columns(irrigated.demo.dir.Read("irr_gw.stat"));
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

}  // namespace
