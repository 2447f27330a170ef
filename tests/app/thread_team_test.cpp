// Thread counts from the environment that the machine cannot give: the
// team is lowered to the processors with a note instead of the runtime's
// crash at the first parallel region (or its failure to start a nested
// level's threads), and the run writes what a run on one thread writes.
#include "app/thread_team.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/example_copy.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

TEST(ThreadTeam, ARequestBeyondTheProcessorsTakesTheProcessorsOrTheLimit) {
    struct Case {
        int asked, limit, processors, used;
    } cases[] = {{100000, 0, 16, 16}, {17, 0, 16, 16}, {16, 0, 16, 16}, {4, 0, 16, 4},
                 // The limit lowers only a team that is lowered anyway.
                 {100000, 8, 16, 8}, {12, 8, 16, 12}, {100000, 64, 16, 16},
                 // Nonsense from the runtime still gives one thread.
                 {0, 0, 0, 1}, {8, 0, -3, 1}};
    for (const Case& c : cases) {
        const thread_team t = ChooseThreadTeam(c.asked, c.limit, c.processors);
        EXPECT_EQ(t.used, c.used) << c.asked << " " << c.limit << " " << c.processors;
    }
}

TEST(ThreadTeam, TheLargestCountOfAListOfLevels) {
    struct Case {
        const char* setting;
        int largest;
    } cases[] = {{nullptr, 0},      {"8", 8},       {"8,4", 8},     {"4,100000", 100000}, {" 2 , 3 ", 3},
                 {"99999999999", 2147483647},       {"", 0},        {"abc", 0},           {"4,", 0},
                 {"4,x", 0},        {"0", 0},       {"-4", 0},      {"8 4", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(LargestListedThreads(c.setting), c.largest) << (c.setting != nullptr ? c.setting : "(not set)");
}

TEST(ThreadTeam, TheNoteSaysWhatWasAskedAndWhatIsUsed) {
    EXPECT_EQ(ThreadTeamNote(ChooseThreadTeam(8, 0, 16), "8"), "");
    EXPECT_EQ(ThreadTeamNote(ChooseThreadTeam(100000, 0, 16), "4,100000"),
              "note: OMP_NUM_THREADS=4,100000 asks for 100000 threads; this process may use 16 processors: the run "
              "takes at most 16 threads (the results are the same)\n");
    EXPECT_EQ(ThreadTeamNote(ChooseThreadTeam(2, 1, 1), nullptr),
              "note: the OpenMP runtime asks for 2 threads; this process may use 1 processor: the run takes at "
              "most 1 thread (the results are the same)\n");
    EXPECT_NE(ThreadTeamNote(ChooseThreadTeam(100000, 3, 16), "100000").find(" and OMP_THREAD_LIMIT allows 3: "),
              std::string::npos);
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A day of the demo: its first parallel region started a team of every
// thread asked for, and its nested loops a team of a nested level's count.
TEST(ThreadTeam, ARunAskedForMoreThreadsThanProcessorsEndsAsOnOneThread) {
    const auto run = [](const fqtest::ExampleCopy& example, const std::string& environment) {
        EXPECT_TRUE(example.Replace("demo.cntrl", "10 end day", "1 end day"));
        return fqtest::RunCommand("cd '" + example.dir.path().string() + "' && " + environment + " '" DARUDIZI_PATH
                                  "' demo.cntrl");
    };
    const fqtest::ExampleCopy one("demo", "demo.cntrl");
    const fqtest::ProgramResult r1 = run(one, "OMP_NUM_THREADS=1");
    ASSERT_EQ(r1.status, 0) << r1.output;
    EXPECT_EQ(r1.output.find("note: OMP_NUM_THREADS"), std::string::npos) << r1.output;
    const int processors = omp_get_num_procs();
    const std::string all = std::to_string(processors);
    struct Case {
        std::string environment, note;
    } cases[] = {
        {"OMP_NUM_THREADS=100000", "note: OMP_NUM_THREADS=100000 asks for 100000 threads; this process may use " +
                                       all + " processor"},
        {"OMP_NUM_THREADS=2,100000", "note: OMP_NUM_THREADS=2,100000 asks for 100000 threads; "},
        {"OMP_NUM_THREADS=100000 OMP_THREAD_LIMIT=1", " and OMP_THREAD_LIMIT allows 1: the run takes at most 1 thread "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        if (processors == 1 && c.note.find("LIMIT") != std::string::npos) continue;
        const fqtest::ExampleCopy many("demo", "demo.cntrl");
        const fqtest::ProgramResult r = run(many, c.environment);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.note), std::string::npos) << r.output;
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(one.dir.path())) names.insert(e.path().filename().string());
        for (const auto& e : fs::directory_iterator(many.dir.path())) names.insert(e.path().filename().string());
        for (const std::string& name : names)
            EXPECT_TRUE(ReadAll(one.dir / name) == ReadAll(many.dir / name)) << name;
    }
}

}  // namespace
