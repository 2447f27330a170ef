// The demo basin with surface routing on behind its soil model: the soil's
// direct runoff and interflow move over the grid instead of through the
// soil model's own travel-time zones; and a soil zone grid whose codes are
// not the surface routing's zones is refused at wiring.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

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

const char* const kSection =
    "[SurfaceRoutingModel]\n1 flow control parameter\n60 time interval\n1 method for flowpath-calculation\n"
    "qdsr.stat 4024 statistics\nqisr.stat 4024 statistics\nqbsr.stat 0 statistics\nqgsr.stat 4024 statistics\n"
    "velocity.stk velocity stack\n0 write code\nfluxes.stk fluxes stack\n0 write code\n"
    "1e-4 anl error\n10 anl steps\n1e-7 velocity error\n100 velocity steps\n60 min substep\n3600 max substep\n"
    "0 min crop depth\n1 concentration factor\n0 readgrid\n";

// The demo with surface routing on; the river grids it needs are read as
// standard grids (no rivers); its surface storage is the demo's own.
void SwitchOn(const fqtest::ExampleCopy& demo) {
    const std::string zones = demo.dir.Read("zones.asc");
    for (const char* f : {"rdepth.asc", "rwidth.asc", "rlinks.asc"})
        demo.dir.Write(f, DomainGrid(zones, "0"));
    ASSERT_TRUE(demo.Replace("demo.cntrl", "6 standard grids\n",
                             "9 standard grids\nrdepth.asc river_depth 0\n"
                             "rwidth.asc river_width 0\nrlinks.asc river_links 0\n"));
    ASSERT_TRUE(demo.Replace("demo.cntrl", "[SurfaceRoutingModel]\n0 method (off)\n60 time step in minutes\n",
                             kSection));
}

TEST(SurfaceRoutingRun, TheDemoRoutesItsSoilRunoffOverTheGrid) {
    const fqtest::ExampleCopy demo("demo", "demo.cntrl");
    SwitchOn(demo);
    const fqtest::ProgramResult r = demo.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("initializing module SurfaceRoutingModel"), std::string::npos);
    for (const char* f : {"qdsr.stat", "qisr.stat", "qgsr.stat"}) {
        std::istringstream lines(demo.dir.Read(f));
        int days = 0;
        for (std::string l; std::getline(lines, l);) days += l.rfind("2000", 0) == 0 ? 1 : 0;
        EXPECT_EQ(days, 10) << f;
    }
}

TEST(SurfaceRoutingRun, SoilSubbasinsThatAreNotItsZonesAreRefused) {
    const fqtest::ExampleCopy demo("demo", "demo.cntrl");
    SwitchOn(demo);
    demo.dir.Write("subbasins.asc", DomainGrid(demo.dir.Read("zones.asc"), "1"));
    // The channels name subbasin 2, which no longer exists.
    ASSERT_TRUE(demo.Replace("demo.cntrl", "[routing_model]\n1 method: on\n", "[routing_model]\n0 method: off\n"));
    const fqtest::ProgramResult r = demo.Run();
    EXPECT_EQ(r.status, 17) << r.output;
    EXPECT_NE(r.output.find("both zone grids must hold the same codes"), std::string::npos) << r.output;
}

}  // namespace
