// A termination at each phase of the set-up, driven by the program's own
// phase marks (FQ_TEST_SIGNAL_AT_PHASE), not by sleeping: up to the last
// look for a pending signal every file of the run before stays as it was,
// the log included, and no file is added; after it the first step is sure
// to start, and the run ends after that step with its statistics written.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/example_copy.h"

namespace {

namespace fs = std::filesystem;
using folder_contents = std::map<std::string, std::string>;

folder_contents Contents(const fqtest::ScratchDir& dir) {
    folder_contents files;
    for (const auto& e : fs::directory_iterator(dir.path()))
        files[e.path().filename().string()] = dir.Read(e.path().filename().string());
    return files;
}

// The folder as the run before left it.
void Restore(const fqtest::ScratchDir& dir, const folder_contents& before) {
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (before.count(e.path().filename().string()) == 0) fs::remove(e.path());
    for (const auto& [name, text] : before) dir.Write(name, text);
}

std::size_t Lines(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// The phase the hook signalled at, from its console line; empty when the
// run met no mark of that number.
std::string SignalledPhase(const std::string& output, int n) {
    const std::string head = "test hook: SIGTERM at set-up phase " + std::to_string(n) + " (";
    const auto at = output.find(head);
    if (at == std::string::npos) return {};
    const auto from = at + head.size();
    return output.substr(from, output.find(")\n", from) - from);
}

// Runs the program on args, signalled at mark n (none for 0).
fqtest::ProgramResult RunSignalledAt(const fqtest::ExampleCopy& demo, int n, const std::string& args) {
    return fqtest::RunCommand("cd '" + demo.dir.path().string() + "' && FQ_TEST_SIGNAL_AT_PHASE=" +
                              std::to_string(n) + " OMP_NUM_THREADS=2 '" DARUDIZI_PATH "' " + args);
}

TEST(SetUpTermination, ATerminationAtAnyPhaseOfTheSetUpChangesNoFile) {
    const fqtest::ExampleCopy demo("demo", "demo.cntrl");
    ASSERT_TRUE(demo.Replace("demo.cntrl", "10 end day", "2 end day"));
    const fqtest::ProgramResult first = demo.Run();
    ASSERT_EQ(first.status, 0) << first.output;
    const folder_contents before = Contents(demo.dir);
    ASSERT_GT(Lines(before.at("discharge.stat")), 3u + 48u);
    ASSERT_FALSE(before.at("modell.log").empty());

    int set_up_phases = 0, marks = 0, warm_up_mark = 0;
    bool first_step = false;
    for (int n = 1;; ++n) {
        const fqtest::ProgramResult r = RunSignalledAt(demo, n, "demo.cntrl");
        const std::string phase = SignalledPhase(r.output, n);
        if (phase.empty()) {
            // Past the last mark: a whole run.
            EXPECT_EQ(r.status, 0) << r.output;
            marks = n - 1;
            break;
        }
        SCOPED_TRACE("phase " + std::to_string(n) + ": " + phase);
        EXPECT_EQ(r.status, 143) << r.output;
        const folder_contents after = Contents(demo.dir);
        if (phase == "files of the run created" || phase == "first step") {
            // The first step was sure to start: it runs, and the run ends.
            EXPECT_NE(r.output.find("at the end of a time step: the statistics of the steps done are written"),
                      std::string::npos)
                << r.output;
            EXPECT_EQ(Lines(after.at("discharge.stat")), 3u + 1u);
            first_step = first_step || phase == "first step";
            Restore(demo.dir, before);
            continue;
        }
        ++set_up_phases;
        if (phase == "routing the initialization discharges") warm_up_mark = n;
        EXPECT_NE(r.output.find("run terminated by signal 15 during the set-up of demo.cntrl: no file was changed"),
                  std::string::npos)
            << r.output;
        for (const auto& [name, text] : after) {
            SCOPED_TRACE(name);
            ASSERT_EQ(before.count(name), 1u) << "created";
            EXPECT_TRUE(before.at(name) == text) << "changed";
        }
        EXPECT_EQ(after.size(), before.size()) << "a file removed";
        if (HasFailure()) break;
    }
    // Control file, meteorology, tracers, correction, ten submodels built,
    // their tracers, time steps, warm-up, seven wired, coupling, outputs.
    EXPECT_GE(set_up_phases, 25);
    EXPECT_GT(warm_up_mark, 0);
    EXPECT_TRUE(first_step);
    if (HasFailure()) return;

    // The set-up of the next control file, after a run in the same process:
    // the folder stays as that run left it; only the compiled control file
    // of the next one is new.
    Restore(demo.dir, before);
    demo.dir.Write("next.cntrl", demo.dir.Read("demo.cntrl"));
    ASSERT_EQ(RunSignalledAt(demo, 0, "demo.cntrl").status, 0);
    folder_contents expected = Contents(demo.dir);
    Restore(demo.dir, before);
    demo.dir.Write("next.cntrl", demo.dir.Read("demo.cntrl"));
    const fqtest::ProgramResult r = RunSignalledAt(demo, marks + warm_up_mark, "demo.cntrl next.cntrl");
    EXPECT_EQ(r.status, 143) << r.output;
    EXPECT_NE(r.output.find("run terminated by signal 15 during the set-up of next.cntrl: no file was changed"),
              std::string::npos)
        << r.output;
    folder_contents after = Contents(demo.dir);
    EXPECT_EQ(after.erase("next.$$$"), 1u);
    EXPECT_TRUE(after == expected);
}

}  // namespace
