#include "app/modapuzr.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/signal_handlers.h"
#include "meteo/precicorr.h"
#include "support/thrown_code.h"
#include "surface/snowmod.h"
#include "support/in_process_application.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

const char kControl[] = "minimal.cntrl";

// The shipped minimal example copied into a scratch folder, so that its
// relative paths hold and its output lands there, as in the README run.
struct MinimalExample : ::testing::Test {
    fqtest::ScratchDir dir;

    MinimalExample() {
        for (const auto& e : fs::directory_iterator(fs::path(FQ_SOURCE_DIR) / "examples/minimal"))
            if (e.path().extension() == ".asc" || e.path().extension() == ".cntrl")
                fs::copy_file(e.path(), dir / e.path().filename());
    }
    std::string Control() const { return dir.Read(kControl); }
    // A copy of the control file with one piece of text replaced.
    void WriteVariant(const std::string& name, const std::string& from, const std::string& to) const {
        std::string text = Control();
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        dir.Write("" + name, text.replace(at, from.size(), to));
    }
};

TEST_F(MinimalExample, RunsToTheEndWithExitCode0) {
    const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), kControl);
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string& o = r.output;
    const auto init = o.find("end of initialization reached...\n");
    const auto end = o.find("reached end of simulation sucessfully\nif () free memory ...o.k.\n\n");
    const auto deleting = o.find("deleting modules...exitcode 0\n");
    ASSERT_NE(init, std::string::npos) << o;
    ASSERT_NE(end, std::string::npos) << o;
    ASSERT_NE(deleting, std::string::npos) << o;
    EXPECT_LT(init, end);
    EXPECT_LT(end, deleting);
    EXPECT_TRUE(fs::exists(dir / "minimal.$$$"));
}

TEST_F(MinimalExample, TwoControlFilesRunInTurn) {
    dir.Write("second.cntrl", Control());
    const fqtest::ProgramResult r =
        fqtest::RunDarudizi(dir.path(), std::string(kControl) + " second.cntrl");
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string& o = r.output;
    const auto first = o.find("deleting modules...");
    ASSERT_NE(first, std::string::npos) << o;
    const auto second_start = o.find("compiling symbols in control file second.cntrl");
    ASSERT_NE(second_start, std::string::npos) << o;
    EXPECT_LT(first, second_start);
    EXPECT_NE(o.find("end of initialization reached...", second_start), std::string::npos);
    EXPECT_EQ(o.find("exitcode"), o.rfind("exitcode"));  // once, after the last run
    EXPECT_NE(o.find("deleting modules...exitcode 0\n", second_start), std::string::npos);
}

TEST_F(MinimalExample, MissingSecondFileEndsWith28AfterTheFirstFinished) {
    const fqtest::ProgramResult r =
        fqtest::RunDarudizi(dir.path(), std::string(kControl) + " missing.cntrl");
    EXPECT_EQ(r.status, 28) << r.output;
    const std::string& o = r.output;
    const auto released = o.find("o.k.\n\ndeleting modules...");
    const auto failed = o.find("exceptions in ModellApplication::init() caught!\n"
                               "Execption 28 caught at top level!\nProgram aborted with exit code 28\n");
    ASSERT_NE(released, std::string::npos) << o;
    ASSERT_NE(failed, std::string::npos) << o;
    EXPECT_LT(released, failed);
    EXPECT_EQ(o.find("exitcode"), std::string::npos);
}

struct Refusal {
    const char* what;
    const char* from;
    const char* to;
    const char* message;  // names the section or grid refused
};

const Refusal kRefusals[] = {
};

TEST_F(MinimalExample, EveryUnbuiltPartIsRefusedNamingItsSection) {
    for (const Refusal& c : kRefusals) {
        WriteVariant("variant.cntrl", c.from, c.to);
        const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), "variant.cntrl");
        EXPECT_EQ(r.status, 104) << c.what << "\n" << r.output;
        const auto named = r.output.find(c.message);
        ASSERT_NE(named, std::string::npos) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find("not supported yet", named), std::string::npos) << c.what << "\n" << r.output;
        EXPECT_EQ(r.output.find("end of initialization reached"), std::string::npos) << c.what;
    }
}

