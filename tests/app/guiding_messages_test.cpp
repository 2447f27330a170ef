// The lines that follow the program's own error texts and say what the
// user must change, each on a copy of the demo basin with one change; the
// own texts and codes stay as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/example_copy.h"

namespace {

// Each test makes its own copy of the demo, alters the control file or the data files, runs the
// program and searches the captured output for fixed texts. The first test is driven by a table: a
// case carries its edits, the expected exit code and two texts that must appear in order. The
// other two tests cover runs that still exit with 0, so they look up a note by its line, on the
// console and in modell.log. All changes must be in place before Run, and the log is read from the
// copy's folder after it.
struct Edit {
    std::string from;
    // May be empty, which deletes the matched text. The sunshine case uses this to drop a
    // variable's line with its newline, and lowers the count from 5 to 4 in the same case so that
    // the count and the names still agree.
    std::string to;
};

// Edits are applied in the order given, all to the same copy. The added text may be only the start
// or a part of the program's line, since it is searched for and not compared whole.
struct GuidedCase {
    const char* name;
    std::vector<Edit> edits;  // of demo.cntrl
    int code;
    std::string own;    // the program's own text
    std::string added;  // the line after it
};

// The end-day entry as the demo's control file has it, so it is the text to replace, not the
// shortened value; the tests put "1 end day" or "2 end day" in its place.
const char* const kOneDay = "10 end day";

TEST(GuidingMessages, FollowTheOwnTextAndNameWhatToChange) {
    // The folder hint is the same wherever an output file fails to open, while the exit code stays
    // that of the failing part: 15, 61, 37 or 26. The /sys case relies on a folder that exists but
    // takes no new files, which on Linux holds even for root.
    const GuidedCase cases[] = {
        {"no sunshine or radiation",
         {{"5 meteorological variables", "4 meteorological variables"},
          {"sunshine_duration relative sunshine duration 0..1\n", ""}},
         46,
         "Sonnenscheindauer (SSD, in 1/1)  bzw.  Globalstrahlung  (RG, in Wh/m^2).\n",
         "evapotranspiration method 1 needs a meteorological variable named \"sunshine_duration\" (relative "
         "sunshine duration, 0..1), \"global_radiation\" or \"net_radiation\" (both in Wh/m^2): add one to "
         "[meteo_names] with its section and count it in [meteo_data_count]\n"},
        {"no vapour pressure or humidity",
         {{"5 meteorological variables", "4 meteorological variables"},
          {"air_humidity relative humidity as a fraction 0..1\n", ""}},
         46,
         "Dampfdruck (e, in mbar) bzw. relative Luftfeuchtigkeit (RLF, in 1/1).\n",
         "evapotranspiration method 1 needs a meteorological variable named \"vapor_pressure\" (in mbar) or "
         "\"air_humidity\" (relative, 0..1): add one to [meteo_names]"},
        {"start before the first record",
         {{"1 start day\n4 start month", "31 start day\n3 start month"}},
         51,
         "\nfile temperature.txt dosnt contain date 31.3.2000, hour 0(feof)!\n",
         "the records of temperature.txt run from 1.4.2000, hour 0 to 10.4.2000, hour 23: set the start date in "
         "[model_time] to one of its dates, or add the records from the start date on\n"},
        {"statistics in a missing folder",
         {{"etp.stat 2024", "no_such_folder/etp.stat 2024"}},
         15,
         "error opening \nno_such_folder/etp.stat\n",
         "the folder \"no_such_folder\" of the output file \"no_such_folder/etp.stat\" does not exist: create it, "
         "or change the path in the control file\n"},
        {"statistics in a folder that cannot be written",
         {{"etp.stat 2024", "/sys/etp.stat 2024"}},
         15,
         "error opening \n/sys/etp.stat\n",
         "the folder \"/sys\" of the output file \"/sys/etp.stat\" is not writable: change its permissions, or the "
         "path in the control file\n"},
        {"routing's balance file in a missing folder",
         {{"water_balance_file routing_water.txt", "water_balance_file no_such_folder/routing_water.txt"}},
         61,
         "the balance file \"no_such_folder/routing_water.txt\" of the routing's water cannot be written\n",
         "the folder \"no_such_folder\" of the output file \"no_such_folder/routing_water.txt\" does not exist"},
        {"reservoir file in a missing folder",
         {{"(file = reservoir_outlet.txt,", "(file = no_such_folder/reservoir_outlet.txt,"}},
         37,
         "error opening no_such_folder/reservoir_outlet.txt for reservoir 1\n",
         "the folder \"no_such_folder\" of the output file \"no_such_folder/reservoir_outlet.txt\" does not exist"},
        {"grid in a missing folder",
         {{kOneDay, "1 end day"}, {"etp.grd potential", "no_such_folder/etp.grd potential"}},
         26,
         "error opening no_such_folder/etp.grd\n",
         "the folder \"no_such_folder\" of the output file \"no_such_folder/etp.grd\" does not exist"},
    };
    for (const GuidedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one case's edits out of the next.
        const fqtest::ExampleCopy example("demo", "demo.cntrl");
        // A failed ASSERT returns from the whole test, so the cases after it do not run.
        for (const Edit& e : c.edits) ASSERT_TRUE(example.Replace("demo.cntrl", e.from, e.to)) << e.from;
        const fqtest::ProgramResult r = example.Run();
        EXPECT_EQ(r.status, c.code) << r.output;
        const std::size_t own = r.output.find(c.own);
        // Must stop here when the text is absent: the next search starts at an offset computed
        // from this position.
        ASSERT_NE(own, std::string::npos) << r.output;
        // Searching from the end of the own text proves the order; the hint printed earlier would
        // not count. Other output may stand between the two.
        EXPECT_NE(r.output.find(c.added, own + c.own.size()), std::string::npos) << r.output;
    }
}

// Drops every record after the first day.
void KeepFirstDay(const fqtest::ExampleCopy& example, const std::string& file) {
    const std::string text = example.dir.Read(file);
    std::size_t end = 0;
    // Five lines ahead of the records plus 24 hourly records, hours 0 to 23, make 29 lines. The
    // file must hold at least that many line ends. After the loop, end is just past the last kept
    // newline.
    for (int i = 0; i < 5 + 24; ++i) end = text.find('\n', end) + 1;
    example.dir.Write(file, text.substr(0, end));
}

// Returns the first line that holds the text, without its newline, or an empty string when there
// is none. On the first line rfind gives npos, and adding 1 wraps it to 0, the start of the text;
// a last line without a newline runs to the end.
std::string LineWith(const std::string& text, const std::string& what) {
    const std::size_t at = text.find(what);
    if (at == std::string::npos) return {};
    const std::size_t start = text.rfind('\n', at) + 1;
    return text.substr(start, text.find('\n', at) - start);
}

// Records that end a day before the end date: the run still ends as a run
// to its last record (exit 0), now with a line that says so.
TEST(GuidingMessages, DataEndingBeforeTheEndDateAreNamedOnTheConsoleAndInTheLog) {
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    // All six files are cut alike, though the expected note names only the five variables and not
    // the regression file.
    for (const char* f : {"temperature.txt", "precipitation.txt", "wind_speed.txt", "humidity.txt", "sunshine.txt",
                          "temperature_regression.txt"})
        KeepFirstDay(example, f);
    // Leaves the end date one day past the last record, 1.4.2000, hour 23.
    ASSERT_TRUE(example.Replace("demo.cntrl", kOneDay, "2 end day"));
    const fqtest::ProgramResult r = example.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string note =
        "the data of temperature, precipitation, wind_speed, air_humidity and sunshine_duration end on 1.4.2000, "
        "hour 23, before the end date 2.4.2000, hour 23 of [model_time]: the run ended after that step; add the "
        "records up to the end date, or set the end date to 1.4.2000, hour 23";
    // Compares the whole line, so extra words before or after the note fail as well.
    EXPECT_EQ(LineWith(r.output, "the data of "), note) << r.output;
    EXPECT_EQ(LineWith(example.dir.Read("modell.log"), "the data of "), note);
}

// Smallest classes far above the demo's flows: every routed step lies
// below them, said once per channel at the end of the run.
TEST(GuidingMessages, FlowsOutsideTheDischargeClassesAreNamedOncePerChannel) {
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    ASSERT_TRUE(example.Replace("demo.cntrl", kOneDay, "1 end day"));
    // Raises the smallest class from 10 to 1000 and leaves the largest at 5000. With one day of
    // hourly steps, this gives the expected 24 of 24 below and 0 above.
    ASSERT_TRUE(example.Replace("demo.cntrl", "10 5000 20 1 smallest", "1000 5000 20 1 smallest"));
    const fqtest::ProgramResult r = example.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string log = example.dir.Read("modell.log");
    for (const std::string channel : {"channel 1 (OL 2) of TG 1", "channel 2 (ZL 1) of TG 1"}) {
        SCOPED_TRACE(channel);
        const std::string head = channel +
                                 ": the flow routed into it lay outside its discharge classes (1000 to 5000 "
                                 "l/s/km2) in 24 of 24 steps, 24 below and 0 above, from ";
        const std::string line = LineWith(r.output, channel + ": the flow");
        // Only the start is compared, because the range of flows that follows "from " is not fixed
        // here.
        EXPECT_EQ(line.substr(0, head.size()), head) << r.output;
        EXPECT_NE(line.find("widen the smallest and largest specific discharge in the third line of "
                            "[routing_model]"),
                  std::string::npos);
        // Starts one character into the line already found, so a hit means a second note for the
        // same channel. This relies on the line opening with the channel's name, which the prefix
        // check above establishes.
        EXPECT_EQ(r.output.find(channel + ": the flow", r.output.find(line) + 1), std::string::npos);
        // The newlines on both sides demand the same complete line in the log, not just a part of
        // a longer one.
        EXPECT_NE(log.find("\n" + line + "\n"), std::string::npos);
    }
}

}  // namespace
