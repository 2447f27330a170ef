// A run that fails or is ended by a batch system keeps the lines of every
// step it completed; a set-up that fails leaves the folder as it was; an
// output named like an input is refused before anything is written.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <set>

#include "support/example_copy.h"
#include "support/interactive_program.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> FileNames(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

std::map<std::string, std::string> Contents(const fqtest::ScratchDir& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : FileNames(dir.path())) files[name] = dir.Read(name);
    return files;
}

std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// One uninterrupted run of the demo, shared by the tests that compare with it.
class KeptOutput : public testing::Test {
protected:
    static void SetUpTestSuite() {
        good_ = new fqtest::ExampleCopy("demo", "demo.cntrl");
        inputs_ = new std::set<std::string>(FileNames(good_->dir.path()));
        const fqtest::ProgramResult r = good_->Run();
        ASSERT_EQ(r.status, 0) << r.output;
    }
    static void TearDownTestSuite() {
        delete good_;
        delete inputs_;
        good_ = nullptr;
        inputs_ = nullptr;
    }

    // Every output of the stopped run holds what the good run wrote, up to
    // where it stopped; the files written only at the end are missing.
    static void ExpectPrefixesOfTheGoodRun(const fqtest::ExampleCopy& stopped) {
        for (const std::string& name : FileNames(stopped.dir.path())) {
            if (inputs_->count(name) != 0 || name == "modell.log" || name == "storage.ftz") continue;
            SCOPED_TRACE(name);
            ASSERT_TRUE(fs::exists(good_->dir / name)) << "not written by a good run";
            const std::string part = stopped.dir.Read(name);
            const std::string whole = good_->dir.Read(name);
            EXPECT_EQ(whole.compare(0, part.size(), part), 0) << "differs from the good run's file";
        }
        for (const char* end_file : {"qd.sum", "gwhead.grd", "theta.stack"})
            EXPECT_FALSE(fs::exists(stopped.dir / end_file)) << end_file;
    }

    // Header lines plus at least rows lines of data.
    static void ExpectRows(const fqtest::ExampleCopy& stopped, const std::string& name, std::size_t header,
                           std::size_t rows) {
        SCOPED_TRACE(name);
        EXPECT_GE(Lines(stopped.dir.Read(name)), header + rows);
    }

    static fqtest::ExampleCopy* good_;
    static std::set<std::string>* inputs_;
};

fqtest::ExampleCopy* KeptOutput::good_ = nullptr;
std::set<std::string>* KeptOutput::inputs_ = nullptr;

// The inflow series ends with hour 10 of the third day: step 59 fails.
TEST_F(KeptOutput, AnErrorInAStepKeepsTheLinesOfTheStepsBeforeAndTheOldRestartFile) {
    const fqtest::ExampleCopy failing("demo", "demo.cntrl");
    std::string inflow = failing.dir.Read("neighbour_inflow.txt");
    inflow = inflow.substr(0, inflow.find("2000 4 3 11 "));
    failing.dir.Write("neighbour_inflow.txt", inflow);
    failing.dir.Write("storage.ftz", "a restart file of an earlier run\n");

    const fqtest::ProgramResult r = failing.Run();
    ASSERT_EQ(r.status, 35) << r.output;
    ExpectPrefixesOfTheGoodRun(failing);
    ExpectRows(failing, "discharge.stat", 3, 58);
    ExpectRows(failing, "reservoir_outlet.txt", 3, 58);
    ExpectRows(failing, "water_supply.txt", 3, 58);
    ExpectRows(failing, "wind_speed.stat", 3, 58);
    // Every meteorological variable's, the last one read included.
    for (const char* daily : {"QD.stat", "qgsr.stat", "snowstorage.stat", "chlunsat.sta", "gwboundary.stat",
                              "temperature.stat", "precipitation.stat", "humidity.stat", "sunshine.stat"})
        ExpectRows(failing, daily, 3, 2);
    EXPECT_EQ(failing.dir.Read("storage.ftz"), "a restart file of an earlier run\n");
}

struct ending_signal {
    int number;
    int status;
};

class KeptOutputAfterSignal : public KeptOutput, public testing::WithParamInterface<ending_signal> {};

// The status is the one a batch system reports for a job its signal ended.
TEST_P(KeptOutputAfterSignal, EndsAfterTheStepInProgressWithItsLinesWritten) {
    const fqtest::ExampleCopy ended("demo", "demo.cntrl");
    fqtest::InteractiveProgram program;
    ASSERT_TRUE(program.Start(ended.dir.path(), DARUDIZI_PATH, {"demo.cntrl"},
                              {"OMP_NUM_THREADS=2", "OMP_WAIT_POLICY=passive"}));
    ASSERT_TRUE(program.ReadUntil("routing_model 3.4.2000 23. h", std::chrono::seconds(120))) << program.output();
    ASSERT_TRUE(program.Signal(GetParam().number));
    const int status = program.WaitForExit(std::chrono::seconds(120));
    EXPECT_EQ(status, GetParam().status) << program.output();
    EXPECT_NE(program.output().find("the statistics of the steps done are written, no restart file"),
              std::string::npos)
        << program.output();
    ExpectPrefixesOfTheGoodRun(ended);
    ExpectRows(ended, "discharge.stat", 3, 72);
    for (const char* daily : {"QD.stat", "qgsr.stat", "si.stat", "chlrouti.sta"}) ExpectRows(ended, daily, 3, 3);
    EXPECT_FALSE(fs::exists(ended.dir / "storage.ftz"));
}