// The routing's set-up is built; without the soil model it has no runoff to
// route.
TEST_F(MinimalExample, RoutingWithoutTheSoilModelHasNoDischarges) {
    WriteVariant("variant.cntrl", "[routing_model]\n0 method",
                 "[routing_model]\n1 method\n60 time step\n10 100 10 1 classes\nq.sta 0 statistics\n"
                 "obs.dat observed\n0 descriptors\n0 offset\nno routing descriptions\n[routing_unused]\n0 method");
    const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), "variant.cntrl");
    EXPECT_EQ(r.status, 43) << r.output;
    EXPECT_NE(r.output.find("number inbetween areas (routings)    : 0\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("No valid discharges for discharge routing!\n"), std::string::npos) << r.output;
}

TEST_F(MinimalExample, RegressionRegionsAreRankedAndTheirBlendingGridsWritten) {
    std::string text = Control();
    const std::string from = "2 standard grids\n";
    text.replace(text.find(from), from.size(), "3 standard grids\nzones.asc regression_regions 0\n");
    text += "[region_transition_distance]\n600 transition distance (if using a region grid) \n";
    dir.Write("variant.cntrl", text);
    const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), "variant.cntrl");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("ranking regions from zones.asc for defaults\ngenerating region weight grids\n"),
              std::string::npos)
        << r.output;
    for (const char* file : {"zones.$w1", "zones.$r2", "zones.$w2"}) EXPECT_TRUE(fs::exists(dir / file)) << file;
    EXPECT_FALSE(fs::exists(dir / "zones.$r3"));

    // Without the transition distance the run stops in set-up.
    dir.Write("variant.cntrl", text.substr(0, text.find("[region_transition_distance]")));
    const fqtest::ProgramResult missing = fqtest::RunDarudizi(dir.path(), "variant.cntrl");
    EXPECT_EQ(missing.status, 17) << missing.output;
    EXPECT_NE(missing.output.find("[region_transition_distance]"), std::string::npos) << missing.output;
}

// Two variables interpolated every step; a variable whose records fall one
// step behind the first variable's ends the run with 52.
TEST_F(MinimalExample, MeteorologicalVariablesAreInterpolatedEveryStep) {
    const std::string head = "stations\nYY MM DD HH 400 500\nYY MM DD HH 3400250 3401000\n"
                             "YY MM DD HH 5200250 5201000\nYY MM DD HH a b\n";
    dir.Write("temp.txt", head + "2000 1 1 0 3.5 4\n2000 1 1 1 3 4\n2000 1 1 2 3 4\n");
    auto section = [](const std::string& name, const std::string& file) {
        return std::string("[").append(name).append("]\n1 method\n").append(file).append(
            " stations\nnone.txt\n").append(name).append(
            ".grd\n1\n1\n").append(name).append(".stat 0\n9999\n2\n0.5\n50000\n0\n1\n-100\n100\n-100\n100\n0 SzenUse\n");
    };
    for (const bool lagging : {false, true}) {
        dir.Write("wind.txt", head + (lagging ? "2000 1 1 0 1 2\n2000 1 1 0 1 2\n2000 1 1 1 1 2\n"
                                              : "2000 1 1 0 1 2\n2000 1 1 1 1 2\n2000 1 1 2 1 2\n"));
        WriteVariant("variant.cntrl", "0 meteorological variables\n[meteo_names]\n",
                     "2 meteorological variables\n[meteo_names]\ntemperature the air temperature\nwind_speed\n" +
                         section("temperature", "temp.txt") + section("wind_speed", "wind.txt"));
        const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), "variant.cntrl");
        if (lagging) {
            EXPECT_EQ(r.status, 52) << r.output;
            EXPECT_NE(r.output.find("error in date columns of wind_speed\n"), std::string::npos) << r.output;
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.output;
        // The screen shows the day's last step only (interval 24, shift 1).
        EXPECT_EQ(r.output.find("temperature 1.1.2000 0. h"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("not supported yet"), std::string::npos) << r.output;
        // Each grid holds the last step: the inverse-square-distance mean of
        // its last record (3 and 4, 1 and 2) at the cells' lower-left
        // corners, the coordinates of the cells; a cell on a station weighs
        // it 1. Cell (1,1) lies outside the zones.
        const double sx[2] = {3400250, 3401000}, sy[2] = {5200250, 5201000};
        for (const auto& [grid, last] : {std::pair<const char*, std::array<double, 2>>{"temperature.grd", {3, 4}},
                                         {"wind_speed.grd", {1, 2}}}) {
            const std::string bytes = dir.Read(grid);
            ASSERT_EQ(bytes.size(), 48u + 9u * 4u) << grid;
            float cells[9];
            std::memcpy(cells, bytes.data() + 48, sizeof cells);
            EXPECT_EQ(cells[0], -9999.0f) << grid;
            for (int k = 1; k < 9; ++k) {
                const double x = 3400000 + 500 * (k % 3), y = 5201000 - 500 * (k / 3);
                double weights = 0, sum = 0;
                for (int s = 0; s < 2; ++s) {
                    const double d2 = (x - sx[s]) * (x - sx[s]) + (y - sy[s]) * (y - sy[s]);
                    const double w = 1.0 / (d2 == 0 ? 1.0 : d2);
                    weights += w;
                    sum += w * last[s];
                }
                EXPECT_NEAR(cells[k], sum / weights, 1e-5) << grid << " cell " << k;
            }
        }
    }
}

