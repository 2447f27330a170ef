// Parameter tables and data files of the example basin with one value
// broken: each is refused with its reader's code and a message naming the
// table entry or the file and line, the value and what was expected. Values
// that have a meaning of their own outside the usual range keep it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/example_copy.h"

namespace {

// One textual change to a file of the example copy. It holds bare pointers to the string literals
// of the tables below and owns nothing, so text built at run time would have to outlive every use
// of the edit.
struct Edit {
    const char* file;
    // Text as it stands in the demo's file, spaces included. When the demo's numbers or layout
    // change, the edits that quote them have to change too.
    const char* from;
    const char* to;
};

// One row of a case table: the edits to make, then what the program must answer. The rows are
// filled by position, so a member added or moved here shifts the meaning of every row.
struct TableCase {
    const char* name;
    std::vector<Edit> edits;
    // The exit status expected of the program; 0 stands for a run that must go through in spite of
    // the edits.
    int code;
    // Pieces the output must contain, each looked for on its own, so their order is not checked. A
    // message with a varying middle can be given as two pieces, and an empty list leaves the exit
    // status as the only check.
    std::vector<std::string> messages;
};

// The demo's abstraction as a from_file abstraction of supply.txt.
const Edit kFromFile{"demo.cntrl", "AL 1 = extern water_supply.txt 0.05 0.5 0.15 m3/s",
                     "AL 1 = from_file input_file = supply.txt column = 0 output_file = taken.txt"};
const char* const kSupply = "taken from the river in m3/s\nYY MM DD HH Q\n2000 4 1 0 0.02\n2000 4 1 1 0.02\n";

// One day instead of ten, for the rows that must run through.
const Edit kOneDay{"demo.cntrl", "10 end day", "1 end day"};

// The caller owns the example copy, so files the run wrote can still be read after this returns;
// the channel default check at the end relies on that.
fqtest::ProgramResult RunEdited(const std::vector<Edit>& edits, const fqtest::ExampleCopy& example) {
    // Written before the edits, since some of them change supply.txt itself. Every case gets the
    // file, also those whose control file never names it.
    example.dir.Write("supply.txt", kSupply);
    for (const Edit& e : edits) {
        // An ASSERT cannot be used in a function that returns a value, so a failed replacement is
        // recorded as a test failure and the program still runs. The file and text named here then
        // explain the wrong status that may follow.
        EXPECT_TRUE(example.Replace(e.file, e.from, e.to)) << e.file << ": " << e.from;
    }
    return example.Run();
}

// Each case works on a fresh copy of the demo, so the edits of one row never reach the next. All
// checks are EXPECTs: a wrong status still has its messages checked, and the caller's loop goes on
// to the remaining rows.
void ExpectCase(const TableCase& c) {
    SCOPED_TRACE(c.name);
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    const fqtest::ProgramResult r = RunEdited(c.edits, example);
    EXPECT_EQ(r.status, c.code) << r.output;
    for (const std::string& m : c.messages) EXPECT_NE(r.output.find(m), std::string::npos) << m << "\n" << r.output;
}

TEST(TablesBadInput, IsRefusedWithItsCodeAndAMessageNamingIt) {
    const TableCase cases[] = {
        // Soil table.
        {"soil ksat nan", {{"demo.cntrl", "ksat = 2e-5 4e-6", "ksat = nan 4e-6"}}, 29,
         {"value refused in [soil_table], soil type 1, ksat, horizon 1: nan; expected a finite number >= 0",
          "Soil table code 1: some values couldn't be read"}},
        {"soil theta_sat above 1", {{"demo.cntrl", "theta_sat = 0.41 0.38", "theta_sat = 0.41 1.38"}}, 29,
         {"[soil_table], soil type 2, theta_sat, horizon 2: 1.38; expected a number in [0, 1]"}},
        {"soil maxratio below 1", {{"demo.cntrl", "Par_n = 1.89 1.60;", "Par_n = 1.89 1.60; maxratio = 0.5;"}}, 29,
         {"[soil_table], soil type 2, maxratio: 0.5; expected a finite number >= 1"}},
        {"soil k_recession negative", {{"demo.cntrl", "Par_n = 1.56 1.40;", "Par_n = 1.56 1.40; k_recession = 1 -0.5;"}},
         29, {"[soil_table], soil type 1, k_recession, horizon 2: -0.5; expected a finite number > 0"}},
        // Land-use table, block and old format.
        {"land use TReduWet nan", {{"demo.cntrl", "TReduWet = 0.9", "TReduWet = nan"}}, 29,
         {"value refused in [landuse_table], land use 5, TReduWet: nan; expected a number in [0, 1]",
          "landuse table code 5: some values couldn't be read"}},
        {"land use residue cover above 1", {{"demo.cntrl", "SR_ResidCovrg = 0 0 0 0", "SR_ResidCovrg = 0 1.5 0 0"}},
         29, {"[landuse_table], land use 5, SR_ResidCovrg, sample day 2: 1.5; expected a number in [0, 1]"}},
        {"old-format negative HReduDry", {{"demo.cntrl", "0.2 0.4 0.4 0.2 1.5 40", "0.2 0.4 0.4 0.2 1.5 -40"}}, 29,
         {"[landuse_table], land use 3, HReduDry: -40; expected a finite number >= 0"}},
        // Land-use and soil lists that do not read are refused, not taken as 0.
        {"land use albedo a word", {{"demo.cntrl", "Albedo = 0.2 0.2 0.2 0.2", "Albedo = 0.2 high 0.2 0.2"}}, 29,
         {"landuse table code 5: value 2 of 4 of \"Albedo\" cannot be read as a number: \"high\""}},
        {"land use decimal commas", {{"demo.cntrl", "LAI = 0.5 0.5 1 0.5", "LAI = 0,5 0,5 1 0,5"}}, 29,
         {"landuse table code 5: value 2 of 4 of \"LAI\" cannot be read as a number: \",5\""}},
        {"land use too few values", {{"demo.cntrl", "Z0 = 0.02 0.02 0.1 0.02", "Z0 = 0.02 0.02"}}, 29,
         {"landuse table code 5: value 3 of 4 of \"Z0\" is missing"}},
        {"old-format line too short", {{"demo.cntrl", "0.2 0.4 0.4 0.2 1.5 40", "0.2 0.4 0.4 0.2 1.5"}}, 29,
         {"landuse table code 3: some values couldn't be read"}},
        {"soil value a word", {{"demo.cntrl", "Par_n = 1.89 1.60;", "Par_n = 1.89 1.60; maxratio = abc;"}}, 29,
         {"Soil table code 2: value 1 of \"maxratio\" cannot be read as a number: \"abc\""}},
        // Irrigation table.
        {"irrigation amount negative", {{"demo.cntrl", "1 fields 1 2 0 0 2 4 2 2", "1 fields 1 2 0 0 2 4 2 -2"}}, 29,
         {"[irrigation_table], irrigation type 1, amount of date 1: -2; expected a number in [0, 1000]"}},
        {"irrigation amount beyond a float", {{"demo.cntrl", "1 fields 1 2 0 0 2 4 2 2", "1 fields 1 2 0 0 2 4 2 1e300"}},
         29, {"[irrigation_table], irrigation type 1, amount of date 1: 1e+300; expected a number in [0, 1000]"}},
        {"irrigation date that does not exist", {{"demo.cntrl", "1 fields 1 2 0 0 2 4 2 2", "1 fields 1 2 0 0 2 4 31 2"}},
         29, {"[irrigation_table], irrigation type 1, date 1: 31.4.2000; expected a date that exists"}},
        // Routing descriptions.
        {"AE2 = 0", {{"demo.cntrl", "AE = 40.02, AE2 = 1.0", "AE = 40.02, AE2 = 0"}}, 17,
         {"value refused in [routing_model], routing description 1, relative area factor of the TG (AE2): 0; "
          "expected a finite number > 0"}},
        {"channel roughness nan", {{"demo.cntrl", "Mm = 30, Mv = 15, I = 0.0035", "Mm = nan, Mv = 15, I = 0.0035"}}, 17,
         {"[routing_model], routing description 2, OL 2, roughness of the main channel: nan"}},
        {"negative constant inflow",
         {{"demo.cntrl", "mode = extern neighbour_inflow.txt 1 5", "mode = constant -0.4"}}, 17,
         {"[routing_model], routing description 2, ZL 1, constant inflow [m3/s]: -0.400000006"}},
        {"two descriptions for one subbasin", {{"demo.cntrl", "TG 1 (AE = 70.84", "TG 2 (AE = 70.84"}}, 41,
         {"routing descriptions 1 and 2 of [routing_model] in", "are both for subbasin 2"}},
        {"abstraction share above 1", {{"demo.cntrl", "water_supply.txt 0.05 0.5 0.15", "water_supply.txt 0.05 1.5 0.15"}},
         44, {"[routing_model], abstraction 1, abstraction fraction: 1.5; expected a number in [0, 1]"}},
        {"negative initial reservoir volume", {{"demo.cntrl", "V0 = 150000", "V0 = -150000"}}, 35,
         {"[routing_model], reservoir 1, V0: -150000"}},
        // Reservoir rule table.
        {"rule volumes descend", {{"demo.cntrl", "400000 4 3", "50000 4 3"}}, 34,
         {"[abstraction_rule_reservoir_1], line 4 after the section, volume [m3]: 50000; expected a value not "
          "below the row before (100000)"}},
        {"negative rule outflow", {{"demo.cntrl", "100000 0.5 0.3", "100000 -0.5 0.3"}}, 34,
         {"[abstraction_rule_reservoir_1], line 3 after the section, outflow of period 1 [m3/s]: -0.5"}},
        {"rule days descend", {{"demo.cntrl", "3 96 365", "3 365 96"}}, 34,
         {"line 1 after the section, last day of period 2: 96; expected a value not below the row before (365)"}},
        {"rule day beyond the year", {{"demo.cntrl", "3 96 365", "3 96 400"}}, 34,
         {"line 1 after the section, last day of period 2: 400; expected a whole number in [1, 366]"}},
        // Data files.
        {"nan discharge in the extern inflow", {{"neighbour_inflow.txt", "2000 4 1 0 0.1500", "2000 4 1 0 nan"}}, 201,
         {"error reading table file neighbour_inflow.txt: line 3 is not a row of year, month, day, hour and values "
          "(\"nan\")"}},
        {"inf in a later row of the extern inflow", {{"neighbour_inflow.txt", "2000 4 1 5 0.1500", "2000 4 1 5 inf"}},
         201, {"neighbour_inflow.txt: line 8 is not a row of year, month, day, hour and 2 values (\"inf\")"}},
        {"negative extern inflow", {{"neighbour_inflow.txt", "2000 4 1 2 0.1500", "2000 4 1 2 -0.15"}}, 201,
         {"value refused in neighbour_inflow.txt, line 5, discharge [m3/s]: -0.150000006; expected a finite "
          "number >= 0"}},
        {"negative tracer in the extern inflow", {{"neighbour_inflow.txt", "2000 4 1 0 0.1500 2.0", "2000 4 1 0 0.1500 -2"}},
         201, {"value refused in neighbour_inflow.txt, line 3, concentration of tracer 1: -2"}},
        {"nan in the from_file abstraction input", {kFromFile, {"supply.txt", "2000 4 1 1 0.02", "2000 4 1 1 nan"}}, 201,
         {"error reading table file supply.txt: line 4 is not a row of year, month, day, hour and 1 values (\"nan\")"}},
        {"nan observed discharge", {{"observed_discharge.txt", "2000 4 1 1 0.0040", "2000 4 1 1 -nan"}}, 201,
         {"observed_discharge.txt: line 4 is not a row of year, month, day, hour and 1 values (\"-nan\")"}},
    };
    for (const TableCase& c : cases) ExpectCase(c);
}

TEST(TablesBadInput, ADirectoryGivenAsTheExternInflowIsRefusedNamingIt) {
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    // The folder has to exist before the run starts, or this would only test a missing file. On
    // Linux a directory can be opened for reading and fails only when read, so a check of the open
    // alone would not notice it.
    std::filesystem::create_directory(example.dir / "inflow_folder");
    const fqtest::ProgramResult r =
        RunEdited({{"demo.cntrl", "extern neighbour_inflow.txt 1 5", "extern inflow_folder 1 5"}}, example);
    // The status and message are those of a file that cannot be opened, not the 201 that the table
    // above expects for a bad row.
    EXPECT_EQ(r.status, 37) << r.output;
    EXPECT_NE(r.output.find("error opening inflow_folder for inflow 1"), std::string::npos) << r.output;
}

// Values outside the usual range that have a meaning of their own: the run
// goes through with that meaning.
TEST(TablesBadInput, ValuesWithAMeaningOfTheirOwnKeepIt) {
    // These rows mark the limits of the refusals above. An AE of 0 is taken while an AE2 of 0 ends
    // with 17, so the first edit stops at the name AE2 and leaves its value alone. Likewise -0.02
    // passes as a from_file amount, though a negative extern inflow ends with 201.
    const TableCase cases[] = {
        {"TG area 0 is replaced by the zone grid's", {kOneDay, {"demo.cntrl", "AE = 40.02, AE2", "AE = 0, AE2"}}, 0,
         {"Basin 2: area in contr.file: 0 <-> zone-grid"}},
        {"the parameter grids limit roughness and cover",
         {kOneDay, {"demo.cntrl", "Z0 = 0.02 0.02 0.1 0.02; VCF = 0.1 0.1 0.6 0.1", "Z0 = 0.02 0 0.1 0.02; VCF = 0.1 0.1 1.6 0.1"}},
         0, {}},
        {"a negative interception capacity stands for none given",
         {kOneDay, {"demo.cntrl", "RootDist = 1;", "RootDist = 1; IntercepCap = -3;"}}, 0, {}},
        {"a negative from_file amount is taken as it stands",
         {kOneDay, kFromFile, {"supply.txt", "2000 4 1 1 0.02", "2000 4 1 1 -0.02"}}, 0, {}},
    };
    for (const TableCase& c : cases) ExpectCase(c);
    // A channel value not above 0 takes its default: kh -1 routes with 0.01 h.
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    // ExpectCase would not do here, because its copy of the demo is gone when it returns and the
    // files written by this run are read next. The ASSERT keeps the search from looking at what a
    // failed run left behind.
    ASSERT_EQ(RunEdited({kOneDay, {"demo.cntrl", "(kh = 2, kv = 10", "(kh = -1, kv = 10"}}, example).status, 0);
    // One matching table is enough, whichever file it is in; once found, the short-circuit keeps
    // further files from being read.
    bool found = false;
    for (const auto& e : std::filesystem::directory_iterator(example.dir.path()))
        if (e.path().filename().string().rfind("wq_table.", 0) == 0)
            found = found || example.dir.Read(e.path().filename().string()).find("storage constant mean channel [h] :    0.01") !=
                                 std::string::npos;
    // This also fails when the run wrote no file whose name begins with "wq_table.", as found then
    // stays false.
    EXPECT_TRUE(found);
}

}  // namespace
