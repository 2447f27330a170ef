// Broken variants of the example basins: each is refused with its code and
// a message that names the entry, the file or the cell, instead of a crash,
// an endless allocation or a run that reports success.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/example_copy.h"

namespace {

struct Edit {
    const char* file;
    const char* from;
    const char* to;
};

struct RefusedCase {
    const char* name;
    const char* example;  // "minimal" or "demo"
    std::vector<Edit> edits;
    int code;
    std::vector<std::string> messages;
};

TEST(BadInput, IsRefusedWithItsCodeAndAMessageNamingIt) {
    const RefusedCase cases[] = {
        {"negative meteo count", "minimal",
         {{"minimal.cntrl", "0 meteorological variables", "-1 meteorological variables"}}, 17,
         {"number of meteorological variables in [meteo_data_count] must not be negative, not -1"}},
        {"variable listed twice", "minimal",
         {{"minimal.cntrl", "0 meteorological variables\n[meteo_names]\n",
           "2 meteorological variables\n[meteo_names]\ntemperature first\ntemperature second\n"}},
         17, {"meteorological variable temperature is listed twice in [meteo_names]"}},
        {"end before start", "minimal", {{"minimal.cntrl", "2000 end year", "1998 end year"}}, 17,
         {"the end 24 31.12.1998 lies before the start 0 1.1.2000 in [model_time]"}},
        {"nan latitude", "minimal", {{"minimal.cntrl", "47.5 latitude", "nan latitude"}}, 17,
         {"value refused in minimal.$$$, line 11, [coordinates], geographic latitude: nan; expected a finite number"}},
        {"latitude beyond the pole", "minimal", {{"minimal.cntrl", "47.5 latitude", "95 latitude"}}, 17,
         {"geographic latitude must lie between -90 and 90 in [coordinates], not 95"}},
        {"inf longitude", "minimal", {{"minimal.cntrl", "8.25 longitude", "-inf longitude"}}, 17,
         {"value refused in minimal.$$$, line 12, [coordinates], geographic longitude: -inf; expected a finite "
          "number"}},
        {"reference meridian beyond a turn", "demo", {{"demo.cntrl", "15 reference meridian", "1000 reference meridian"}},
         17, {"value refused in demo.$$$, line 13, [coordinates], reference meridian: 1000; expected a number in "
              "[-360, 360]"}},
        {"time shift of more than a day", "demo", {{"demo.cntrl", "1 time shift", "25 time shift"}}, 17,
         {"[coordinates], time shift of data time to lokal time: 25; expected a number in [-24, 24]"}},
        {"inf min_to_int_end", "minimal", {{"minimal.cntrl", "60 min_to_int_end", "inf min_to_int_end"}}, 17,
         {"min_to_int_end in [output_interval] must be a finite number, not inf"}},
        {"nan scaling factor", "demo", {{"demo.cntrl", "1 scaling factor", "nan scaling factor"}}, 17,
         {"value refused in demo.$$$, line 377, [temperature], scaling factor: nan; expected a finite number"}},
        // Text zone grids whose header cannot fit the file: refused before the
        // grid is allocated.
        {"zone grid of 10^16 cells", "minimal", {{"zones.asc", "ncols 3\nnrows 3", "ncols 1e8\nnrows 1e8"}}, 22,
         {"error reading zones.asc\nzones.asc: the header asks for more cells than the file holds"}},
        {"zone grid ncols 1e10", "minimal", {{"zones.asc", "ncols 3", "ncols 1e10"}}, 22,
         {"zones.asc: ncols is 1e+10, more than 1073741824 cells"}},
        {"zone grid nrows nan", "minimal", {{"zones.asc", "nrows 3", "nrows nan"}}, 22,
         {"zones.asc: nrows is nan, not a number of cells"}},
        {"zone grid nrows inf", "minimal", {{"zones.asc", "nrows 3", "nrows inf"}}, 22,
         {"zones.asc: nrows is inf, not a number of cells"}},
        // Elevations that cannot shift the land use's fix points by altitude.
        {"nan elevation", "minimal", {{"dem.asc", "410 415 425", "nan 415 425"}}, 152,
         {"elevation nan in row 2, column 1 of dem.asc lies inside the basin"}},
        {"nodata elevation in the basin", "minimal", {{"dem.asc", "410 415 425", "-9999 415 425"}}, 152,
         {"elevation -9999 in row 2, column 1 of dem.asc lies inside the basin"}},
        {"elevation far out of range", "minimal", {{"dem.asc", "410 415 425", "4e9 415 425"}}, 152,
         {"altitude correction resulted in a Julian day of 1e+08 for fix point 1",
          "(elevation 4e+09 in row 2, column 1 of dem.asc)"}},
        // A decimal comma was read as its integer part.
        {"station value with a decimal comma", "demo",
         {{"temperature.txt", "2000 4 1 1 1.44 0.21", "2000 4 1 1 1,44 0.21"}}, 73,
         {"value refused in temperature.txt, line 7, value of station 1: 1,44; expected a number"}},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fqtest::ExampleCopy example(c.example, std::string(c.example) + ".cntrl");
        for (const Edit& e : c.edits) ASSERT_TRUE(example.Replace(e.file, e.from, e.to)) << e.from;
        const fqtest::ProgramResult r = example.Run();
        EXPECT_EQ(r.status, c.code) << r.output;
        for (const std::string& m : c.messages) EXPECT_NE(r.output.find(m), std::string::npos) << m << "\n" << r.output;
    }
}

// A variable interpolated by regression alone ends its data at the end date
// like one of stations, though its file goes on; it ran on one step beyond
// and stopped the run with 52.
TEST(BadInput, ARegressionFileLongerThanTheRunEndsAtTheEndDate) {
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    ASSERT_TRUE(example.Replace("demo.cntrl", "3 method: idw and lapse-rate regression", "2 method: regression"));
    ASSERT_TRUE(example.Replace("demo.cntrl", "23 end hour", "22 end hour"));
    const fqtest::ProgramResult r = example.Run();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("error in date columns"), std::string::npos) << r.output;
}

