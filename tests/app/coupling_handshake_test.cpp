// The handshake with an external model: the wait for its semaphore file,
// the semaphore file written after an export, when exchanges fall due, and
// whole runs coupled to a second process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/coupling_schedule.h"
#include "app/file_polling.h"
#include "app/modapuzr.h"
#include "app/semaphore_file.h"
#include "support/in_process_application.h"
#include "support/run_program.h"
#include "support/thrown_code.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Processor time of the calling thread only: what other threads or a busy
// machine use does not count, and a thread that sleeps uses next to none.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

TEST(FilePolling, TheWaitSleepsForItsTicksOfWallTime) {
    const double cpu = ThreadCpuSeconds();
    const auto start = clock_type::now();
    fq::WaitWallTicks(300000);  // 0.3 s
    const double wall = std::chrono::duration<double>(clock_type::now() - start).count();
    const double used = ThreadCpuSeconds() - cpu;
    EXPECT_GE(wall, 0.3);
    EXPECT_LT(wall, 2.0);
    EXPECT_LT(used, 0.1 * wall) << "the wait spun the processor";
    // Intervals of 0 or less still sleep: a thousand of them take at least 0.1 s.
    const auto short_start = clock_type::now();
    for (int i = 0; i < 500; ++i) {
        fq::WaitWallTicks(0);
        fq::WaitWallTicks(-5);
    }
    EXPECT_GE(std::chrono::duration<double>(clock_type::now() - short_start).count(), 0.1);
}

TEST(SemaphoreFile, ContentUnchangedWithoutLineEndAndReplacingTheOldFile) {
    fqtest::ScratchDir dir;
    fs::create_directories(dir / "exchange");
    const std::string target = (dir / "exchange/model.ready").string();
    dir.Write("exchange/model.ready", "an older and longer content\n");
    std::ostringstream os;
    fq::WriteSemaphoreFile(os, target, "ready");
    EXPECT_EQ(dir.Read("exchange/model.ready"), "ready");
    EXPECT_EQ(os.str(), "");
    // The temporary file stood beside the target and is gone.
    EXPECT_EQ(fq::TemporarySemaphorePath(target), (dir / "exchange/Fluvo_QOR_temporary_semaphore.file").string());
    EXPECT_EQ(fq::TemporarySemaphorePath("model.ready"), "Fluvo_QOR_temporary_semaphore.file");
    EXPECT_FALSE(fs::exists(dir / "exchange/Fluvo_QOR_temporary_semaphore.file"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "exchange"), fs::directory_iterator()), 1);
}

TEST(SemaphoreFile, AFileThatCannotBeWrittenOrRenamedIsReportedWith1002) {
    fqtest::ScratchDir dir;
    fs::create_directories(dir / "busy/inside");  // a folder in the way of the rename
    struct Case {
        std::string target;
        std::string message;
    } cases[] = {
        {(dir / "missing/model.ready").string(),
         "error creating semaphore file " + (dir / "missing/Fluvo_QOR_temporary_semaphore.file").string()},
        {(dir / "busy").string(), "error renaming semaphore file " +
                                      (dir / "Fluvo_QOR_temporary_semaphore.file").string() + " to " +
                                      (dir / "busy").string()},
    };
    for (const Case& c : cases) {
        std::ostringstream os;
        EXPECT_THROWS_CODE(fq::WriteSemaphoreFile(os, c.target, "ready"), 1002) << c.target;
        EXPECT_EQ(os.str().find(c.message), 0u) << os.str();
    }
    EXPECT_FALSE(fs::exists(dir / "Fluvo_QOR_temporary_semaphore.file"));
}

