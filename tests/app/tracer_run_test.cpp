// The demo basin without its snow model: its conservative substance at
// 2 mg/l in the precipitation, the soil and the groundwater passes
// interception, soil and surface routing to the channels of the upper
// valley at no less than 2 mg/l; only evapotranspiration, which leaves it
// behind, raises it a little.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/example_copy.h"

namespace {

// Column back from the last (0: the last, the total) of every line of a
// statistics file below its header.
std::vector<double> Column(const std::string& text, int back) {
    std::vector<double> values;
    std::istringstream lines(text);
    std::string line;
    for (int k = 0; k < 3 && std::getline(lines, line); ++k) {
    }
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
        if (fields.size() > static_cast<std::size_t>(back))
            values.push_back(std::stod(fields[fields.size() - 1 - static_cast<std::size_t>(back)]));
    }
    return values;
}

TEST(TracerRun, AConservativeTracerReachesTheRoutingAtItsConcentration) {
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    ASSERT_TRUE(example.Replace("demo.cntrl", "[snow_model]\n1 flow control parameter: on",
                                "[snow_model]\n0 flow control parameter: off"));

    const fqtest::ProgramResult r = example.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("not supported yet"), std::string::npos);
    // The routing's outlet zone starts from a reservoir without chloride:
    // its upper valley (the column before the total) shows the arrival.
    const std::pair<const char*, int> columns[] = {{"chlunsat.sta", 0}, {"chlSurfa.sta", 0}, {"chlrouti.sta", 1}};
    for (const auto& [file, back] : columns) {
        const std::vector<double> c = Column(example.dir.Read(file), back);
        ASSERT_EQ(c.size(), 10u) << file;  // daily means of ten days
        for (const double v : c) {
            EXPECT_GE(v, 2.0 - 1e-4) << file;
            EXPECT_LT(v, 2.2) << file;
        }
    }
}

}  // namespace
