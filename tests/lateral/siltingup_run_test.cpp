// The demo basin run by the built program, whose silting-up is on, with a
// tilled field everywhere and ten times the rain: the sealed surface then
// gives direct runoff.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/example_copy.h"

namespace {

TEST(SiltingUpRun, TheDemoBasinUnderHeavyRainGivesDirectRunoff) {
    fqtest::ExampleCopy demo("demo", "demo.cntrl");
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
    // Hourly direct runoff; the demo writes the kinetic energy at the end.
    ASSERT_TRUE(demo.Replace("demo.cntrl", "qdsu.stat 4024", "qdsu.stat 4001"));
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