TEST(CouplingSchedule, ExchangesFallDueByTheIntervalLetter) {
    const fq::calendar_date last{24, 31, 12, 2000};
    const fq::calendar_date never{-1, -1, -1, -1};
    const fq::calendar_date same_day{5, 31, 12, 2000};
    const fq::calendar_date new_year{1, 1, 1, 2001};
    struct Case {
        char letter;
        fq::calendar_date date, last;
        bool due;
    } cases[] = {
        {'I', last, last, true},       {'H', last, last, false},     {'H', same_day, last, true},
        {'D', same_day, last, false},  {'D', new_year, last, true},  {'M', same_day, last, false},
        {'Y', new_year, last, true},   {'Y', same_day, never, true}, {'X', new_year, last, false},
    };
    for (const Case& c : cases) EXPECT_EQ(fq::ExchangeDue(c.letter, c.date, c.last), c.due) << c.letter;

    const fq::ended_periods in_day = fq::EndedPeriods(same_day, last, false);
    EXPECT_FALSE(in_day.day || in_day.month || in_day.year);
    const fq::ended_periods year_end = fq::EndedPeriods(new_year, last, false);
    EXPECT_TRUE(year_end.day && year_end.month && year_end.year);
    const fq::ended_periods run_end = fq::EndedPeriods(same_day, last, true);
    EXPECT_TRUE(run_end.day && run_end.month && run_end.year);
}

const char kControl[] = "coupled.cntrl";

// The minimal example with the coupling on: it reads the albedo from the
// external model and hands back its sum, mean and running total.
std::string CouplingSection(const std::string& wait_interval = "100") {
    return "[ExternalCoupling]\n"
           "1 Coupling mode\n"
           "external.ready name of the semaphore file\n" +
           wait_interval +
           " wait interval for scanning for external grids\n"
           "I Coupling mode for external grids (I, H, D, M or Y)\n"
           "60 the external model's timestep in minutes\n"
           "1 number external grids (to read)\n"
           "albedo_in.asc albedo 0 1\n"
           "3 number external grids (to write)\n"
           "out/albedo_sum albedo Sum\n"
           "out/albedo_mean albedo Mean\n"
           "out/albedo_total albedo SumTotal_DMY\n"
           "0 number external Stats (to write)\n"
           "out/model.ready semaphore file name for informing the external model\n"
           "done semaphore Content for informing the external model\n";
}

struct CoupledExample : ::testing::Test {
    fqtest::ScratchDir dir;

    CoupledExample() {
        for (const auto& e : fs::directory_iterator(fs::path(FQ_SOURCE_DIR) / "examples/minimal"))
            if (e.path().extension() == ".asc" || e.path().extension() == ".cntrl")
                fs::copy_file(e.path(), dir / e.path().filename());
        fs::create_directories(dir / "out");
        dir.Write(kControl, dir.Read("minimal.cntrl") + CouplingSection());
        // The external model's grid: the example's albedo plus 0.1.
        dir.Write("albedo_in.asc", "ncols 3\nnrows 3\nxllcorner 3400000\nyllcorner 5200000\ncellsize 500\n"
                                   "NODATA_value -9999\n0.3 0.3 0.3\n0.3 0.3 0.3\n0.3 0.3 0.3\n");
    }
};