TEST_F(MinimalExample, PrecipitationCorrectionWithoutPrecipitationIsNotedAndOff) {
    WriteVariant("variant.cntrl", "0 do_it (off)", "1 do_it (on)");
    const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), "variant.cntrl");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(dir.Read("modell.log").find("Es erfolgt keine Niederschlagskorrektur, da [Niederschlag] in "
                                          "variant.$$$ nicht gefunden wurde!\n\n"),
              std::string::npos);
}

TEST_F(MinimalExample, PrecipitationCorrectionWithoutItsControlFileIs28) {
    int status = -1;
    const std::vector<std::string> names = {"", "temperature", "precipitation"};
    std::ostringstream missing_os;
    precicorrclass missing(status, missing_os, nullptr, names, (dir / "nothing.$$$").string(), 2, 0, nullptr,
                           nullptr);
    EXPECT_EQ(status, 28);
    EXPECT_NE(missing_os.str().find("Fehler beim Oeffnen "), std::string::npos);
}

// The application built in-process in the scratch folder, to drive its
// loop and menu directly.
struct Application : MinimalExample {
    fqtest::in_process_application run{dir.path(), kControl};
    std::ostringstream& os = run.os;
    std::unique_ptr<ModellApplication>& app = run.app;
};

struct MenuCase {
    const char* input;
    int result;
};

TEST_F(Application, CtrlCMenuAnswersThatGoOnOrStopAfterTheStep) {
    // Without meteorological variables the loop makes one pass, so each
    // run below is exactly one step behind one menu.
    const MenuCase cases[] = {{"1 rest\n", 99}, {"3\n", 0}, {"0\n", 0}, {"7\n", 0}, {"x\n", 0}, {"", 0}};
    for (const MenuCase& c : cases) {
        os.str("");
        app->end_of_data = 0;
        app->run_state = 1;
        std::istringstream in(c.input);
        app->menu_input = &in;
        EXPECT_EQ(app->run(), c.result) << c.input;
        EXPECT_NE(os.str().find("\n\nCtrl-C: cancel the model? \n0 = no (continue)\n1 = cancel with next interval "
                                "(writing all grids and buffers)\n2 = cancel now without saving buffers!\n3 = "
                                "flush buffers and go on\n\nchoose one of the above options: "),
                  std::string::npos)
            << c.input;
        if (c.result == 99) {
            std::string rest;
            std::getline(in, rest);
            EXPECT_EQ(rest, " rest");  // the rest of the line waits for a later menu
        }
    }
    app->ClearMemory();  // after answer 1 the run still ends through the release
    EXPECT_NE(os.str().find("deleting modules..."), std::string::npos);
}

