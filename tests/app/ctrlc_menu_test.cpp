// Ctrl-C on the running program: a year of hourly temperatures is
// interrupted after its first day and the menu answered on standard input;
// and the handler itself, on which press counts.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/modapuzr.h"
#include "app/signal_handlers.h"
#include "support/interactive_program.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char kMenuPrompt[] = "choose one of the above options: ";
const char kCtrlCNote[] = "\nCntr-C pressed! please wait...\n\n";
const char kMenuHead[] = "Ctrl-C: cancel the model? ";
const char kFlushNote[] = "write temperature.stat(";

struct record_date {
    int year, month, day, hour;
};

// Both stations carry the same value in a step, so every cell and every
// zone mean of the step takes exactly that value.
float StepValue(std::size_t step) { return static_cast<float>(step % 97) / 4.0f; }

struct statistics_line {
    record_date date;
    float total;
};

struct CtrlCMenu : ::testing::Test {
    fqtest::ScratchDir dir;
    std::vector<record_date> dates;  // one per step

    CtrlCMenu() {
        const fs::path example = fs::path(FQ_SOURCE_DIR) / "examples/minimal";
        for (const auto& e : fs::directory_iterator(example))
            if (e.path().extension() == ".asc") fs::copy_file(e.path(), dir / e.path().filename());

        static const int days_in[] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        std::ostringstream records;
        records << "stations\nYY MM DD HH 400 500\nYY MM DD HH 3400250 3401000\n"
                   "YY MM DD HH 5200250 5201000\nYY MM DD HH a b\n";
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= days_in[m]; ++d)
                for (int h = 0; h < 24; ++h) {
                    const float v = StepValue(dates.size());
                    records << 2000 << ' ' << m << ' ' << d << ' ' << h << ' ' << v << ' ' << v << '\n';
                    dates.push_back({2000, m, d, h});
                }
        dir.Write("temp.txt", records.str());

