// The demo basin's surface routing, which takes the soil model's direct
// runoff over the grid to its rivers: without river cells none arrives; and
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

}  // namespace