TEST(BadInput, GridsWhoseLastLineHasNoLineBreakAreRead) {
    const fqtest::ExampleCopy example("minimal", "minimal.cntrl");
    for (const char* grid : {"zones.asc", "dem.asc", "landuse.asc", "albedo.asc"}) {
        std::string text = example.dir.Read(grid);
        ASSERT_EQ(text.back(), '\n');
        text.pop_back();
        example.dir.Write(grid, text);
    }
    const fqtest::ProgramResult r = example.Run();
    EXPECT_EQ(r.status, 0) << r.output;
}

// The zone grid is a named pipe that nobody writes to, so the run blocks on
// opening it: what it printed before must already be in its log.
TEST(BadInput, OutputReachesARedirectedLogWhileTheRunHangs) {
    const fqtest::ExampleCopy example("minimal", "minimal.cntrl");
    const std::filesystem::path fifo = example.dir / "zones.asc";
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string log = (example.dir / "run.log").string();
    fqtest::RunCommand("cd '" + example.dir.path().string() + "' && ('" DARUDIZI_PATH "' minimal.cntrl > '" + log +
                       "' 2>&1 &)");
    std::string text;
    for (int i = 0; i < 200 && text.find("minimal.cntrl") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = example.dir.Read("run.log");
    }
    EXPECT_NE(text.find("compiling symbols in control file minimal.cntrl"), std::string::npos) << text;
    // A writer that closes at once ends the blocked run.
    std::ofstream(fifo).close();
    for (int i = 0; i < 200 && text.find("exit code") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = example.dir.Read("run.log");
    }
    EXPECT_NE(text.find("Program aborted with exit code 22"), std::string::npos) << text;
}

}  // namespace
