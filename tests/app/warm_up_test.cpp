// The README's warm-up recipe, as printed there, on the demo cut to two
// days: each pass after the first starts from the end state of the pass
// before, and the script stops once the soil water settles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_copy.h"

namespace {

std::string WarmUpLine() {
    std::ifstream f(std::filesystem::path(FQ_SOURCE_DIR) / "README.md");
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string readme = ss.str();
    const auto at = readme.find("\n    sh path/to/examples/tools/warm_up.sh ");
    if (at == std::string::npos) return {};
    return readme.substr(at + 5, readme.find('\n', at + 1) - at - 5);
}

// The soil water lines of modell.log, in m, in the order written.
std::vector<double> SoilWater(const std::string& log, const std::string& when) {
    std::vector<double> v;
    const std::regex line("mean soil water content for all cells at model-" + when + ": ([0-9.]+)");
    for (std::sregex_iterator m(log.begin(), log.end(), line), e; m != e; ++m) v.push_back(std::stod((*m)[1]));
    return v;
}

fqtest::ProgramResult RunWarmUp(const fqtest::ExampleCopy& demo, std::string line) {
    line.replace(line.find("path/to"), 7, FQ_SOURCE_DIR);
    line.replace(line.find("run.cntrl"), 9, "demo.cntrl");
    return fqtest::RunCommand("cd '" + demo.dir.path().string() + "' && FQ='" DARUDIZI_PATH "' " + line);
}

TEST(WarmUp, TheReadmeRecipeRepeatsFromItsOwnEndStateUntilTheSoilSettles) {
    std::string line = WarmUpLine();
    ASSERT_FALSE(line.empty()) << "README.md's Warm-up has no indented warm_up.sh line";
    const fqtest::ExampleCopy demo("demo", "demo.cntrl");
    ASSERT_TRUE(demo.Replace("demo.cntrl", "\n10 end day", "\n2 end day"));
    const fqtest::ProgramResult r = RunWarmUp(demo, line);
    ASSERT_EQ(r.status, 0) << line << "\n" << r.output;
    EXPECT_NE(r.output.find("settled after"), std::string::npos) << r.output;
    const std::string log = demo.dir.Read("modell.log");
    const std::vector<double> start = SoilWater(log, "start"), end = SoilWater(log, "end");
    ASSERT_GE(start.size(), 2u) << log;
    ASSERT_EQ(start.size(), end.size());
    // Every pass after the first took the end state of the one before.
    for (std::size_t k = 1; k < start.size(); ++k) EXPECT_EQ(start[k], end[k - 1]) << "pass " << k + 1;
    // The last change is below the tolerance of 1 mm, the ones before not.
    EXPECT_LT(std::abs(end.back() - end[end.size() - 2]) * 1000.0, 1.0);
    for (std::size_t k = 1; k + 1 < end.size(); ++k) EXPECT_GE(std::abs(end[k] - end[k - 1]) * 1000.0, 1.0);
}

TEST(WarmUp, PassesThatRunOutOrARunThatFailsEndNonZero) {
    const fqtest::ExampleCopy demo("demo", "demo.cntrl");
    ASSERT_TRUE(demo.Replace("demo.cntrl", "\n10 end day", "\n1 end day"));
    // A tolerance of 0 never settles.
    fqtest::ProgramResult r = RunWarmUp(demo, "sh path/to/examples/tools/warm_up.sh run.cntrl 0 2");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("not settled after 2 passes"), std::string::npos) << r.output;
    std::filesystem::remove(demo.dir / "modell.log");
    ASSERT_TRUE(demo.Replace("demo.cntrl", "[model_time]", "[model_tim]"));
    r = RunWarmUp(demo, "sh path/to/examples/tools/warm_up.sh run.cntrl 1 2");
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("ended with"), std::string::npos) << r.output;
}

}  // namespace