TEST_F(CoupledExample, ARunWaitsForTheSecondProcessThenExchangesAndSignals) {
    std::thread external([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        dir.Write("external.ready", "");
    });
    const auto start = clock_type::now();
    const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), kControl);
    const double wall = std::chrono::duration<double>(clock_type::now() - start).count();
    external.join();

    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_GE(wall, 1.0);
    const auto waiting = r.output.find("waiting for external synchronisation file external.ready...found it! \n"
                                       "reading albedo_in.asc for defaults...\n");
    ASSERT_NE(waiting, std::string::npos) << r.output;
    EXPECT_LT(r.output.find("end of initialization reached...\n"), waiting);

    // The import: the semaphore file is deleted, the grid kept under the
    // date of the exchange (none without meteorological input).
    EXPECT_FALSE(fs::exists(dir / "external.ready"));
    EXPECT_FALSE(fs::exists(dir / "albedo_in.asc"));
    int stamped = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
        stamped += e.path().filename().string().starts_with("albedo_in.asc_-9999_-9999_-9999_-9999_") ? 1 : 0;
    EXPECT_EQ(stamped, 1);

    // The export of the one step, which ends the run and so every period.
    EXPECT_EQ(dir.Read("out/model.ready"), "done");
    EXPECT_FALSE(fs::exists(dir / "Fluvo_QOR_temporary_semaphore.file"));
    EXPECT_FALSE(fs::exists(dir / "out/Fluvo_QOR_temporary_semaphore.file"));
    for (const char* name : {"out/albedo_sum", "out/albedo_mean", "out/albedo_total",
                             "out/SumTotal_EndOf_Day_-9999_-9999_-9999_albedo_total",
                             "out/SumTotal_EndOf_Month_-9999_-9999_albedo_total",
                             "out/SumTotal_EndOf_Year_-9999_albedo_total"}) {
        const std::string grid = dir.Read(name);
        ASSERT_EQ(grid.size(), 48u + 9u * 4u) << name;
        float cells[9];
        std::memcpy(cells, grid.data() + 48, sizeof cells);
        EXPECT_EQ(cells[0], -9999.0f) << name;  // outside the zones
        EXPECT_FLOAT_EQ(cells[4], 0.3f) << name;
    }
}

TEST_F(CoupledExample, AMissingInternalGridStopsTheSetUpWith1004) {
    dir.Write(kControl, dir.Read("minimal.cntrl") + [] {
        std::string s = CouplingSection();
        s.replace(s.find("albedo_in.asc albedo"), 20, "albedo_in.asc Albedo");
        return s;
    }());
    const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), kControl);
    EXPECT_EQ(r.status, 255) << r.output;  // the code does not fit an exit status
    EXPECT_NE(r.output.find("Program aborted with exit code 1004\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("error looking for internal grid to read from albedo_in.asc, with internal name "
                            "\"Albedo\""),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("waiting for external"), std::string::npos);
}

// The submodels index the land-use table with the grid's values in every
// step: an import must hold entries of it (the set-up's positions, here
// only 1) in every domain cell; outside the domain anything goes.
TEST_F(CoupledExample, AnImportIntoTheLandUseGridHoldsEntriesOfTheTable) {
    std::string section = CouplingSection();
    section.replace(section.find("albedo_in.asc albedo 0 1"), 24, "landuse_in.asc landuse1 0 2");
    dir.Write(kControl, dir.Read("minimal.cntrl") + section);
    const std::string head = "ncols 3\nnrows 3\nxllcorner 3400000\nyllcorner 5200000\ncellsize 500\n"
                             "NODATA_value -9999\n77 1 1\n";
    struct Case {
        const char* rows;  // rows 2 and 3
        int status;
        const char* refused;  // the cell and value named, or none
    } cases[] = {
        {"1 1 1\n1 1 1\n", 0, nullptr},
        {"1 1 1\n1 3 1\n", 31, "row 3, column 2 holds 3, "},  // the table's code, not its entry
        {"1 0.5 1\n1 1 1\n", 31, "row 2, column 2 holds 0.5, "},
        {"1 1 1\n1 1 -9999\n", 31, "row 3, column 3 holds -9999, "},
        {"1 1 1\n1 3000000 1\n", 31, "row 3, column 2 holds 3e+06, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        dir.Write("landuse_in.asc", head + c.rows);
        dir.Write("external.ready", "");
        const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), kControl);
        EXPECT_EQ(r.status, c.status) << r.output;
        if (c.refused == nullptr) continue;
        EXPECT_NE(r.output.find(std::string("external grid landuse_in.asc for landuse1: ") + c.refused +
                                "which is no entry of the land use table (1 to 1)\n"),
                  std::string::npos)
            << r.output;
        EXPECT_TRUE(fs::exists(dir / "landuse_in.asc"));  // kept for inspection
    }
}

