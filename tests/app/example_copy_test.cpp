// The copy of an example takes its inputs only, also when the README's run
// command has left the run's outputs in the example's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/example_copy.h"

namespace {

TEST(ExampleCopy, TakesWhatTheExamplesGitignoreKeepsAndLeavesItsOutputs) {
    const std::vector<std::string> rules = {"*", "!.gitignore", "!*.cntrl", "!*.asc", "!*.txt", "water_supply.txt"};
    const struct {
        const char* name;
        bool output;
    } cases[] = {
        {"demo.cntrl", false},   {"dem.asc", false},       {"stations.txt", false}, {"water_supply.txt", true},
        {"discharge.stat", true}, {"precipitation.sum", true}, {"asc", true},        {"x.txt.bak", true},
    };
    for (const auto& c : cases) EXPECT_EQ(fqtest::ExampleCopy::IsOutput(rules, c.name), c.output) << c.name;
    // Without rules every file is an input, as before.
    EXPECT_FALSE(fqtest::ExampleCopy::IsOutput({}, "water_supply.txt"));
    // A later rule wins.
    EXPECT_FALSE(fqtest::ExampleCopy::IsOutput({"*.txt", "!water_supply.txt"}, "water_supply.txt"));
}

TEST(ExampleCopy, TheDemosCopyHoldsNoOutputOfARunInItsFolder) {
    const fqtest::ExampleCopy demo("demo", "demo.cntrl");
    EXPECT_TRUE(std::filesystem::exists(demo.dir / "demo.cntrl"));
    for (const char* output : {"reservoir_outlet.txt", "water_supply.txt", "routing_water.txt"})
        EXPECT_FALSE(std::filesystem::exists(demo.dir / output)) << output;
}

}  // namespace
