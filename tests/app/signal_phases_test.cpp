// A run asked to end by a signal, at each phase of its life: under nohup a
// hangup changes nothing; a termination during the set-up of the next
// control file changes no file of the run before it; a termination is
// never held up by the Ctrl-C menu that a later Ctrl-C asks for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <string>
#include <utility>

#include "support/example_copy.h"
#include "support/interactive_program.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

const std::vector<std::string> kEnvironment = {"OMP_NUM_THREADS=2", "OMP_WAIT_POLICY=passive"};

std::size_t Lines(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// The hangup's disposition as a test process started under nohup has it,
// for the programs it starts; the old one back at the end.
struct ignored_hangup {
    struct sigaction before {};
    ignored_hangup() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGHUP, &ignore, &before);
    }
    ~ignored_hangup() { sigaction(SIGHUP, &before, nullptr); }
};

TEST(SignalPhases, UnderNohupAHangupLetsTheRunEndAsAFinishedRun) {
    const fqtest::ExampleCopy demo("demo", "demo.cntrl");
    ASSERT_TRUE(demo.Replace("demo.cntrl", "10 end day", "3 end day"));
    const ignored_hangup nohup;
    fqtest::InteractiveProgram program;
    ASSERT_TRUE(program.Start(demo.dir.path(), DARUDIZI_PATH, {"demo.cntrl"}, kEnvironment));
    ASSERT_TRUE(program.ReadUntil("routing_model 1.4.2000 23. h", seconds(120))) << program.output();
    ASSERT_TRUE(program.Signal(SIGHUP));
    EXPECT_EQ(program.WaitForExit(seconds(120)), 0) << program.output();
    EXPECT_NE(program.output().find("o.k."), std::string::npos) << program.output();
    EXPECT_TRUE(fs::exists(demo.dir / "storage.ftz"));
}

// The signal comes as the next control file's set-up begins: the program
// is stopped at once, so that the signal is there long before that set-up
// (which reads every grid of the basin) ends; then it goes on, and must stop
// before it creates the files of the run before it anew.
TEST(SignalPhases, ATerminationDuringTheSetUpOfTheNextControlFileChangesNoFile) {
    const fqtest::ExampleCopy demo("demo", "demo.cntrl");
    ASSERT_TRUE(demo.Replace("demo.cntrl", "10 end day", "1 end day"));
    demo.dir.Write("next.cntrl", demo.dir.Read("demo.cntrl"));
    fqtest::InteractiveProgram program;
    ASSERT_TRUE(program.Start(demo.dir.path(), DARUDIZI_PATH, {"demo.cntrl", "next.cntrl"}, kEnvironment));
    ASSERT_TRUE(program.ReadUntil("compiling symbols in control file next.cntrl", seconds(120))) << program.output();
    ASSERT_TRUE(program.Signal(SIGSTOP));
    const std::string first_run = demo.dir.Read("discharge.stat");
    ASSERT_GE(Lines(first_run), 3u + 24u) << program.output();
    ASSERT_TRUE(program.Signal(SIGTERM));
    ASSERT_TRUE(program.Signal(SIGCONT));
    EXPECT_EQ(program.WaitForExit(seconds(120)), 143) << program.output();
    EXPECT_NE(program.output().find("run terminated by signal 15 during the set-up of next.cntrl: no file was changed"),
              std::string::npos)
        << program.output();
    EXPECT_EQ(demo.dir.Read("discharge.stat"), first_run);
}

// An end file's temporary file made a named pipe (one written front to
// back): the run, writing its end
// files, waits on it until the test reads it, so a signal sent before that
// reaches the run while it writes them, however busy the machine.
struct held_end_file {
    fs::path path;
    explicit held_end_file(fs::path p) : path(std::move(p)) { ::mkfifo(path.c_str(), 0600); }

    // Reads what the run writes into it, up to its close.
    std::string Drain(seconds timeout) const {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return {};
        std::string text;
        const auto give_up = std::chrono::steady_clock::now() + timeout;
        for (char buffer[4096]; std::chrono::steady_clock::now() < give_up;) {
            // No hangup is reported before a writer has come.
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
            if (n == 0) break;
        }
        ::close(fd);
        return text;
    }
};

// The signal comes once the time loop has ended and the end files are being
// written: the run finishes, restart file included, and ends as a finished
// run; a control file still to come is not run and the job is not finished.
TEST(SignalPhases, ATerminationWhileTheEndFilesAreWrittenLetsTheRunFinish) {
    for (const bool next_file : {false, true}) {
        SCOPED_TRACE(next_file ? "a control file to come" : "the last control file");
        const fqtest::ExampleCopy demo("demo", "demo.cntrl");
        ASSERT_TRUE(demo.Replace("demo.cntrl", "10 end day", "1 end day"));
        demo.dir.Write("next.cntrl", demo.dir.Read("demo.cntrl"));
        // The restart file, written section by section as the submodels go,
        // into a pipe standing in for its temporary file.
        const held_end_file held(demo.dir / "storage.ftz.pipe");
        std::vector<std::string> args = {"demo.cntrl"};
        if (next_file) args.push_back("next.cntrl");
        std::vector<std::string> environment = kEnvironment;
        environment.push_back("FQ_WHOLE_FILE_STAND_IN=storage.ftz=" + held.path.string());
        fqtest::InteractiveProgram program;
        ASSERT_TRUE(program.Start(demo.dir.path(), DARUDIZI_PATH, args, environment));
        ASSERT_TRUE(program.ReadUntil("reached end of simulation", seconds(120))) << program.output();
        ASSERT_TRUE(program.Signal(SIGTERM));
        EXPECT_NE(held.Drain(seconds(120)).find("[SurfaceRoutingModel]"), std::string::npos) << program.output();
        EXPECT_EQ(program.WaitForExit(seconds(120)), next_file ? 143 : 0) << program.output();
        EXPECT_NE(program.output().find("signal 15 came as the run of demo.cntrl ended: it finished, with every end "
                                        "file written"),
                  std::string::npos)
            << program.output();
        EXPECT_GT(fs::file_size(demo.dir / "gwhead.held"), 0u);
        EXPECT_EQ(program.output().find("control file next.cntrl"), std::string::npos);
    }
}

// Both come within one step: the termination ends the run at the step's
// end, without the menu waiting for an answer.
TEST(SignalPhases, ATerminationIsNotHeldUpByTheCtrlCMenu) {
    const fqtest::ExampleCopy demo("demo", "demo.cntrl");
    ASSERT_TRUE(demo.Replace("demo.cntrl", "10 end day", "3 end day"));
    fqtest::InteractiveProgram program;
    ASSERT_TRUE(program.Start(demo.dir.path(), DARUDIZI_PATH, {"demo.cntrl"}, kEnvironment));
    ASSERT_TRUE(program.ReadUntil("routing_model 1.4.2000 23. h", seconds(120))) << program.output();
    ASSERT_TRUE(program.Signal(SIGTERM));
    ASSERT_TRUE(program.Signal(SIGINT));
    EXPECT_EQ(program.WaitForExit(seconds(60)), 143) << program.output();
    EXPECT_EQ(program.output().find("Ctrl-C: cancel the model?"), std::string::npos) << program.output();
}

}  // namespace