        // Result grid at the end of the run (3) and its mean over the run
        // (5); zone statistics of every step (2001).
        std::string control = ReadExampleControl(example);
        Replace(control, "0 meteorological variables\n[meteo_names]\n",
                "1 meteorological variables\n[meteo_names]\ntemperature the air temperature\n"
                "[temperature]\n1 method\ntemp.txt stations\nnone.txt\ntemperature.grd\n53\n1\n"
                "temperature.stat 2001\n9999\n2\n0.5\n50000\n0\n1\n-100\n100\n-100\n100\n0 SzenUse\n");
        // The data end with the last hour of the year: end the model there,
        // so that the output due at the end of the run is written.
        Replace(control, "24 end hour\n", "23 end hour\n");
        dir.Write("run.cntrl", control);
    }

    static std::string ReadExampleControl(const fs::path& example) {
        std::ifstream in(example / "minimal.cntrl", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void Replace(std::string& text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }

    // Starts the program on the control files and, once the first day of the
    // first run is done (the loop going, the handler armed), presses Ctrl-C
    // and waits for the menu's prompt.
    void InterruptFirstDay(fqtest::InteractiveProgram& program, const std::vector<std::string>& files,
                           int presses) const {
        // Two threads that sleep while they wait, as under ctest, so that a
        // busy machine does not stretch the run.
        ASSERT_TRUE(
            program.Start(dir.path(), DARUDIZI_PATH, files, {"OMP_NUM_THREADS=2", "OMP_WAIT_POLICY=passive"}));
        ASSERT_TRUE(program.ReadUntil("end of initialization reached", 10s)) << program.output();
        ASSERT_TRUE(program.ReadUntil("temperature 1.1.2000 23. h", 10s)) << program.output();
        for (int i = 0; i < presses; ++i) ASSERT_TRUE(program.Signal(SIGINT));
        ASSERT_TRUE(program.ReadUntil(kMenuPrompt, 5s)) << program.output();
    }

    // The data lines of the statistics file; fails on a line that is not
    // whole (seven tab-separated fields and a line end).
    std::vector<statistics_line> ReadStatistics() const {
        std::vector<statistics_line> lines;
        const std::string text = dir.Read("temperature.stat");
        std::size_t at = 0;
        int header_lines = 0;
        while (at < text.size()) {
            const auto end = text.find('\n', at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            EXPECT_NE(end, std::string::npos) << "unfinished last line: " << line;
            at = end == std::string::npos ? text.size() : end + 1;
            if (header_lines < 3) {
                ++header_lines;
                continue;
            }
            statistics_line s{};
            float zone1 = 0, zone2 = 0;
            int used = 0;
            const int fields = std::sscanf(line.c_str(), "%d\t%d\t%d\t%d\t%f\t%f\t%f%n", &s.date.year,
                                           &s.date.month, &s.date.day, &s.date.hour, &zone1, &zone2, &s.total,
                                           &used);
            EXPECT_EQ(fields, 7) << line;
            EXPECT_EQ(static_cast<std::size_t>(used), line.size()) << line;
            lines.push_back(s);
        }
        EXPECT_EQ(header_lines, 3) << text;
        return lines;
    }

    // The file holds the first n steps, each once, in order.
    void ExpectFirstSteps(const std::vector<statistics_line>& lines, std::size_t n) const {
        ASSERT_EQ(lines.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            const record_date& want = dates[i];
            const record_date& got = lines[i].date;
            ASSERT_TRUE(got.year == want.year && got.month == want.month && got.day == want.day &&
                        got.hour == want.hour)
                << "line " << i << ": " << got.day << "." << got.month << "." << got.year << " " << got.hour;
            ASSERT_NEAR(lines[i].total, StepValue(i), 5e-4) << "line " << i;
        }
    }

    // The domain cells of a binary grid; fails unless the file is whole.
    std::vector<float> ReadGridCells(const std::string& name) const {
        const std::string bytes = dir.Read(name);
        float header[12] = {};
        if (bytes.size() < sizeof header) {
            ADD_FAILURE() << name << " has " << bytes.size() << " bytes";
            return {};
        }
        std::memcpy(header, bytes.data(), sizeof header);
        const auto cells = static_cast<std::size_t>(header[0]) * static_cast<std::size_t>(header[1]);
        EXPECT_EQ(bytes.size(), sizeof header + cells * sizeof(float)) << name;
        std::vector<float> domain;
        for (std::size_t k = 0; k < cells && sizeof header + (k + 1) * sizeof(float) <= bytes.size(); ++k) {
            float v;
            std::memcpy(&v, bytes.data() + sizeof header + k * sizeof(float), sizeof v);
            if (v != header[5]) domain.push_back(v);
        }
        EXPECT_FALSE(domain.empty()) << name;
        return domain;
    }

    // The grids due at the end of the run cover exactly the first n steps:
    // the last step's values and the mean over all of them.
    void ExpectEndOfRunGrids(std::size_t n) const {
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += StepValue(i);
        for (const float v : ReadGridCells("temperature.grd")) EXPECT_FLOAT_EQ(v, StepValue(n - 1));
        for (const float v : ReadGridCells("temperature.mit")) EXPECT_NEAR(v, sum / n, 1e-4);
    }
};

enum class kept { all_steps, steps_to_stop, nothing };

struct menu_case {
    const char* answer;
    int status;
    bool flushes;     // the statistics reach their file before the run goes on
    kept statistics;  // what the statistics file holds at the end
};

const menu_case kCases[] = {
    {"1", 99, false, kept::steps_to_stop},  // the current step is the last one, with all output
    {"2", 98, false, kept::nothing},        // at once, buffers lost
    {"3", 0, true, kept::all_steps},        // flush and go on
    {"x", 0, false, kept::all_steps},       // not a digit: continue
};

TEST_F(CtrlCMenu, AnswersStopFlushOrContinueTheRun) {
    for (const menu_case& c : kCases) {
        SCOPED_TRACE(std::string("answer ") + c.answer);
        std::error_code ec;
        for (const char* f : {"temperature.stat", "temperature.grd", "temperature.mit"}) fs::remove(dir / f, ec);

        fqtest::InteractiveProgram program;
        // The second Ctrl-C comes before the menu and must change nothing.
        InterruptFirstDay(program, {"run.cntrl"}, 2);
        ASSERT_FALSE(HasFatalFailure());
        const std::size_t answered_at = program.output().find(kMenuPrompt) + std::strlen(kMenuPrompt);
        ASSERT_TRUE(program.Write(std::string(c.answer) + "\n"));

        if (c.flushes) {
            ASSERT_TRUE(program.ReadUntil(" buffer-bytes)\n", 5s, answered_at)) << program.output();
            // Held still, so that neither a later flush nor the end adds lines.
            ASSERT_TRUE(program.Signal(SIGSTOP));
            const std::vector<statistics_line> flushed = ReadStatistics();
            ASSERT_TRUE(program.Signal(SIGCONT));
            EXPECT_GE(flushed.size(), 24u);
            EXPECT_LT(flushed.size(), dates.size());
            ExpectFirstSteps(flushed, flushed.size());
        }

        const int status = program.WaitForExit(30s);
        const std::string& o = program.output();
        EXPECT_EQ(status, c.status) << o;

        const std::size_t note = o.find(kCtrlCNote);
        ASSERT_NE(note, std::string::npos) << o;
        EXPECT_EQ(o.find(kCtrlCNote, note + 1), std::string::npos) << "second Ctrl-C was not ignored\n" << o;
        const std::size_t menu = o.find(kMenuHead);
        EXPECT_EQ(o.find(kMenuHead, menu + 1), std::string::npos) << "more than one menu\n" << o;

        // What the answer printed before the next step's progress line or
        // the end of the run.
        const std::string after =
            o.substr(answered_at, std::min(o.find("temperature ", answered_at),
                                           o.find("reached end of simulation", answered_at)) -
                                      answered_at);
        EXPECT_EQ(after.find(kFlushNote) != std::string::npos, c.flushes) << after;

        const std::vector<statistics_line> lines = ReadStatistics();
        switch (c.statistics) {
            case kept::all_steps:
                ExpectFirstSteps(lines, dates.size());
                ExpectEndOfRunGrids(dates.size());
                EXPECT_NE(o.find("deleting modules...exitcode 0\n"), std::string::npos) << o;
                break;
            case kept::steps_to_stop:
                // Stopped early, every finished step in the file and the
                // grids of the end of the run written for the last of them.
                EXPECT_GE(lines.size(), 24u);
                EXPECT_LT(lines.size(), dates.size());
                ExpectFirstSteps(lines, lines.size());
                if (!lines.empty()) ExpectEndOfRunGrids(lines.size());
                EXPECT_NE(o.find("reached end of simulation sucessfully\n", answered_at), std::string::npos) << o;
                EXPECT_NE(o.find("deleting modules...exitcode 99\n"), std::string::npos) << o;
                break;
            case kept::nothing:
                EXPECT_TRUE(lines.empty());
                EXPECT_FALSE(fs::exists(dir / "temperature.grd"));
                EXPECT_FALSE(fs::exists(dir / "temperature.mit"));
                EXPECT_EQ(o.find("reached end of simulation", answered_at), std::string::npos) << o;
                EXPECT_EQ(o.find("deleting modules", answered_at), std::string::npos) << o;
                break;
        }
    }
}

// The exit status is that of the last control file: a first run stopped
// through the menu (99) and a second that ends normally give 0.
TEST_F(CtrlCMenu, ExitStatusIsThatOfTheLastRun) {
    dir.Write("second.cntrl", ReadExampleControl(fs::path(FQ_SOURCE_DIR) / "examples/minimal"));
    fqtest::InteractiveProgram program;
    InterruptFirstDay(program, {"run.cntrl", "second.cntrl"}, 1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(program.Write("1\n"));
    const int status = program.WaitForExit(30s);
    const std::string& o = program.output();
    EXPECT_EQ(status, 0) << o;
    const std::size_t second = o.find("compiling symbols in control file second.cntrl");
    ASSERT_NE(second, std::string::npos) << o;
    EXPECT_LT(ReadStatistics().size(), dates.size());  // the first run was stopped early
    EXPECT_NE(o.find("deleting modules...exitcode 0\n", second), std::string::npos) << o;
    EXPECT_EQ(o.find("exitcode 99"), std::string::npos) << o;
}

// The handler called directly on a constructed application: only a press
// that finds it installed counts. One that finds Ctrl-C ignored was bound
// for a thread before the first press was taken and runs late, possibly
// while the menu waits with the run state back at 0.
TEST(CtrlCHandler, OnlyAPressThatFindsItInstalledCounts) {
    fqtest::ScratchDir dir;
    for (const auto& e : fs::directory_iterator(fs::path(FQ_SOURCE_DIR) / "examples/minimal"))
        if (e.path().extension() == ".asc" || e.path().extension() == ".cntrl")
            fs::copy_file(e.path(), dir / e.path().filename());
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    std::ostringstream os;
    char program[] = "darudizi";
    char control[] = "minimal.cntrl";
    char* argv[] = {program, control, nullptr};
    auto app = std::make_unique<ModellApplication>(os, 2, argv, 1);
    current_application.store(app.get());
    struct sigaction saved {};
    sigaction(SIGINT, nullptr, &saved);

    using handler = void (*)(int);
    const handler installed = OnCtrlC;
    struct handler_case {
        handler disposition;  // what the press finds
        int run_state;
        int run_state_after;
        handler disposition_after;
    };
    const handler_case cases[] = {
        {installed, 0, 1, SIG_IGN},    // taken: the menu is due
        {installed, 99, 99, SIG_IGN},  // already stopping
        {SIG_IGN, 0, 0, SIG_IGN},    // late: the menu or a file operation holds Ctrl-C
        {SIG_DFL, 0, 0, SIG_DFL},    // after a grid read: left at the default
    };
    for (const handler_case& c : cases) {
        struct sigaction set {};
        set.sa_handler = c.disposition;
        sigemptyset(&set.sa_mask);
        sigaction(SIGINT, &set, nullptr);
        app->run_state = c.run_state;
        OnCtrlC(SIGINT);
        struct sigaction now {};
        sigaction(SIGINT, nullptr, &now);
        EXPECT_EQ(app->run_state, c.run_state_after) << c.run_state;
        EXPECT_EQ(now.sa_handler, c.disposition_after) << c.run_state;
    }

    sigaction(SIGINT, &saved, nullptr);
    current_application.store(nullptr);
    app->ClearMemory();
    app.reset();
    fs::current_path(before);
}

}  // namespace
