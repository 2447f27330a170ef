// Monthly scenario grids in a run of the example basin: the precipitation
// correction takes the temperature at every precipitation station, also at
// one beside the basin, where the scenario grid holds nodata.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/example_copy.h"

namespace {

// The ridge station moved to the grid's first column, outside the basin.
void MoveRidgeStationOutside(const fqtest::ExampleCopy& e) {
    EXPECT_TRUE(e.Replace("precipitation.txt", "3501150", "3500050"));
}

// The zone grid with every basin cell 1: a scenario that multiplies by 1.
std::string FactorOneGrid(const fqtest::ExampleCopy& e) {
    std::istringstream in(e.dir.Read("zones.asc"));
    std::ostringstream out;
    std::string line;
    for (int k = 0; k < 6 && std::getline(in, line); ++k) out << line << "\n";
    while (std::getline(in, line)) {
        std::istringstream values(line);
        std::string v;
        while (values >> v) out << (v == "-9999" ? v : "1") << " ";
        out << "\n";
    }
    return out.str();
}

TEST(ScenarioRun, AFactorOfOneChangesNothingAlsoAtAStationBesideTheBasin) {
    const fqtest::ExampleCopy plain("demo", "demo.cntrl");
    MoveRidgeStationOutside(plain);
    const fqtest::ProgramResult without = plain.Run();
    ASSERT_EQ(without.status, 0) << without.output;

    const fqtest::ExampleCopy scenario("demo", "demo.cntrl");
    MoveRidgeStationOutside(scenario);
    scenario.dir.Write("ones.asc", FactorOneGrid(scenario));
    std::string months = "1 SzenUse\n5 SzenMeth: monthly grids that multiply\n";
    for (int m = 1; m <= 12; ++m) months += "ones.asc\n";
    // The first "0 SzenUse" is the temperature's.
    ASSERT_TRUE(scenario.Replace("demo.cntrl", "0 SzenUse\n", months));
    const fqtest::ProgramResult with = scenario.Run();
    ASSERT_EQ(with.status, 0) << with.output;

    EXPECT_EQ(scenario.dir.Read("temperature.stat"), plain.dir.Read("temperature.stat"));
    EXPECT_EQ(scenario.dir.Read("precipitation.stat"), plain.dir.Read("precipitation.stat"));
}

}  // namespace
