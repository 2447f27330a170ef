// Every folder a run writes into is held like its working folder: a run
// that would write into a folder another run holds is refused before it
// changes a file there, and paths name the files they spell, "//" and all.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <string>

#include "support/example_copy.h"
#include "support/interactive_program.h"

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> Contents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).string();
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        files[name] = e.is_regular_file() ? ss.str() : "<folder>";
    }
    return files;
}

// Holds a folder as a running run does, for as long as it lives.
class FolderHold {
public:
    explicit FolderHold(const fs::path& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {}
    ~FolderHold() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;
    bool Lock() const { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

private:
    int fd_;
};

struct into_held_folder {
    const char* what;
    const char* from;  // the change to the run's demo.cntrl; "#" stands for "../<held folder>"
    const char* to;
    const char* output;  // the name written into the held folder
    const char* shown;   // the name the message gives, "#" as above
};

class IntoAHeldFolder : public testing::TestWithParam<into_held_folder> {};

TEST_P(IntoAHeldFolder, IsRefusedWith104AndLeavesTheFolderAsItWas) {
    const into_held_folder& c = GetParam();
    const fqtest::ExampleCopy held("demo", "demo.cntrl");
    held.dir.Write("storage.ftz", "the restart file of the run going there\n");
    held.dir.Write("etp.stat", "statistics of the run going there\n");
    const fqtest::ExampleCopy run("demo", "demo.cntrl");
    ASSERT_TRUE(run.Replace("demo.cntrl", "10 end day", "1 end day"));
    const auto spelt = [&](std::string text) {
        return text.replace(text.find('#'), 1, "../" + held.dir.path().filename().string());
    };
    const std::string to = spelt(c.to);
    ASSERT_TRUE(run.Replace("demo.cntrl", c.from, to));

    const auto before_run = Contents(held.dir.path());
    {
        const FolderHold hold(held.dir.path());
        ASSERT_TRUE(hold.Lock());
        const auto before = Contents(held.dir.path());
        const fqtest::ProgramResult r = run.Run();
        EXPECT_EQ(r.status, 104) << r.output;
        EXPECT_NE(r.output.find("another run holds the folder " + fs::canonical(held.dir.path()).string() +
                                ", into which this run writes \"" + spelt(c.shown) + "\""),
                  std::string::npos)
            << r.output;
        EXPECT_TRUE(Contents(held.dir.path()) == before);
    }
    // Once the folder is free, the same run writes there.
    const fqtest::ProgramResult r = run.Run();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::is_regular_file(held.dir / c.output));
    EXPECT_NE(held.dir.Read(c.output), before_run.count(c.output) ? before_run.at(c.output) : "");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, IntoAHeldFolder,
    testing::Values(
        into_held_folder{"TheRestartFile", "storage.ftz restart file", "#/storage.ftz restart file", "storage.ftz",
                         "#/storage.ftz"},
        into_held_folder{"TheRestartFileThroughDoubleSlashes", "storage.ftz restart file",
                         "#/.//./storage.ftz restart file", "storage.ftz", "#/././storage.ftz"},
        into_held_folder{"AStatisticsFile", "etp.stat 2024", "#/etp.stat 2024", "etp.stat", "#/etp.stat"},
        into_held_folder{"AnEndGrid", "ssto.grd total snow storage", "#/ssto.grd total snow storage", "ssto.grd",
                         "#/ssto.grd"}),
    [](const testing::TestParamInfo<into_held_folder>& i) { return std::string(i.param.what); });

// The same against a run that is going: its restart file stays its own.
TEST(IntoAHeldFolderRunning, ARunWritingTheRestartFileOfARunThatIsGoingIsRefused) {
    const fqtest::ExampleCopy going("demo", "demo.cntrl");
    ASSERT_TRUE(going.Replace("demo.cntrl", "10 end day", "3 end day"));
    going.dir.Write("storage.ftz", "the restart file of the run going there\n");
    const fqtest::ExampleCopy run("demo", "demo.cntrl");
    ASSERT_TRUE(run.Replace("demo.cntrl", "storage.ftz restart file",
                            "../" + going.dir.path().filename().string() + "/storage.ftz restart file"));
    fqtest::InteractiveProgram first;
    ASSERT_TRUE(first.Start(going.dir.path(), DARUDIZI_PATH, {"demo.cntrl"},
                            {"OMP_NUM_THREADS=2", "OMP_WAIT_POLICY=passive"}));
    ASSERT_TRUE(first.ReadUntil("routing_model 1.4.2000 23. h", std::chrono::seconds(120))) << first.output();
    ASSERT_TRUE(first.Signal(SIGSTOP));  // held still: what changes in its folder is the second run's
    const auto before = Contents(going.dir.path());
    const fqtest::ProgramResult r = run.Run();
    EXPECT_EQ(r.status, 104) << r.output;
    EXPECT_NE(r.output.find("another run holds the folder " + fs::canonical(going.dir.path()).string()),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(Contents(going.dir.path()) == before);
    first.Kill();
}

// A control file in a folder another run holds: its compiled copy would be
// written there.
TEST(IntoAHeldFolderCompiled, AControlFileInAHeldFolderIsRefusedBeforeItIsCompiled) {
    const fqtest::ExampleCopy held("demo", "demo.cntrl");
    const fqtest::ScratchDir elsewhere;
    const FolderHold hold(held.dir.path());
    ASSERT_TRUE(hold.Lock());
    const auto before = Contents(held.dir.path());
    std::string control = "'";
    control.append((held.dir / "demo.cntrl").string()).append("'");
    const fqtest::ProgramResult r = fqtest::RunDarudizi(elsewhere.path(), control);
    EXPECT_EQ(r.status, 104) << r.output;
    EXPECT_NE(r.output.find("(the compiled control file)"), std::string::npos) << r.output;
    EXPECT_TRUE(Contents(held.dir.path()) == before);
}

// A folder of the run's own: a subfolder, its parent, the same folder by
// "//"; two control files of one process writing into the same folders.
TEST(OutputFolders, OutputsLandWhereTheyAreNamedAndOneProcessKeepsItsFolders) {
    const fqtest::ScratchDir outer;
    const fs::path dir = outer / "run";
    fs::create_directories(dir / "sub");
    {
        const fqtest::ExampleCopy demo("demo", "demo.cntrl");
        for (const auto& e : fs::directory_iterator(demo.dir.path()))
            fs::copy_file(e.path(), dir / e.path().filename());
    }
    std::string control;
    {
        std::ifstream in(dir / "demo.cntrl", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        control = ss.str();
    }
    const auto replace = [&](const std::string& from, const std::string& to) {
        const auto at = control.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        control.replace(at, from.size(), to);
    };
    replace("10 end day", "1 end day");
    replace("storage.ftz restart file", ".//./restart.ftz restart file");
    replace("ssto.grd total snow storage", "../ssto.grd total snow storage");
    replace("etp.stat 2024", "sub//etp.stat 2024");  // "//" joins: "subetp.stat"
    replace("etr.stat 2024", "sub/.//etr.stat 2024");
    replace("evap.stat 2024", "..//evap.stat 2024");
    std::ofstream(dir / "first.cntrl", std::ios::binary) << control;
    std::ofstream(dir / "second.cntrl", std::ios::binary) << control;

    const fqtest::ProgramResult r = fqtest::RunDarudizi(dir, "first.cntrl second.cntrl");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("another run"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("cannot be locked"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_regular_file(dir / "restart.ftz"));
    EXPECT_FALSE(fs::exists(outer / "restart.ftz"));
    EXPECT_TRUE(fs::is_regular_file(outer / "ssto.grd"));
    EXPECT_TRUE(fs::is_regular_file(dir / "subetp.stat"));
    EXPECT_TRUE(fs::is_regular_file(dir / "sub" / "etr.stat"));
    EXPECT_TRUE(fs::is_regular_file(outer / "evap.stat"));
    EXPECT_FALSE(fs::exists(dir / "..evap.stat"));
}

}  // namespace
