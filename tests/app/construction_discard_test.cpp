// A run that fails while the model is being built ends with the error's
// code and writes nothing beyond what the set-up had written by then: no
// restart file, no grid and no dated statistics line. Every failure point
// below is one the example basin reaches from its control file, from the
// control file reader to the wiring at the end; under the sanitizer build
// a leak of what was built fails the run's code.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_copy.h"

namespace {

struct Edit {
    const char* from;
    const char* to;
};

struct FailureCase {
    const char* name;
    std::vector<Edit> edits;  // in demo.cntrl
    int code;
};

std::set<std::string> Files(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A statistics line of a step starts with its year.
bool HasDatedLine(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("2000\t", 0) == 0) return true;
    return false;
}

// What the set-up writes before the first step: the log, the compiled
// control file, the derived grids (zones.$cx), the land-use parameter grids
// and start stacks (no extension), the channels' tables and the headers of
// the statistics series, of the reservoir's balance file and of the water
// supply's abstraction file, and the routing's water balance file. Not the
// restart file, grids with the control file's names (.grd, .stack) or their
// sums and means, the end stacks of the dynamic phenology or the control
// cell files.
bool WrittenBySetUp(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return name.size() < 4 || name.compare(name.size() - 4, 4, "_End") != 0;
    const std::string ext = name.substr(dot + 1);
    return name == "modell.log" || ext == "stat" || ext == "sta" || ext[0] == '$' || name.rfind("wq_tab", 0) == 0 ||
           name == "reservoir_outlet.txt" || name == "water_supply.txt" || name == "routing_water.txt";
}

TEST(ConstructionDiscard, AFailedSetUpWritesNoOutputAndFreesWhatItBuilt) {
    const char* const channel = "OL 2 (kh = 2,";
    const FailureCase cases[] = {
        {"standard grid missing", {{"flow_times.asc flow_times 0", "missing.asc flow_times 0"}}, 21},
        {"first variable's regression file missing",
         {{"temperature_regression.txt regression file", "missing.txt regression file"}}, 49},
        {"last variable's mesh missing", {{"sunshine.txt mesh points", "missing.txt mesh points"}}, 49},
        {"tracer count unreadable", {{"1 tracers:", "x tracers:"}}, 17},
        {"precipitation correction unreadable", {{"1.05 rain constant", "x rain constant"}}, 17},
        {"radiation correction unreadable", {{"2 spread factor", "x spread factor"}}, 17},
        {"evapotranspiration statistics unwritable", {{"etr.stat 2024", "nodir/etr.stat 2024"}}, 15},
        {"snow statistics unwritable", {{"snowmelt.stat 4024", "nodir/snowmelt.stat 4024"}}, 15},
        {"interception statistics unwritable", {{"si.stat 2024", "nodir/si.stat 2024"}}, 15},
        {"silting-up statistics unwritable", {{"qdsu.stat 4024", "nodir/qdsu.stat 4024"}}, 15},
        {"soil statistics unwritable", {{"Qg.stat 2024", "nodir/Qg.stat 2024"}}, 15},
        {"soil model starting from grids that are missing",
         {{"0 readgrid: start from ini_gw_level", "1 readgrid: start from ini_gw_level"}}, 26},
        // The tracers are set up in the submodels after all were built.
        {"tracer without an input of its own",
         {{"18 standard grids", "17 standard grids"}, {"chloride.asc concflux_tracer_1_input 0\n", ""}},
         33},
        {"surface routing method unreadable", {{"[SurfaceRoutingModel]\n", "[SurfaceRoutingModel]\nx method\n"}}, 17},
        {"irrigation method unreadable", {{"[irrigation]\n", "[irrigation]\nx method\n"}}, 17},
        {"groundwater method unreadable", {{"[groundwater_flow]\n", "[groundwater_flow]\nx method\n"}}, 17},
        {"routing statistics unwritable", {{"discharge.stat 2001", "nodir/discharge.stat 2001"}}, 15},
        {"routing description unreadable", {{channel, "OL 2 (kh = x,"}}, 17},
        // The last step of the wiring: routing and soil model are complete.
        {"coupling names an unknown grid", {{"temperature Mean", "nosuchgrid Mean"}}, 255},
        // The fix point stack of the dynamic phenology is written at the end
        // of a run, not of a failed set-up.
        {"dynamic phenology, then the routing fails",
         {{"method = VariableDayCount; RootDist = 1;",
           "method = DynamicPhenology_3; DP1_t1_dorm = 1; DP1_T_Bf = 5; JDReset_TStart = 1; "
           "maxStartJDforDP1 = 1; ForcingThreshold = 0 0 50 0; RootDist = 1;"},
          {channel, "OL 2 (kh = x,"}},
         17},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fqtest::ExampleCopy example("demo", "demo.cntrl");
        for (const Edit& e : c.edits) ASSERT_TRUE(example.Replace("demo.cntrl", e.from, e.to)) << e.from;
        const std::set<std::string> inputs = Files(example.dir.path());
        const fqtest::ProgramResult r = example.Run();
        EXPECT_EQ(r.status, c.code) << r.output;
        EXPECT_EQ(r.output.find("end of initialization reached"), std::string::npos);
        for (const std::string& f : Files(example.dir.path())) {
            if (inputs.count(f) != 0) continue;
            EXPECT_TRUE(WrittenBySetUp(f)) << f;
            EXPECT_FALSE(HasDatedLine(example.dir.Read(f))) << f;
        }
        EXPECT_EQ(example.dir.Read("modell.log").find("at model-end"), std::string::npos);
    }
}

}  // namespace
