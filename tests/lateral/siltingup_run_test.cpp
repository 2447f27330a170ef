// The demo basin run by the built program with silting-up switched on (the
// soil model still off): a tilled clay field everywhere, heavier rain, and
// the surface storage read as a standard grid of zeros.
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

const char* const kSection =
    "[SiltingUpModel]\n"
    "1 method (on)\n"
    "60 time step in minutes\n"
    "sdisp.stat 2001 statistics of the disposition\n"
    "qdsu.stat 4001 statistics of the direct runoff\n"
    "sdisp.grd disposition grid\n"
    "3 its write code: at the end\n"
    "rainpause.grd\n0\nekin.grd\n3\ntsbb.grd\n0\nqdsu.grd\n13\n"
    "1 2 zone codes\n"
    "30 30 minimum rain pause in days\n"
    "0 readgrid\n";

TEST(SiltingUpRun, TheDemoBasinRunsWithSiltingUpOnAndWritesItsOutput) {
    fqtest::ExampleCopy demo("demo", "demo.cntrl");
    const std::string zones = demo.dir.Read("zones.asc");
    demo.dir.Write("surfstor.asc", DomainGrid(zones, "0"));
    ASSERT_TRUE(demo.Replace("demo.cntrl", "5 standard grids\n",
                             "6 standard grids\nsurfstor.asc SurfStorSiltingUp 0\n"));
    // The meadow becomes a field tilled in spring and autumn.
    std::string control = demo.dir.Read("demo.cntrl");
    const auto meadow = control.find(" 3 meadow");
    ASSERT_NE(meadow, std::string::npos);
    control.replace(meadow, control.find('\n', meadow) - meadow,
                    " 3 field { method = VariableDayCount; RootDist = 1; TReduWet = 0.9; HReduDry = 45;"
                    " JulDays = 1 100 200 366; Albedo = 0.2 0.2 0.2 0.2; rsc = 60 60 60 60;"
                    " LAI = 0.5 0.5 1 0.5; Z0 = 0.02 0.02 0.1 0.02; VCF = 0.1 0.1 0.6 0.1;"
                    " RootDepth = 0.3 0.3 1 0.3; AltDep = 0 0 0 0; SR_ResidCovrg = 0 0 0 0;"
                    " SoilTillage = 91, 280; }");
    demo.dir.Write("demo.cntrl", control);
    // The demo's soil types get their grain-size fractions.
    std::string soils = demo.dir.Read("demo.cntrl");
    for (auto at = soils.find("method = MultipleHorizons;"); at != std::string::npos;
         at = soils.find("method = MultipleHorizons;", at + 1))
        soils.insert(at + 26, " GrainSizeDist = 0.4 0.4 0.2 0 0 0 0;");
    demo.dir.Write("demo.cntrl", soils);
    ASSERT_TRUE(demo.Replace("demo.cntrl", "[SiltingUpModel]\n0 method (off)\n60 time step in minutes\n", kSection));
    ASSERT_TRUE(demo.Replace("demo.cntrl", "precipitation.grd result grid\n13 write code\n1 scaling factor",
                             "precipitation.grd result grid\n13 write code\n10 scaling factor"));

    const fqtest::ProgramResult r = demo.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("file siltingup, compiled at "), std::string::npos);
    // Header lines and one line per step.
    std::istringstream lines(demo.dir.Read("qdsu.stat"));
    std::vector<std::string> data;
    for (std::string l; std::getline(lines, l);)
        if (l.rfind("2000", 0) == 0) data.push_back(l);
    EXPECT_EQ(data.size(), 10u * 24u);
    double total = 0.0;
    for (const std::string& l : data) total += std::stod(l.substr(l.rfind('\t') + 1));
    EXPECT_GT(total, 0.0) << "no direct runoff";
    EXPECT_FALSE(demo.dir.Read("sdisp.grd").empty());
    EXPECT_FALSE(demo.dir.Read("ekin.grd").empty());
    EXPECT_FALSE(demo.dir.Read("sdisp.stat").empty());
}

}  // namespace
