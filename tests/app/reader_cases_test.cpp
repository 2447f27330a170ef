// Each reader of the example basin with one fault of its input: refused with
// its code and a message naming the file and the line or cell, or, for the
// forms most tools read (a byte-order mark, CR-only line ends, header keys
// in another order, blanks before a flag), read as the plain file is.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/example_copy.h"

namespace {

// One text replacement in a file of the example copy. RunCase fails the case when the text to
// replace is not found, so a changed example cannot turn a fault case into a plain run.
struct Edit {
    const char* file;
    std::string from;
    std::string to;
};

// A whole-file change: a byte-order mark, line ends.
using Transform = std::function<std::string(const std::string&)>;

// One row of a test table. RunCase applies the edits first and then the transform, which needs the
// file name in transformed beside it. The code is the expected exit status and also steers the
// run: 52 keeps the example's own end date, which that fault needs.
struct ReaderCase {
    const char* name;
    std::vector<Edit> edits;
    int code;
    std::vector<std::string> messages;  // each in the output
    const char* transformed = nullptr;  // the file transform applies to
    Transform transform = nullptr;
};

std::string WithMark(const std::string& text) { return "\xEF\xBB\xBF" + text; }

// Afterwards the text holds no line feed at all, so a reader that splits at line feeds alone would
// see the whole file as one line.
std::string CrOnly(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (c == '\n') c = '\r';
    return s;
}

// The first 100 lines only: the records end on the fourth day of ten.
std::string FirstLines(const std::string& text) {
    // The text must hold at least 100 line ends, and the cut keeps the last of them. With 5 header
    // lines and hourly records from 0 h on 1 April, the 95 records kept end 94 hours later, at 22
    // h on 4 April, the time the expected message names.
    std::size_t at = 0;
    for (int n = 0; n < 100 && at != std::string::npos; ++n) at = text.find('\n', at + 1);
    return text.substr(0, at + 1);
}

// The grid's first value that is not nodata becomes value.
Transform FirstValueBecomes(std::string value) {
    // The value is captured by copy, because the returned function is called long after this one
    // has ended.
    return [value](const std::string& text) {
        std::size_t at = 0;
        // Steps over the six header lines; after the loop the position is the start of the first
        // data row.
        for (int n = 0; n < 6; ++n) at = text.find('\n', at) + 1;
        for (;;) {
            while (text[at] == ' ' || text[at] == '\n') ++at;
            // A value ends at a blank or a line feed and is compared as text over its full length,
            // so -9999 is passed over while -9999.0 would count as a value. The grid must hold
            // some value other than -9999, as finding one is the way out of the loop. With the
            // value 1.5 the row "-9999 -9999 12 7" becomes "-9999 -9999 1.5 7".
            const std::size_t end = text.find_first_of(" \n", at);
            if (text.compare(at, end - at, "-9999") != 0) return text.substr(0, at) + value + text.substr(end);
            at = end;
        }
    };
}

// The text runs on into the next section's header, which ties the edit to the section just before
// [wind_speed], the precipitation one, and not to another section with the same lines.
const std::string kScenarioEnd = "200 upper replacement\n0 SzenUse\n[wind_speed]";

std::string MonthlyGrids(int months, const std::string& may) {
    std::string s = "200 upper replacement\n1 SzenUse\n5 SzenMeth\n";
    for (int m = 1; m <= months; ++m) s += (m == 5 ? may : std::string("landuse.asc")) + " month\n";
    // Puts back the header that the replaced text took away.
    return s + "[wind_speed]";
}

fqtest::ProgramResult RunCase(const ReaderCase& c, const fqtest::ExampleCopy& example) {
    for (const Edit& e : c.edits) EXPECT_TRUE(example.Replace(e.file, e.from, e.to)) << e.file << ": " << e.from;
    // The transform works on the edited text and comes before the end date is shortened. That
    // later edit still matches in a control file with CR line ends, because "10 end day" spans no
    // line end. Its result is not checked, as a case with its own end date has no such text left.
    if (c.transform) example.dir.Write(c.transformed, c.transform(example.dir.Read(c.transformed)));
    // Two days are enough for every case but the records ending on the fourth
    // (a case that sets its own end keeps it).
    if (c.code != 52) example.Replace("demo.cntrl", "10 end day", "2 end day");
    return example.Run();
}

// The line numbers in the messages are those of the compiled demo.$$$, so lines added to or taken
// from the demo control file can shift them. Messages about grid cells stop at "row ", since the
// cell is whichever one first holds a value.
TEST(ReaderCases, EachFaultIsNamedWhereItStands) {
    const ReaderCase cases[] = {
        // The control file and its coupling section.
        {"coupling time step 0", {{"demo.cntrl", "1440 the external", "0 the external"}}, 17,
         {"value refused in demo.$$$, line 471, [ExternalCoupling], the external model's timestep in minutes: 0; "
          "expected a whole number in [1, 44640]"}},
        {"coupling time step -1440", {{"demo.cntrl", "1440 the external", "-1440 the external"}}, 17,
         {"line 471, [ExternalCoupling], the external model's timestep in minutes: -1440"}},
        {"coupling mode nan", {{"demo.cntrl", "2 Coupling mode:", "nan Coupling mode:"}}, 17,
         {"value refused in demo.$$$, line 467, [ExternalCoupling], Coupling mode: nan; expected a whole number"}},
        {"wait interval 1e12", {{"demo.cntrl", "100 wait interval", "1e12 wait interval"}}, 17,
         {"line 469, [ExternalCoupling], wait interval for scanning for external grids: 1e12; expected a whole "
          "number"}},
        {"coupling time step nan", {{"demo.cntrl", "1440 the external", "nan the external"}}, 17,
         {"line 471, [ExternalCoupling], the external model's timestep in minutes: nan; expected a whole number"}},
        {"grid count 1.5", {{"demo.cntrl", "1 number external grids", "1.5 number external grids"}}, 17,
         {"line 472, [ExternalCoupling], number external grids (to read): 1.5; expected a whole number"}},
        {"count beyond an int", {{"demo.cntrl", "0 number external Stats", "99999999999 number external Stats"}}, 17,
         {"[ExternalCoupling], number external Stats (to write): 99999999999; expected a whole number in "
          "[-2147483648, 2147483647]"}},
        {"scenario method 9", {{"demo.cntrl", kScenarioEnd, "200 upper replacement\n1 SzenUse\n9 SzenMeth\n[wind_speed]"}},
         17, {"value refused in demo.$$$, line 409, [precipitation], SzenMeth: 9; expected a whole number in [0, 6]"}},
        {"eleven scenario grids", {{"demo.cntrl", kScenarioEnd, MonthlyGrids(11, "landuse.asc")}}, 17,
         {"scenariogrid for month 12 in precipitation not found!\ndemo.$$$, line 421: \"[wind_speed]\" is the "
          "header of the next section: the list holds fewer than 12 names"}},
        {"no May grid", {{"demo.cntrl", kScenarioEnd, MonthlyGrids(12, "may.asc")}}, 21,
         {"scenariogrid for month 5 in precipitation not found!\ndemo.$$$, line 414: \"may.asc\" is no file that "
          "can be read"}},
        {"end date 29.2.1900", {{"demo.cntrl", "23 end hour\n10 end day\n4 end month\n2000 end year",
                                 "23 end hour\n29 end day\n2 end month\n1900 end year"}},
         17, {"note: [model_time] in demo.$$$: the end date 29.2.1900 does not exist; taken as 28.2.1900",
              "the end 23 28.2.1900 lies before the start"}},
        // Grids.
        {"ncols 100.5", {{"landuse.asc", "ncols 100\n", "ncols 100.5\n"}}, 22,
         {"landuse.asc: ncols is 100.5, not a whole number of cells"}},
        {"negative travel time", {}, 22,
         {"value refused in flow_times.asc, row ", "flow_times: -5; expected a number in [0, 10000000]"},
         "flow_times.asc", FirstValueBecomes("-5")},
        {"travel time nodata", {}, 22, {"flow_times: -9999 (nodata); expected a number in [0, 10000000]"},
         "flow_times.asc", FirstValueBecomes("-9999.0")},
        {"an irrigation code 1.5", {}, 31,
         {"value refused in irrigation_codes.asc, row ", "irrigation_codes: 1.5; expected a whole number"},
         "irrigation_codes.asc", FirstValueBecomes("1.5")},
        // Station files.
        {"station x at 1e30", {{"humidity.txt", "YY MM DD HH 3504950 ", "YY MM DD HH 1e30 "}}, 49,
         {"value refused in humidity.txt, line 3, x coordinate of station 1: 1e+30; expected a number in "
          "[-1e+09, 1e+09]"}},
        {"station altitude 1e30", {{"humidity.txt", "YY MM DD HH 454 ", "YY MM DD HH 1e30 "}}, 49,
         {"value refused in humidity.txt, line 2, altitude of station 1: 1e+30; expected a number in [-1000, 9000]"}},
        {"a header line missing",
         {{"humidity.txt", "YY MM DD HH 5200350 5203050 5208050 5205550 5206550\n", ""}}, 49,
         {"error reading station description from humidity.txt: line 5 is a record (2000 4 1 0), not the station "
          "names; a header line is missing"}},
        {"temperature records end on the fourth day", {}, 52,
         {"error in date columns of precipitation",
          "the records of temperature in temperature.txt ended with 4.4.2000 22 h, before the end date and before "
          "the records of the other variables: give temperature.txt records up to the end date"},
         "temperature.txt", FirstLines},
        // The soil table.
        {"theta_res above theta_sat", {{"demo.cntrl", "theta_res = 0.05 0.05", "theta_res = 0.05 0.45"}}, 29,
         {"value refused in [soil_table], soil type 1, layer 5, theta_res: 0.45; expected a number below "
          "theta_sat, 0.4 (theta_sat must be greater than theta_res)",
          "Soil table code 1: some values couldn't be read",
          "soil type 1 of 2 of [soil_table] stands in demo.$$$, lines 90 to 93"}},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh copy, so the fault of one case cannot reach the next.
        const fqtest::ExampleCopy example("demo", "demo.cntrl");
        const fqtest::ProgramResult r = RunCase(c, example);
        // A wrong status does not end the case: the messages are still compared, and they often
        // show which other check stopped the run first.
        EXPECT_EQ(r.status, c.code) << r.output;
        for (const std::string& m : c.messages) EXPECT_NE(r.output.find(m), std::string::npos) << m << "\n" << r.output;
    }
}

// Forms most tools read are read: each run equals the plain one in its
// discharge, its potential evapotranspiration and its station variables.
TEST(ReaderCases, FormsMostToolsReadAreReadAsThePlainFile) {
    const char* const kOutputs[] = {"discharge.stat", "etp.stat", "humidity.stat", "precipitation.stat"};
    const fqtest::ExampleCopy plain("demo", "demo.cntrl");
    // The plain run is shortened to the same two days that RunCase sets for code 0; with other
    // lengths the output files could not be equal.
    ASSERT_TRUE(plain.Replace("demo.cntrl", "10 end day", "2 end day"));
    ASSERT_EQ(plain.Run().status, 0);
    const ReaderCase cases[] = {
        {"control file with a byte-order mark", {}, 0, {}, "demo.cntrl", WithMark},
        {"control file with CR line ends", {}, 0, {}, "demo.cntrl", CrOnly},
        {"a tab before the pond flag", {{"demo.cntrl", "0 Use-Pond-Flag", "\t0 Use-Pond-Flag"}}, 0, {}},
        {"grid with a byte-order mark", {}, 0, {}, "landuse.asc", WithMark},
        {"grid with CR line ends", {}, 0, {}, "soil_types.asc", CrOnly},
        {"grid header keys in another order", {{"landuse.asc", "ncols 100\nnrows 100\n", "nrows 100\nncols 100\n"}},
         0, {}},
        {"station file with a byte-order mark", {}, 0, {}, "humidity.txt", WithMark},
        {"station file with CR line ends", {}, 0, {}, "precipitation.txt", CrOnly},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fqtest::ExampleCopy example("demo", "demo.cntrl");
        const fqtest::ProgramResult r = RunCase(c, example);
        // A failed run ends the whole test here, because comparing the outputs of a run that broke
        // off would only add follow-on failures.
        ASSERT_EQ(r.status, 0) << r.output;
        for (const char* file : kOutputs) EXPECT_EQ(example.dir.Read(file), plain.dir.Read(file)) << file;
    }
}

}  // namespace
