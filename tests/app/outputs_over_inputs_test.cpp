// Every file a run writes, at any time (grids and stacks by their write
// codes, the restart file, the coupling's grids, statistics and semaphore
// file), is compared with every file it reads, however either is spelt:
// a match is refused at the set-up with both names, and no input changes.
// A restart may still rewrite the start state it read.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/example_copy.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Contents(const fqtest::ScratchDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        files[name] = dir.Read(name);
    }
    return files;
}

struct over_input_case {
    const char* what;
    bool coupled;        // the coupling exchanges (mode 1) instead of only checking its section
    const char* from;    // the one change to demo.cntrl
    const char* to;      // "@" stands for the folder's absolute path, "#" for "../<folder>"
    const char* output;  // the words naming the output, then those naming the input
    const char* input;
};

// Months of a temperature scenario: April (the run's) read at the set-up,
// May only when the run would come to it.
std::string ScenarioMonths(const char* may) {
    std::string text = "1 SzenUse\n5 SzenMeth: monthly grids that multiply\n";
    for (int m = 1; m <= 12; ++m) text += (m == 5 ? std::string(may) : std::string("zones.asc")) + "\n";
    return text;
}

std::string Spelt(std::string text, const fs::path& dir) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir.string());
    for (std::size_t at; (at = text.find('#')) != std::string::npos;)
        text.replace(at, 1, "../" + dir.filename().string());
    return text;
}

class OutputOverInput : public testing::TestWithParam<over_input_case> {};

TEST_P(OutputOverInput, IsRefusedBeforeAnyFileIsWritten) {
    const over_input_case& c = GetParam();
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    if (c.coupled) {
        ASSERT_TRUE(example.Replace("demo.cntrl", "2 Coupling mode", "1 Coupling mode"));
    }
    const std::string to = std::string(c.to) == "scenario" ? ScenarioMonths("ssto.grd") : c.to;
    // The set-up looks for every month's grid: May's is there, from an
    // earlier run.
    if (std::string(c.to) == "scenario") fs::copy_file(example.dir / "zones.asc", example.dir / "ssto.grd");
    ASSERT_TRUE(example.Replace("demo.cntrl", c.from, Spelt(to, example.dir.path())));
    const std::map<std::string, std::string> before = Contents(example.dir);

    const fqtest::ProgramResult r = example.Run();
    EXPECT_EQ(r.status, 17) << r.output;
    EXPECT_NE(r.output.find("the output file " + Spelt(c.output, example.dir.path())), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("is the input file " + Spelt(c.input, example.dir.path())), std::string::npos)
        << r.output;
    const std::map<std::string, std::string> after = Contents(example.dir);
    for (const auto& [name, text] : before) {
        SCOPED_TRACE(name);
        ASSERT_EQ(after.count(name), 1u) << "removed";
        EXPECT_TRUE(after.at(name) == text) << "changed";
    }
    std::set<std::string> created;
    for (const auto& [name, text] : after)
        if (before.count(name) == 0) created.insert(name);
    EXPECT_EQ(created, (std::set<std::string>{"demo.$$$"}));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputOverInput,
    testing::Values(
        over_input_case{"EndGridOverTheElevation", false, "ssto.grd total snow storage", "dem.asc total snow storage",
                        "\"dem.asc\" (the grid \"", "\"dem.asc\" (a grid)"},
        over_input_case{"EndGridOverTheElevationWithDotSlash", false, "ssto.grd total snow storage",
                        "./dem.asc total snow storage", "\"./dem.asc\" (the grid", "\"dem.asc\" (a grid)"},
        over_input_case{"EndGridOverTheElevationByAbsolutePath", false, "ssto.grd total snow storage",
                        "@/dem.asc total snow storage", "\"@/dem.asc\" (the grid", "\"dem.asc\" (a grid)"},
        over_input_case{"EndGridOverTheElevationThroughTheParent", false, "ssto.grd total snow storage",
                        "#/dem.asc total snow storage", "\"#/dem.asc\" (the grid", "\"dem.asc\" (a grid)"},
        over_input_case{"EndGridNotReadByItsModelOverTheLandUseAlbedo", false, "snowage.grd snow age grid",
                        "albedo.asc snow age grid", "\"albedo.asc\" (the grid", "\"albedo.asc\" (a grid)"},
        over_input_case{"EndGridOverTheControlFile", false, "gwdist.grd groundwater distance",
                        "demo.cntrl groundwater distance", "\"demo.cntrl\" (the grid",
                        "\"demo.cntrl\" (the control file)"},
        over_input_case{"StackOverTheSoilTypes", false, "theta.stack water content", "soil_types.asc water content",
                        "\"soil_types.asc\" (the stack \"", "\"soil_types.asc\" (a grid)"},
        over_input_case{"HeadsOverTheConductivity", false, "gwhead.grd heads of layer 1",
                        "aquifer_k.asc heads of layer 1", "\"aquifer_k.asc\" (the grid", "\"aquifer_k.asc\" (a grid)"},
        over_input_case{"ScenarioGridOfALaterMonthNamedLikeAnEndGrid", false, "0 SzenUse\n", "scenario",
                        "\"ssto.grd\" (the grid", "\"ssto.grd\" (a scenario grid)"},
        over_input_case{"RestartFileOverTheControlFile", false, "storage.ftz restart file",
                        "demo.cntrl restart file", "\"demo.cntrl\" (the restart file)",
                        "\"demo.cntrl\" (the control file)"},
        over_input_case{"RestartFileOverTheControlFileByAbsolutePath", false, "storage.ftz restart file",
                        "@/demo.cntrl restart file", "\"@/demo.cntrl\" (the restart file)",
                        "\"demo.cntrl\" (the control file)"},
        over_input_case{"RestartFileOverTheInflowSeries", false, "storage.ftz restart file",
                        "./neighbour_inflow.txt restart file", "\"./neighbour_inflow.txt\" (the restart file)",
                        "\"neighbour_inflow.txt\" (a table file)"},
        over_input_case{"CouplingGridOverTheElevation", true, "temperature_mean_out.grd temperature Mean",
                        "dem.asc temperature Mean", "\"dem.asc\" (the coupling's grid \"temperature\"",
                        "\"dem.asc\" (a grid)"},
        over_input_case{"CouplingGridOverTheControlFile", true, "precipitation_sum_out.grd precipitation Sum",
                        "#/demo.cntrl precipitation Sum", "\"#/demo.cntrl\" (the coupling's grid",
                        "\"demo.cntrl\" (the control file)"},
        over_input_case{"CouplingStatisticsOverAStationFile", true, "0 number external Stats (to write)",
                        "1 number external Stats (to write)\nprecipitation.txt precipitation Sum",
                        "\"precipitation.txt\" (the coupling's statistics", "\"precipitation.txt\" (a station file)"},
        over_input_case{"CouplingInformFileIsTheExternalModelsSemaphoreByAbsolutePath", true,
                        "model.ready semaphore file name", "@/external.ready semaphore file name",
                        "\"@/external.ready\" (the coupling's semaphore file for the external model)",
                        "\"external.ready\" (the external model's semaphore file)"}),
    [](const testing::TestParamInfo<over_input_case>& i) { return std::string(i.param.what); });

