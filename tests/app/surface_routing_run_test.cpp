// The demo basin's surface routing, which takes the soil model's direct
// runoff over the grid to its rivers: without river cells none arrives; a
// glacier's outflow reaches the routing through it; and
// a soil zone grid whose codes are not the surface routing's zones is
// refused at wiring, and taken while the surface routing is off.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/example_copy.h"

namespace {

// The zone grid with every domain cell set to value.
std::string DomainGrid(const std::string& zones, const std::string& value) {
    std::istringstream in(zones);
    std::ostringstream out;
    std::string line;
    for (int i = 0; i < 6 && std::getline(in, line); ++i) out << line << "\n";
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string cell;
        const char* sep = "";
        while (cells >> cell) {
            out << sep << (cell == "-9999" ? cell : value);
            sep = " ";
        }
        out << "\n";
    }
    return out.str();
}

// The direct runoff reaches the runoff concentration only at river cells:
// without rivers it runs over the land and back into the soil, while the
// interflow of every cell still arrives.
TEST(SurfaceRoutingRun, WithoutRiverCellsNoDirectRunoffArrives) {
    const fqtest::ExampleCopy demo("demo", "demo.cntrl");
    demo.dir.Write("river_depth.asc", DomainGrid(demo.dir.Read("zones.asc"), "0"));
    const fqtest::ProgramResult r = demo.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    const auto days = [&](const char* file) {
        std::vector<double> totals;
        std::istringstream lines(demo.dir.Read(file));
        for (std::string l; std::getline(lines, l);)
            if (l.rfind("2000", 0) == 0) totals.push_back(std::stod(l.substr(l.rfind('\t') + 1)));
        return totals;
    };
    const std::vector<double> direct = days("qdsr.stat"), interflow = days("qisr.stat");
    ASSERT_EQ(direct.size(), 10u);
    ASSERT_EQ(interflow.size(), 10u);
    for (double q : direct) EXPECT_EQ(q, 0.0);
    EXPECT_GT(interflow.back(), 0.01);
}

TEST(SurfaceRoutingRun, SoilSubbasinsThatAreNotItsZonesAreRefused) {
    // Off, nothing else takes the soil model's runoff by zone: the snow
    // model meets the subbasins only at glaciers, which the demo lacks.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "surface routing on" : "surface routing off");
        const fqtest::ExampleCopy demo("demo", "demo.cntrl");
        demo.dir.Write("subbasins.asc", DomainGrid(demo.dir.Read("zones.asc"), "1"));
        // The channels name subbasin 2, which no longer exists; the
        // groundwater model would refuse the zone grid's code 2 before the
        // surface routing.
        ASSERT_TRUE(
            demo.Replace("demo.cntrl", "[routing_model]\n1 method: on\n", "[routing_model]\n0 method: off\n"));
        ASSERT_TRUE(
            demo.Replace("demo.cntrl", "[groundwater_flow]\n1 method: on", "[groundwater_flow]\n0 method: off"));
        ASSERT_TRUE(demo.Replace("demo.cntrl", "10 end day", "1 end day"));
        // Irrigation from surface water needs the routing.
        ASSERT_TRUE(demo.Replace("demo.cntrl", "[irrigation]\n1 method: on", "[irrigation]\n0 method: off"));
        if (!on) {
            ASSERT_TRUE(demo.Replace("demo.cntrl", "[SurfaceRoutingModel]\n1 method: on",
                                     "[SurfaceRoutingModel]\n0 method: off"));
        }
        const fqtest::ProgramResult r = demo.Run();
        EXPECT_EQ(r.status, on ? 17 : 0) << r.output;
        EXPECT_EQ(r.output.find("both zone grids must hold the same codes") != std::string::npos, on) << r.output;
    }
}

// Glaciers over the whole basin (the zone grid as "ice_firn"): their
// outflow stands in the soil model's runoff, and the surface routing's
// runoff, which the routing takes, must hold it too.
TEST(SurfaceRoutingRun, AGlaciersOutflowReachesTheRouting) {
    const fqtest::ExampleCopy demo("demo", "demo.cntrl");
    ASSERT_TRUE(demo.Replace("demo.cntrl", "18 standard grids\n", "19 standard grids\nzones.asc ice_firn 0\n"));
    ASSERT_TRUE(demo.Replace("demo.cntrl", "[interception_model]",
                             "[ice_firn]\n1\n7 DDFice\n5 DDFfirn\n3 DDFsnow\n1 MF\n0.1\n0.3\n0.2\n0.4\n"
                             "20 kice_els\n40 kfirn_els\n10 ksnow_els\n0.1 Qice_els\n0.05 Qfirn_els\n0.02 Qsnow_els\n"
                             "firnmelt.grd\n0\nfirnmelt.stat 2001\nicemelt.grd\n0\nicemelt.stat 2001\n"
                             "glacmelt.stat 2001\n[interception_model]"));
    ASSERT_TRUE(demo.Replace("demo.cntrl", "qgsr.stat 2024", "qgsr.stat 2001"));
    ASSERT_TRUE(demo.Replace("demo.cntrl", "Qg.stat 2024", "Qg.stat 2001"));
    ASSERT_TRUE(demo.Replace("demo.cntrl", "10 end day", "2 end day"));
    const fqtest::ProgramResult r = demo.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    const auto zones = [&](const char* file) { return fqtest::ZoneSteps(demo, file); };
    // The soil model's runoff of a glacier subbasin is the glacier's outflow.
    const auto glacier = zones("Qg.stat"), routed = zones("qgsr.stat");
    ASSERT_EQ(glacier.size(), 48u);
    ASSERT_EQ(routed.size(), glacier.size());
    double total = 0.0;
    for (std::size_t t = 0; t < glacier.size(); ++t)
        for (int z = 0; z < 2; ++z) {
            total += glacier[t][z];
            EXPECT_GE(routed[t][z], glacier[t][z] - 2e-6) << "step " << t + 1 << ", zone " << z + 1;
        }
    EXPECT_GT(total, 1.0);
}

}  // namespace
