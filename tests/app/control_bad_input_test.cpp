// Control sections of the example basin with one value broken: each is
// refused with its code and a message naming the file, the line or the
// section and key, the value and what was expected; values whose meaning
// the model defines keep it, and so does text after a section's lines.
#include <gtest/gtest.h>

#include "support/example_copy.h"

namespace {

struct Edit {
    const char* from;
    const char* to;
};

struct RefusedCase {
    const char* name;
    std::vector<Edit> edits;  // in demo.cntrl
    int code;
    std::vector<std::string> messages;
};

TEST(ControlBadInput, IsRefusedNamingWhereAndWhat) {
    const RefusedCase cases[] = {
        // Section time steps: all submodels step alike, within a month.
        {"soil step of 120 min in a run of 60",
         {{"1 method: on\n60 time step in minutes\n2 methode", "1 method: on\n120 time step in minutes\n2 methode"}},
         17,
         {"value refused in demo.$$$, [unsatzon_model], time interval: 120; expected the time step of "
          "[radiation_correction], 60 minutes"}},
        {"routing step of 1e30 min",
         {{"1 method: on\n60 time step in minutes\n10 5000", "1 method: on\n1e30 time step in minutes\n10 5000"}},
         17, {"demo.$$$, line 351, [routing_model], time interval: 1.00000002e+30; expected a number in [1, 44640]"}},
        // Groundwater iteration.
        {"over-relaxation factor 5", {{"0 sor-parameter", "5 sor-parameter"}}, 17,
         {"demo.$$$, line 336, [groundwater_flow], sor-parameter: 5; expected a finite number < 2"}},
        {"no sweep", {{"100 maxiter", "0 maxiter"}}, 17,
         {"line 333, [groundwater_flow], maxiter: 0; expected a whole number >= 1"}},
        {"time weight above 1", {{"1 alpha: fully implicit", "1.5 alpha"}}, 17,
         {"line 335, [groundwater_flow], alpha: 1.5; expected a number in [0, 1]"}},
        // Surface water balance.
        {"negative interception depth", {{"0.35 SIdicke", "-0.35 SIdicke"}}, 17,
         {"line 197, [interception_model], SIdicke: -0.349999994; expected a finite number >= 0"}},
        {"snow holding more water than its storage", {{"0.1 CWH", "1.5 CWH"}}, 17,
         {"line 147, [snow_model], CWH: 1.5; expected a number in [0, 1]"}},
        {"old snow brighter than fresh snow", {{"0.45 ALBsnow_min", "0.9 ALBsnow_min"}}, 17,
         {"[snow_model], ALBsnow_min and ALBsnow_max: minimum 0.899999976 above maximum 0.850000024"}},
        {"text after the twelve Hamon factors",
         {{"1 1 1 1 1 1 1 1 1 1 1 1\n", "1 1 1 1 1 1 1 1 1 1 1 1 PEC: Hamon factors\n"}}, 45,
         {"the line of the 12 (monthly) values for the PEC-parameter for \nHAMON-evaporation in demo.$$$, "
          "line 112, holds the twelve values only; after them stands: PEC: Hamon factors"}},
        {"nan Haude factor", {{"0.3 0.3 0.3 0.3 0.3 0.3 0.3", "0.3 0.3 nan 0.3 0.3 0.3 0.3"}}, 45,
         {"line 113, [evapotranspiration], fh of month 3: nan; expected a finite number >= 0"}},
        {"nan temperature amplitude", {{"4 4 5 6 7 7 7", "4 4 5 nan 7 7 7"}}, 10,
         {"line 138, [evapotranspiration], monthly temperature amplitude[3]: nan"}},
        {"negative rain slope of the gauge correction", {{"0.015 rain slope", "-0.015 rain slope"}}, 17,
         {"line 105, [precipitation_correction], Anstieg Regen: -0.015; expected a finite number >= 0"}},
        // Soil model and its subbasin block.
        {"initial groundwater below the profile", {{"1.2 initial groundwater level", "0.5 initial"}}, 17,
         {"line 226, [unsatzon_model], ini_gw_level: 0.5; expected a finite number >= 1"}},
        {"a short kelsqd row", {{"3 2 kelsqd: recession constant of the direct runoff in h", "3"}}, 10,
         {"the row kelsqd for unsatzon_model in demo.$$$, line 299, holds fewer values than the codes row "
          "lists"}},
        {"negative baseflow maximum", {{"0.02 0.02 Q0", "0.02 -0.02 Q0"}}, 10,
         {"line 303, [unsatzon_model], QB-Red.Faktor[2]: -0.0199999996; expected a finite number >= 0"}},
        {"snow runoff share above 1", {{"0.2 0.2 SnowRunoff", "1.2 0.2 SnowRunoff"}}, 10,
         {"[unsatzon_model], SnowRunoff_fraction[1]: 1.20000005; expected a number in [0, 1]"}},
        {"an unreadable value names its file and line", {{"1e-8 k_sat of clay", "abc k_sat of clay"}}, 17,
         {"--> In demo.$$$, line 225.", "error in control file,  k_sat. for clay  unsatzon_modelnot found!"}},
        // Routing.
        {"negative observed column", {{"1 1 subbasin 1 (the outlet)", "1 -1 subbasin 1 (the outlet)"}}, 17,
         {"line 356, [routing_model], observed column of subbasin 1: -1; expected a whole number >= 0"}},
        // The tracer line.
        {"nan initial soil concentration", {{"soilini = 2", "soilini = nan"}}, 56,
         {"line 100, [substance_transport], tracer 1, soilini: nan; expected a finite number >= 0"}},
        {"minimum concentration above the maximum", {{"min_conc = 0", "min_conc = 2000"}}, 56,
         {"[substance_transport], tracer 1, min_conc and max_conc: minimum 2000 above maximum 1000"}},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fqtest::ExampleCopy example("demo", "demo.cntrl");
        for (const Edit& e : c.edits) ASSERT_TRUE(example.Replace("demo.cntrl", e.from, e.to)) << e.from;
        const fqtest::ProgramResult r = example.Run();
        EXPECT_EQ(r.status, c.code) << r.output;
        for (const std::string& m : c.messages) EXPECT_NE(r.output.find(m), std::string::npos) << m << "\n" << r.output;
    }
}

// Values the model gives a meaning keep it: a recession constant below
// 0.001 h becomes 0.06 min, a negative kelsqlat means no recession with
// depth, a sor-parameter below 0 the adaptive factor, a tracer count
// below 1 no tracers. Text after a
// section's lines, and a description after every observed-column line,
// are left alone; the optional lines are taken by their keyword only.
TEST(ControlBadInput, DefinedMeaningsAndTrailingTextRun) {
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    const Edit edits[] = {
        {"3 2 kelsqd", "-1 2 kelsqd"},
        {"1.0 0.8 kelsqlat", "-1 0.8 kelsqlat"},
        {"0 sor-parameter", "-1 sor-parameter"},
        {"1 tracers: chloride", "-1 tracers: chloride"},
        {"1 observed columns:\n1 1 subbasin 1 (the outlet) is column 1\n",
         "2 observed columns:\n1 1 subbasin 1 (the outlet) is column 1\n2 0 subbasin 2 has no column\n"},
        {"storage_statistic surfstorage.stat", "surfstorage.stat"},
        {"boundary_outflow_statistic gwboundary.stat", "gwboundary.stat"},
        {"water_balance_file routing_water.txt", "end of the routing: routing_water.txt"},
        {"0 readgrid: start with empty storages\n", "0 readgrid: start with empty storages\nnotes 1 2 3\n"},
    };
    for (const Edit& e : edits) ASSERT_TRUE(example.Replace("demo.cntrl", e.from, e.to)) << e.from;
    // One day is enough.
    ASSERT_TRUE(example.Replace("demo.cntrl", "10 end day", "1 end day"));
    const fqtest::ProgramResult r = example.Run();
    EXPECT_EQ(r.status, 0) << r.output;
    // Without their keywords the optional outputs are off.
    for (const char* file : {"surfstorage.stat", "gwboundary.stat", "routing_water.txt"})
        EXPECT_FALSE(std::filesystem::exists(example.dir / file)) << file;
    EXPECT_TRUE(std::filesystem::exists(example.dir / "discharge.stat"));
}

}  // namespace
