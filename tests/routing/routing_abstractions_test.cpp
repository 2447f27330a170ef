// Abstractions in the routing step: what they take leaves the TG outflow,
// is written to their files, or reaches the internal inflow of another
// element in the same step or, routed before it, one step later.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/thrown_code.h"
#include "two_subbasins_fixture.h"

namespace {

using Abstractions = fqtest::two_subbasins;

// A ZL channel so short that it passes its input within the step.
const char* kShortChannel =
    "(kh = 0.01, kv = 0.01, Bm = 50, Bv = 50, Tm = 3, Mm = 35, Mv = 15, I = 0.0004, L = 10, AE = 40)";

TEST_F(Abstractions, ExternTakesItsShareOfTheOutletAndWritesIt) {
    // 1.1 mm per step over 100 km2 (30.556 m3/s): 0.5 of what lies above
    // 0.2 mm is 0.45 mm, cut to the maximum 0.3 mm = 8.333 m3/s.
    abflussmodellklasse& r =
        Ready(1, 0, nullptr, OneChannel() + " AL 1 = extern " + Path("al1.dat") + " 0.2 0.5 0.3 mm\n");
    Steps(r, 30);
    const std::vector<double> v = LastLine();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[1], 30.556 - 8.333, 1e-3);
    r.Release();
    routing.reset();
    std::ifstream f(dir / "al1.dat");
    std::string line, last;
    int lines = 0;
    while (std::getline(f, line)) ++lines, last = line;
    EXPECT_EQ(lines, 3 + 30);
    EXPECT_EQ(last.substr(0, 14), "2000\t 1\t 2\t 6\t");
    EXPECT_NEAR(std::stod(last.substr(14)), 8.333, 1e-3);
}

struct arrival_case {
    const char* name;
    bool abstraction_first;
    double first_step;  // outflow of TG 2 in the first step [m3/s]
};

TEST_F(Abstractions, InternalInflowArrivesInTheSameStepOrTheNext) {
    // TG 1 gives all of its water to inflow 1 of TG 2; both are outlets.
    const std::string tg1 = "TG 1 (AE = 40, AE2 = 1.0)\n AL 1 = intern 0 1 1000 mm\n";
    const std::string tg2 = std::string("TG 2 (AE = 60, AE2 = 1.0)\n ZL 1 = intern ") + kShortChannel + "\n";
    const double own = 60 * 0.5 / 3.6, taken = 40 * 2 / 3.6;
    for (const arrival_case c : {arrival_case{"same step", true, own + taken}, {"next step", false, own}}) {
        water = {0.0f, 0.0f, 0.5f};
        hour = 1;
        day = 1;
        abflussmodellklasse& r = Ready(1, 0, nullptr, c.abstraction_first ? tg1 + tg2 : tg2 + tg1);
        water[1] = 2.0f;
        Steps(r, 1);
        std::vector<double> v = LastLine();
        ASSERT_EQ(v.size(), 2u) << c.name;
        EXPECT_NEAR(v[0], 0.0, 1e-6) << c.name;
        EXPECT_NEAR(v[1], c.first_step, 0.01) << c.name;
        Steps(r, 1);
        v = LastLine();
        // Then all water of both subbasins leaves TG 2.
        EXPECT_NEAR(v[1], own + taken, 0.01) << c.name;
        r.Release();
        routing.reset();
    }
}

TEST_F(Abstractions, InternalInflowWithoutAbstractionStopsTheSetUp) {
    abflussmodellklasse& r = Build(Section(1, std::string("TG 2 (AE = 100, AE2 = 1.0)\n OL 1 ") + fqtest::kChannel +
                                                  "\n ZL 1 = intern " + kShortChannel + "\n"));
    ASSERT_EQ(status, 0) << os.str();
    r.SetInputDischarges(rows);
    EXPECT_THROWS_CODE(r.InitRouting(), 302);
}

}  // namespace
