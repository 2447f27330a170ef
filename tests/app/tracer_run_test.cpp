// The demo basin without its snow model, with one conservative substance
// at 2 mg/l in the precipitation, the soil and the groundwater: it passes
// interception and soil to the routing, where it arrives at no less than
// 2 mg/l; only evapotranspiration, which leaves it behind, raises it a
// little.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/example_copy.h"

namespace {

// The last column of every line of a statistics file below its header.
std::vector<double> LastColumn(const std::string& text) {
    std::vector<double> values;
    std::istringstream lines(text);
    std::string line;
    for (int k = 0; k < 3 && std::getline(lines, line); ++k) {
    }
    while (std::getline(lines, line)) {
        const auto tab = line.find_last_of('\t');
        if (tab != std::string::npos) values.push_back(std::stod(line.substr(tab + 1)));
    }
    return values;
}

TEST(TracerRun, AConservativeTracerReachesTheRoutingAtItsConcentration) {
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    ASSERT_TRUE(example.Replace("demo.cntrl", "[substance_transport]\n0 tracers\n",
                                "[substance_transport]\n1 tracers\nchloride non_radioactive non_evaporating "
                                "min_conc = 0 max_conc = 1000 mg/l soilini = 2 gwini = 2 statcode = 1001 "
                                "gridcode = 0 path = ./ statext = txt gridext = asc\n"));
    ASSERT_TRUE(example.Replace("demo.cntrl", "[snow_model]\n1 flow control parameter: on",
                                "[snow_model]\n0 flow control parameter: off"));
    ASSERT_TRUE(example.Replace("demo.cntrl", "6 standard grids\n",
                                "7 standard grids\nchloride.asc concflux_tracer_1_input 0\n"));
    // The zone grid with 2 in every domain cell.
    std::istringstream zones(example.dir.Read("zones.asc"));
    std::ostringstream grid;
    std::string line, nodata;
    for (int k = 0; k < 6 && std::getline(zones, line); ++k) {
        grid << line << "\n";
        if (line.rfind("NODATA", 0) == 0 || line.rfind("nodata", 0) == 0) nodata = line.substr(line.find_last_of(' ') + 1);
    }
    while (std::getline(zones, line)) {
        std::istringstream v(line);
        std::string value;
        while (v >> value) grid << (value == nodata ? value : "2") << " ";
        grid << "\n";
    }
    example.dir.Write("chloride.asc", grid.str());

    const fqtest::ProgramResult r = example.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("not supported yet"), std::string::npos);
    for (const char* file : {"chlunsat.txt", "chlrouti.txt"}) {
        const std::vector<double> c = LastColumn(example.dir.Read(file));
        ASSERT_EQ(c.size(), 240u) << file;  // ten days of hours
        for (const double v : c) {
            EXPECT_GE(v, 2.0 - 1e-4) << file;
            EXPECT_LT(v, 2.2) << file;
        }
    }
}

}  // namespace
