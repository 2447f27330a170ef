// Monthly scenario grids in a run of the example basin: the precipitation
// correction takes the temperature at every precipitation station, also at
// one beside the basin, where the scenario grid holds nodata.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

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

namespace {

// The values of every dated line of a statistics file, after its four
// date columns.
std::vector<double> StatValues(const std::string& text) {
    std::vector<double> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 5 || line.compare(0, 2, "20") != 0) continue;
        std::istringstream in(line);
        double x;
        for (int k = 0; k < 4 && in >> x; ++k) {
        }
        while (in >> x) values.push_back(x);
    }
    return values;
}

// A scenario of one point whose twelve monthly values are all v, in place
// of the section's "0 SzenUse".
std::string PointScenario(int method, const std::string& v) {
    std::string s = "1 SzenUse\n" + std::to_string(method) + " SzenMeth\n1 SzenNum\n3500000 5500000";
    for (int m = 1; m <= 12; ++m) s += " " + v;
    return s + "\n";
}

// A scenario cannot take a variable where its limits never let it: no
// negative rain from a factor of -1, no temperature of 1000 degrees.
TEST(ScenarioRun, ResultsStayWithinTheVariablesLimits) {
    const struct {
        const char* section;
        int method;
        const char* value;
        const char* stat;
        double lower, upper;
    } cases[] = {{"[precipitation]", 2, "-1", "precipitation.stat", 0.0, 200.0},
                 {"[temperature]", 1, "1000", "temperature.stat", -60.0, 60.0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.section);
        const fqtest::ExampleCopy e("demo", "demo.cntrl");
        // It rains on the third and fourth day.
        ASSERT_TRUE(e.Replace("demo.cntrl", "10 end day", "4 end day"));
        std::string control = e.dir.Read("demo.cntrl");
        const std::size_t at = control.find("0 SzenUse\n", control.find(k.section));
        ASSERT_NE(at, std::string::npos);
        control.replace(at, 10, PointScenario(k.method, k.value));
        e.dir.Write("demo.cntrl", control);
        const fqtest::ProgramResult r = e.Run();
        ASSERT_EQ(r.status, 0) << r.output;
        const std::vector<double> v = StatValues(e.dir.Read(k.stat));
        ASSERT_FALSE(v.empty());
        EXPECT_GE(*std::min_element(v.begin(), v.end()), k.lower);
        EXPECT_LE(*std::max_element(v.begin(), v.end()), k.upper);
    }
}

}  // namespace