// The compiled control file is read by every submodel: an output that is
// it under another name (a link made before the run) is refused.
TEST(OutputOverInputLink, AnEndGridThatIsTheCompiledControlFileThroughALinkIsRefused) {
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    fs::create_symlink("demo.$$$", example.dir / "total_snow.grd");
    ASSERT_TRUE(example.Replace("demo.cntrl", "ssto.grd total snow storage", "total_snow.grd total snow storage"));
    const fqtest::ProgramResult r = example.Run();
    EXPECT_EQ(r.status, 17) << r.output;
    EXPECT_NE(r.output.find("the output file \"total_snow.grd\" (the grid"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("(the compiled control file) of this run"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_symlink(example.dir / "total_snow.grd"));
    EXPECT_NE(example.dir.Read("total_snow.grd").find("[snow_model]"), std::string::npos);
}

// The soil water of the profile is written at the end of every day under
// the day's name ("sb2_20000403.023"): an input of that name is refused
// when the run comes to that day, and only then.
TEST(OutputOverInputDated, AnInputNamedLikeADatedGridOfTheRunIsRefused) {
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    example.dir.Write("sb2_20000403.023", example.dir.Read("dem.asc"));
    ASSERT_TRUE(example.Replace("demo.cntrl", "dem.asc the elevation", "sb2_20000403.023 the elevation"));
    const std::map<std::string, std::string> before = Contents(example.dir);
    const fqtest::ProgramResult r = example.Run();
    EXPECT_EQ(r.status, 17) << r.output;
    EXPECT_NE(r.output.find("the output file \"sb2_20000403.023\" (the dated grid"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("is the input file \"sb2_20000403.023\" (a grid)"), std::string::npos) << r.output;
    const std::map<std::string, std::string> after = Contents(example.dir);
    for (const auto& [name, text] : before) EXPECT_TRUE(after.count(name) == 1 && after.at(name) == text) << name;
}

TEST(OutputOverInputDated, AnInputNamedLikeADayTheRunDoesNotReachIsRead) {
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    ASSERT_TRUE(example.Replace("demo.cntrl", "10 end day", "1 end day"));
    example.dir.Write("sb2_20000403.023", example.dir.Read("dem.asc"));
    ASSERT_TRUE(example.Replace("demo.cntrl", "dem.asc the elevation", "sb2_20000403.023 the elevation"));
    const fqtest::ProgramResult r = example.Run();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(example.dir.Read("sb2_20000403.023"), example.dir.Read("dem.asc"));
    EXPECT_TRUE(fs::exists(example.dir / "sb2_20000401.023"));
}

// The run before leaves the end grids, stacks and restart file; the restart
// reads each of them as its start state and rewrites it under its name.
TEST(OutputOverInputRestart, ARestartRewritesTheStartStateItRead) {
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    ASSERT_TRUE(example.Replace("demo.cntrl", "10 end day", "1 end day"));
    const fqtest::ProgramResult first = example.Run();
    ASSERT_EQ(first.status, 0) << first.output;
    const std::string state = example.dir.Read("theta.stack");

    std::string control = example.dir.Read("demo.cntrl");
    control.replace(control.find("0 start hour\n1 start day"), 23, "0 start hour\n2 start day");
    control.replace(control.find("1 end day"), 9, "2 end day");
    int switched = 0;
    for (std::size_t at = control.find("\n0 readgrid"); at != std::string::npos;
         at = control.find("\n0 readgrid", at)) {
        control[at + 1] = '1';
        ++switched;
    }
    ASSERT_EQ(switched, 6);
    example.dir.Write("demo.cntrl", control);
    const fqtest::ProgramResult restart = example.Run();
    EXPECT_EQ(restart.status, 0) << restart.output;
    EXPECT_EQ(restart.output.find("the output file \""), std::string::npos) << restart.output;
    EXPECT_NE(restart.output.find("reading theta.stack"), std::string::npos) << restart.output;
    EXPECT_FALSE(example.dir.Read("theta.stack") == state) << "the end state was not written";
}

}  // namespace
