/*
 * Runs the program in a scratch folder and checks what a caller can observe: the exit status, the
 * printed lines in their order and the files left behind. Two helpers, one turning an error code
 * into an exit status and one cleaning version text, are called directly. The division test needs
 * a process of its own, because its success is the end of that process. The later tests hand over
 * control files and tell from the code, the output and the .$$$ file how far the run came.
 */
#include "app/program_entry.h"

#include <gtest/gtest.h>

#include "app/signal_handlers.h"
#include "support/run_program.h"

namespace {

TEST(Darudizi, WithoutArgumentsPrintsUsageAndExitsWith2) {
    fqtest::ScratchDir dir;
    const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), "");
    EXPECT_EQ(r.status, 2);
    const std::string& o = r.output;
    const auto banner = o.find("\n----------------------------------------------------------------------------\n"
                               "Fluvo-QOR \nVersion: ");
    const auto build = o.find("file modapuzr, compiled at ");
    const auto usage = o.find("\nusage: darudizi <1.cntrl-file> [<2.cntrl-file> ... [n.cntrl-file]]\n");
    const auto caught = o.find("exceptions in ModellApplication::init() caught!\n");
    const auto top = o.find("Execption 2 caught at top level!\nProgram aborted with exit code 2\n");
    // These stop the test before the order is compared: npos is the largest size_t, so a missing
    // last text would otherwise still count as standing after the one before it.
    ASSERT_NE(banner, std::string::npos) << o;
    ASSERT_NE(build, std::string::npos) << o;
    ASSERT_NE(usage, std::string::npos) << o;
    ASSERT_NE(caught, std::string::npos) << o;
    ASSERT_NE(top, std::string::npos) << o;
    EXPECT_LT(banner, build);
    EXPECT_LT(build, usage);
    EXPECT_LT(usage, caught);
    EXPECT_LT(caught, top);
    EXPECT_EQ(o.find('$'), std::string::npos);  // version keywords are unwrapped
    EXPECT_EQ(o.find("Version: Version"), std::string::npos);
    EXPECT_NE(o.find("\nVersion: 0.1.0, LastChange: "), std::string::npos) << o;
    EXPECT_EQ(o.find("exitcode"), std::string::npos);
    EXPECT_NE(o.find("\n---------------------------------------------------------------------------\nfile modapuzr"),
              std::string::npos);  // closing rule of 75 '-'
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // no file is opened or made
}

TEST(ExitStatus, CodesOutsideEightBitsNeverReadAsSuccess) {
    // An exit status keeps only the low eight bits, so 256 and 512 would reach the shell as 0. The
    // helper is for failures, which is why 0 itself must also come out as 255.
    const std::pair<int, int> cases[] = {{2, 2}, {1, 1}, {255, 255}, {256, 255}, {512, 255}, {0, 255}, {-1, 255}};
    for (auto [code, status] : cases) EXPECT_EQ(ExitStatusFor(code), status) << code;
}

TEST(VersionText, EveryDollarIsRemoved) {
    // Five dollar signs go and nothing else: the blanks around the second one both stay, hence two
    // blanks before the x.
    EXPECT_EQ(PrintableVersionText("$Revision: 7 $ $$x$"), "Revision: 7  x");
}

// The sanitizer build must let the division reach the processor, which
// raises the signal under test, instead of reporting it first.
__attribute__((no_sanitize("integer-divide-by-zero"))) int Divide(int a, int b) {
    return a / b;
}

TEST(FloatingPointSignal, IntegerDivisionByZeroEndsTheProcessInsteadOfHanging) {
    // In this style the child starts the test binary afresh instead of going on from a bare fork,
    // so threads of the parent cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The handlers and the alarm are set inside the statement, so they act on the child alone. The
    // volatile operands keep the compiler from working out the division beforehand. SIGFPE is 8,
    // which gives 136.
    EXPECT_EXIT(
        {
            InstallSignalHandlers();
            alarm(10);  // a hang would end as SIGALRM, not with the status below
            volatile int zero = 0;
            volatile int r = Divide(7, zero);
            (void)r;
        },
        ::testing::ExitedWithCode(136), "");  // 128 + SIGFPE, as documented
}

}  // namespace

#include "control/control_text.h"

namespace {

TEST(Darudizi, MissingControlFileStopsWith28AndSkipsTheRest) {
    fqtest::ScratchDir dir;
    // The second file exists, so a missing second.$$$ shows that the run stopped and not that
    // there was nothing to compile.
    dir.Write("second.cntrl", fqtest::GeneralSections() + fqtest::ModelTime());
    const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), "missing.cntrl second.cntrl");
    EXPECT_EQ(r.status, 28) << r.output;
    EXPECT_NE(r.output.find("exceptions in ModellApplication::init() caught!\n"
                            "Execption 28 caught at top level!\nProgram aborted with exit code 28\n"),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "second.$$$"));  // never reached
}

TEST(Darudizi, ControlFileIsCompiledBesideItselfBeforeTheUnbuiltStages) {
    fqtest::ScratchDir dir;
    std::filesystem::create_directories(dir / "run.1");
    const std::string grid = "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value -1\n3 4\n";
    // The folder has a dot and the grid has no extension: a derived name cut at the last dot of
    // the whole path would lose "1/zones" and miss the folder.
    dir.Write("run.1/zones", grid);
    dir.Write("run.1/dem.asc", grid);
    dir.Write("run.1/basin.cntrl", fqtest::GeneralSections() +
                                       "[zone_grid]\nrun.1/zones\n[elevation_model]\nrun.1/dem.asc\n"
                                       "[standard_grids]\n0\n[variable_grids]\n0\n" +
                                       fqtest::ModelTime() + "[radiation_correction]\n0 off\n[irrigation]\n0 off\n"
                                       "[landuse_table]\n0 land uses\n[soil_table]\n0 soil types\n");
    const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), "run.1/basin.cntrl");
    // The first meteorological variable has no section of its own.
    EXPECT_EQ(r.status, 17) << r.output;
    EXPECT_NE(r.output.find("file defltuzr, compiled at "), std::string::npos);
    EXPECT_NE(r.output.find("[temperature](EOF)"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "run.1/basin.$$$"));
    // The grid set-up ran, but the set-up failed: its derived grids, written
    // beside the zone grid only once a set-up has succeeded, are not there.
    EXPECT_FALSE(std::filesystem::exists(dir / "run.1/zones.$rca"));
    EXPECT_FALSE(std::filesystem::exists(dir / "run.1/zones.$cy"));
}

}  // namespace
