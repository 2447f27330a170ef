// One run per working folder: a second run started while one is going is
// refused before it opens a file; a run killed outright leaves no lock.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <string>

#include "support/example_copy.h"
#include "support/interactive_program.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

const std::vector<std::string> kEnvironment = {"OMP_NUM_THREADS=2", "OMP_WAIT_POLICY=passive"};

std::map<std::string, std::string> FolderContents(const fqtest::ScratchDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.is_regular_file()) files[e.path().filename().string()] = dir.Read(e.path().filename().string());
    return files;
}

TEST(FolderLock, ASecondRunInTheFolderIsRefusedAndAKilledRunLeavesNoLock) {
    const fqtest::ExampleCopy demo("demo", "demo.cntrl");
    ASSERT_TRUE(demo.Replace("demo.cntrl", "10 end day", "3 end day"));
    fqtest::InteractiveProgram first;
    ASSERT_TRUE(first.Start(demo.dir.path(), DARUDIZI_PATH, {"demo.cntrl"}, kEnvironment));
    ASSERT_TRUE(first.ReadUntil("routing_model 1.4.2000 23. h", seconds(120))) << first.output();
    // Held still, so that whatever changes in the folder is the second run's.
    ASSERT_TRUE(first.Signal(SIGSTOP));
    const auto before = FolderContents(demo.dir);
    ASSERT_TRUE(before.count("discharge.stat")) << first.output();

    const fqtest::ProgramResult second = demo.Run();
    EXPECT_EQ(second.status, 104) << second.output;
    EXPECT_NE(second.output.find("another run is going in the working folder "), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("start this one in a folder of its own"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("Program aborted with exit code 104"), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("compiling symbols"), std::string::npos) << second.output;
    EXPECT_TRUE(FolderContents(demo.dir) == before);

    first.Kill();  // SIGKILL: nothing of the run's own is left to release a lock
    const fqtest::ProgramResult third = demo.Run();
    EXPECT_EQ(third.status, 0) << third.output;
    EXPECT_NE(third.output.find("o.k."), std::string::npos) << third.output;
}

}  // namespace
