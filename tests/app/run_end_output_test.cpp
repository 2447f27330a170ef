// What the demo basin writes at the end of a run that its data end early,
// and the note on a search radius that holds no station.
#include <gtest/gtest.h>

#include <sstream>

#include "support/example_copy.h"
#include "support/run_program.h"

namespace {

const char* const kDataFiles[] = {"temperature.txt", "precipitation.txt", "wind_speed.txt",
                                  "humidity.txt",    "sunshine.txt",      "temperature_regression.txt"};

// Drops the records of the last day (the last 24 lines).
void DropLastDay(const fqtest::ExampleCopy& example, const std::string& file) {
    std::string text = example.dir.Read(file);
    std::size_t end = text.size() - 1;  // the final line break
    for (int i = 0; i < 24; ++i) end = text.rfind('\n', end - 1);
    example.dir.Write(file, text.substr(0, end + 1));
}

// The precipitation's search radius of the demo set to metres.
bool SetPrecipitationRadius(const fqtest::ExampleCopy& example, const std::string& metres) {
    const std::string lines = "precipitation.stat 4024 statistics file and code\n"
                              "9999 nodata: values below -9999 are missing\n2 idw weight\n"
                              "0.5 fraction of idw (method 3)\n";
    return example.Replace("demo.cntrl", lines + "20000 maximum distance in m",
                           lines + metres + " maximum distance in m");
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Data ending a day before the end date: the run's sums, means, minima and
// maxima are written once, as by a run whose end date is the last record's.
TEST(RunEnd, DataEndingEarlyStillWriteTheRunsSumsMeansAndExtremes) {
    const fqtest::ExampleCopy early("demo", "demo.cntrl");
    for (const char* f : kDataFiles) DropLastDay(early, f);
    const fqtest::ExampleCopy reference("demo", "demo.cntrl");
    ASSERT_TRUE(reference.Replace("demo.cntrl", "10 end day", "9 end day"));

    const fqtest::ProgramResult a = early.Run();
    ASSERT_EQ(a.status, 0) << a.output;
    const fqtest::ProgramResult b = reference.Run();
    ASSERT_EQ(b.status, 0) << b.output;
    for (const char* f : {"precipitation.sum", "temperature.min", "temperature.max", "humidity.mit", "exkorr.mit",
                          "exkorr.max", "wind_speed.grd"}) {
        SCOPED_TRACE(f);
        const std::string written = early.dir.Read(f);
        ASSERT_FALSE(written.empty());
        EXPECT_TRUE(written == reference.dir.Read(f));
    }
    EXPECT_FALSE(std::filesystem::exists(early.dir / "temperature_20000410.023"));
}

// The report flag is off in the demo: one note for the variable, not one
// per cell and step, and not silence.
TEST(RunEnd, ARadiusWithoutStationsIsNotedOncePerVariable) {
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    ASSERT_TRUE(SetPrecipitationRadius(example, "1"));
    const fqtest::ProgramResult r = example.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Count(r.output, " no station within the specified search radius!\n"), 1u) << r.output;
    EXPECT_NE(r.output.find("precipitation: further cells without a station in the radius are not reported\n"),
              std::string::npos);
}

// The notes of cells without a station come in the order of the cells,
// whatever the number of threads: every cell's with the report flag on,
// the first cell's only with it off. A radius of 3.5 km leaves a few
// corners of the demo basin without a station.
TEST(RunEnd, TheCellsWithoutAStationAreNotedInTheirOrderOnAnyNumberOfThreads) {
    for (const char* flag : {"0", "1"}) {
        SCOPED_TRACE(std::string("report flag ") + flag);
        std::string notes[2];
        for (int i = 0; i < 2; ++i) {
            const fqtest::ExampleCopy example("demo", "demo.cntrl");
            ASSERT_TRUE(example.Replace("demo.cntrl", "0 report missing stations",
                                        std::string(flag) + " report missing stations"));
            ASSERT_TRUE(SetPrecipitationRadius(example, "3500"));
            const fqtest::ProgramResult r = fqtest::RunCommand("cd '" + example.dir.path().string() +
                                                               "' && OMP_NUM_THREADS=" + (i == 0 ? "1" : "8") +
                                                               " '" DARUDIZI_PATH "' demo.cntrl");
            ASSERT_EQ(r.status, 0) << r.output;
            std::istringstream lines(r.output);
            for (std::string line; std::getline(lines, line);)
                if (line.find("no station within the specified search radius") != std::string::npos)
                    notes[i] += line + "\n";
        }
        EXPECT_GT(Count(notes[0], "\n"), std::string(flag) == "1" ? 100u : 0u);
        EXPECT_EQ(notes[1], notes[0]);
    }
}

// A balance file that loses rows (a full disk) fails the run with 61
// instead of ending as a normal run.
TEST(RunEnd, ARoutingWaterFileThatCannotBeWrittenFailsTheRun) {
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    ASSERT_TRUE(example.Replace("demo.cntrl", "10 end day", "1 end day"));
    ASSERT_TRUE(example.Replace("demo.cntrl", "routing_water.txt 1 balance file", "/dev/full 1 balance file"));
    const fqtest::ProgramResult r = example.Run();
    EXPECT_EQ(r.status, 61) << r.output;
    EXPECT_NE(r.output.find("the balance file \"/dev/full\" of the routing's water could not be written completely"),
              std::string::npos)
        << r.output;
}

}  // namespace