INSTANTIATE_TEST_SUITE_P(Signals, KeptOutputAfterSignal,
                         testing::Values(ending_signal{SIGTERM, 143}, ending_signal{SIGHUP, 129}),
                         [](const testing::TestParamInfo<ending_signal>& i) {
                             return i.param.number == SIGTERM ? std::string("Term") : std::string("Hangup");
                         });

// Late in the set-up the extern inflow file is missing (37): by then every
// statistics file has been set up, and none of them may have been cut.
TEST_F(KeptOutput, AFailedSetUpLeavesThePreviousRunsFilesAsTheyWere) {
    const fqtest::ExampleCopy again("demo", "demo.cntrl");
    for (const auto& [name, text] : Contents(good_->dir)) again.dir.Write(name, text);
    fs::remove(again.dir / "neighbour_inflow.txt");
    const std::map<std::string, std::string> before = Contents(again.dir);

    const fqtest::ProgramResult r = again.Run();
    ASSERT_EQ(r.status, 37) << r.output;
    const std::map<std::string, std::string> after = Contents(again.dir);
    for (const auto& [name, text] : before) {
        SCOPED_TRACE(name);
        ASSERT_EQ(after.count(name), 1u);
        // The log too: the notes of the failed attempt are dropped.
        EXPECT_TRUE(after.at(name) == text) << "changed by the failed set-up";
    }
    for (const auto& [name, text] : after) EXPECT_EQ(before.count(name), 1u) << name << " created";
}

// In a fresh folder the failed set-up creates no output (only its compiled
// control file and the log).
TEST(KeptOutputFresh, AFailedSetUpCreatesNoOutputFile) {
    const fqtest::ExampleCopy fresh("demo", "demo.cntrl");
    fs::remove(fresh.dir / "neighbour_inflow.txt");
    std::set<std::string> expected = FileNames(fresh.dir.path());
    const fqtest::ProgramResult r = fresh.Run();
    ASSERT_EQ(r.status, 37) << r.output;
    expected.insert("demo.$$$");
    EXPECT_EQ(FileNames(fresh.dir.path()), expected);
}

struct same_path_case {
    const char* what;
    const char* from;
    const char* to;
    const char* input;
};

class SamePath : public testing::TestWithParam<same_path_case> {};

// Refused at set-up with both names, before any file is written, and the
// input unchanged.
TEST_P(SamePath, AnOutputNamedLikeAnInputIsRefused) {
    const same_path_case& c = GetParam();
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    ASSERT_TRUE(example.Replace("demo.cntrl", c.from, c.to));
    const std::string input = example.dir.Read(c.input);
    std::set<std::string> expected = FileNames(example.dir.path());

    const fqtest::ProgramResult r = example.Run();
    EXPECT_EQ(r.status, 17) << r.output;
    EXPECT_NE(r.output.find("the output file \""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(std::string("is the input file \"") + c.input + "\""), std::string::npos) << r.output;
    EXPECT_TRUE(example.dir.Read(c.input) == input);
    expected.insert("demo.$$$");
    EXPECT_EQ(FileNames(example.dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, SamePath,
    testing::Values(
        same_path_case{"AbstractionFromFile", " AL 1 = extern water_supply.txt 0.05 0.5 0.15 m3/s,",
                       " AL 1 = from_file input_file = neighbour_inflow.txt column = 5 output_file = "
                       "./neighbour_inflow.txt ",
                       "neighbour_inflow.txt"},
        same_path_case{"Statistics", "QD.stat 2024", "precipitation.txt 2024", "precipitation.txt"},
        same_path_case{"ReservoirBalance", "SP 1 (file = reservoir_outlet.txt", "SP 1 (file = observed_discharge.txt",
                       "observed_discharge.txt"},
        same_path_case{"RoutingWater", "routing_water.txt 1 balance file", "temperature_regression.txt 1 balance file",
                       "temperature_regression.txt"}),
    [](const testing::TestParamInfo<same_path_case>& i) { return std::string(i.param.what); });

// A log that cannot be opened (here a folder of that name) costs its notes
// and one warning, not the rest of the run; the run then ends with 61.
TEST(RunLog, ALogThatCannotBeWrittenGivesOneWarningTheRunGoesOnAndEndsWith61) {
    const fqtest::ExampleCopy example("demo", "demo.cntrl");
    ASSERT_TRUE(example.Replace("demo.cntrl", "10 end day", "1 end day"));
    fs::create_directory(example.dir / "modell.log");
    const fqtest::ProgramResult r = example.Run();
    EXPECT_EQ(r.status, 61) << r.output;
    EXPECT_NE(r.output.find("error writing the log file modell.log"), std::string::npos) << r.output;
    const std::string warning = "warning: the log file modell.log cannot be opened or written";
    const std::size_t first = r.output.find(warning);
    ASSERT_NE(first, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(warning, first + 1), std::string::npos) << "warned more than once";
    EXPECT_FALSE(example.dir.Read("discharge.stat").empty());
}

}  // namespace