// The scratch folder of a child that ends the process itself.
fs::path child_dir;

TEST_F(Application, CtrlCMenuAnswer2EndsTheProcessAt98) {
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
            app->run();
        },
        ::testing::ExitedWithCode(98), "");
}

TEST_F(Application, WithoutPendingCtrlCNoMenuIsShown) {
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(os.str().find("Ctrl-C: cancel"), std::string::npos);
    EXPECT_EQ(app->end_of_data, 1);
}

// The handler called with made-up fault records: a resumable fault flags
// the eight submodels and is reported once until the soil model's flag is
// back at 0; the same address faulting twice in a row cannot be resumed.
TEST_F(Application, FloatingPointFaultFlagsTheSubmodelsAndAResumedFaultAgainAborts) {
    static char code[4];  // stands for four faulting instructions
    for (volatile std::sig_atomic_t* f : app->fpe_flags) {
        ASSERT_NE(f, nullptr);
        *f = 0;
    }
    current_application.store(app.get());
    siginfo_t info{};
    info.si_signo = SIGFPE;
    info.si_code = FPE_FLTDIV;
    const auto fault_at = [&](char* where) {
        info.si_addr = where;
        ::testing::internal::CaptureStdout();
        OnFloatingPointError(SIGFPE, &info, nullptr);
        return ::testing::internal::GetCapturedStdout();
    };
    EXPECT_EQ(fault_at(&code[0]), "floating point error\n");
    for (volatile std::sig_atomic_t* f : app->fpe_flags) EXPECT_EQ(*f, 1);
    *app->fpe_flags[1] = 2;  // one submodel has printed its report
    EXPECT_EQ(fault_at(&code[1]), "");  // the soil model's report is still due
    EXPECT_EQ(*app->fpe_flags[1], 2);
    *app->fpe_flags[ModellApplication::kSoilFpeFlag] = 0;
    EXPECT_EQ(fault_at(&code[2]), "floating point error\n");
    EXPECT_EQ(*app->fpe_flags[1], 1);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The child ends without its destructors: leave no folder behind.
            std::error_code ec;
            fs::current_path(fs::temp_directory_path(), ec);
            fs::remove_all(dir.path(), ec);
            fault_at(&code[3]);
            fault_at(&code[3]);
        },
        ::testing::ExitedWithCode(136), "");
    current_application.store(nullptr);
}

bool unwritable_snow_released = false;

// A snow model whose statistics cannot be written.
class unwritable_snow : public schneemodellklasse {
public:
    using schneemodellklasse::schneemodellklasse;
    void FlushStatistics() override { throw 61; }
    void Release() override {
        unwritable_snow_released = true;
        schneemodellklasse::Release();
    }
};

TEST_F(Application, ReleaseGoesOnPastAFailingComponentAndThrowsItsCode) {
    app->snow->Release();
    delete app->snow;
    int status = -1;
    model_context off;  // no zones: taken over as a switched-off module
    auto* snow = new unwritable_snow(status, os, app->registry, app->registry_capacity, "snow_model", off);
    ASSERT_EQ(status, 0);
    app->snow = snow;
    unwritable_snow_released = false;
    current_application.store(app.get());
    os.str("");
    EXPECT_THROWS_CODE(app->ClearMemory(), 61);
    EXPECT_TRUE(unwritable_snow_released);  // its failed flush did not cost its release
    EXPECT_EQ(app->snow, nullptr);
    EXPECT_EQ(current_application.load(), nullptr);  // cleared before the objects went
    EXPECT_EQ(app->reader, nullptr);
    EXPECT_EQ(app->routing, nullptr);
    const std::string o = os.str();
    const auto deleting = o.find("deleting modules...");
    const auto caught = o.find("Exception in Modellapplication::ClearMemory() caught!\n");
    ASSERT_NE(deleting, std::string::npos) << o;
    ASSERT_NE(caught, std::string::npos) << o;
    EXPECT_LT(deleting, caught);
}

}  // namespace