// The application built in-process, to drive its wait directly.
struct CoupledApplication : CoupledExample {
    fqtest::in_process_application run{dir.path(), kControl};
    std::ostringstream& os = run.os;
    std::unique_ptr<ModellApplication>& app = run.app;
};

TEST_F(CoupledApplication, AFileThatIsThereIsFoundOnTheSameLine) {
    dir.Write("here.ready", "");
    os.str("");
    EXPECT_TRUE(app->WaitForFile("here.ready", 100));
    EXPECT_EQ(os.str(), "waiting for external synchronisation file here.ready...found it! \n");
    EXPECT_TRUE(fs::exists(dir / "here.ready"));  // only looked at
}

// A wait of 10 ms intervals for a file that comes a second later: the
// waiting thread sleeps between its looks.
TEST_F(CoupledApplication, TheWaitForTheExternalModelSleeps) {
    // Clocks first: the file cannot appear less than a second after them.
    const double cpu = ThreadCpuSeconds();
    const auto start = clock_type::now();
    std::thread external([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        dir.Write("later.ready", "");
    });
    EXPECT_TRUE(app->WaitForFile("later.ready", 10000));
    const double wall = std::chrono::duration<double>(clock_type::now() - start).count();
    const double used = ThreadCpuSeconds() - cpu;
    external.join();
    EXPECT_GE(wall, 1.0);
    // A busy wait would keep the thread running for most of the second.
    EXPECT_LT(used, 0.25 * wall) << "the wait spun the processor";
}

TEST_F(CoupledApplication, ACtrlCDuringTheWaitShowsItsMenuAndAnswer0WaitsOn) {
    const std::string menu = "\n\nCtrl-C pressed while waiting for later.ready\nCancel the model? \n0 = no "
                             "(continue)\n2 = cancel now without saving buffers!\n\nchoose one of the above options: ";
    for (const char* answer : {"0\n", "7\n", "1\n", ""}) {
        os.str("");
        std::istringstream in(answer);
        app->menu_input = &in;
        app->run_state = 1;
        std::thread external([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            dir.Write("later.ready", "");
        });
        EXPECT_TRUE(app->WaitForFile("later.ready", 1000));
        external.join();
        fs::remove(dir / "later.ready");
        EXPECT_EQ(os.str(), "waiting for external synchronisation file later.ready..." + menu + "found it! \n")
            << answer;
        EXPECT_EQ(app->run_state, 0) << answer;
    }
    // A stop chosen before the step survives the wait without a menu.
    os.str("");
    app->run_state = 99;
    dir.Write("later.ready", "");
    EXPECT_TRUE(app->WaitForFile("later.ready", 1000));
    EXPECT_EQ(app->run_state, 99);
    EXPECT_EQ(os.str().find("Ctrl-C pressed"), std::string::npos);
    app->run_state = 0;
}

fs::path child_dir;

TEST_F(CoupledApplication, Answer2EndsTheProcessAt98) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            child_dir = dir.path();
            std::atexit([] {
                std::error_code ec;
                fs::current_path(fs::temp_directory_path(), ec);
                fs::remove_all(child_dir, ec);
            });
            std::istringstream in("2\n");
            app->menu_input = &in;
            app->run_state = 1;
            app->WaitForFile("never.ready", 1000);
        },
        ::testing::ExitedWithCode(98), "");
}

TEST_F(CoupledApplication, TheTimeLoopImportsBeforeAndExportsAfterItsStep) {
    dir.Write("external.ready", "");
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(app->last_exchange_year, -9999);  // the date of the step, without meteorological input
    EXPECT_FALSE(fs::exists(dir / "external.ready"));
    EXPECT_EQ(dir.Read("out/model.ready"), "done");
    EXPECT_NE(os.str().find("found it! \nreading albedo_in.asc for defaults...\n"), std::string::npos) << os.str();
}

}  // namespace
