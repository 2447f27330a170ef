#pragma once
// What the whole-step benchmarks share: the model of a generated basin
// built in its folder, the whole step on 1 and on all threads (WholeStep)
// and the step taken apart into its submodels (WholeStepShares). The
// program that includes this defines TheBasin and registers the
// benchmarks.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/modapuzr.h"
#include "bench/whole_step_basin.h"
#include "control/defltuzr.h"
#include "lateral/gwflow.h"
#include "lateral/siltingup.h"
#include "lateral/surfrout.h"
#include "meteo/expokorr.h"
#include "meteo/meteoint.h"
#include "meteo/precicorr.h"
#include "routing/abfluss.h"
#include "soil/unsatzon.h"
#include "surface/etpetr.h"
#include "surface/interzep.h"
#include "surface/irrigate.h"
#include "surface/snowmod.h"

namespace {

int FromEnvironment(const char* name, int fallback) {
    const char* v = std::getenv(name);
    const int n = v != nullptr ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

// A folder below the system's temporary folder for a generated basin,
// named by the program's stem and process, removed at exit.
struct basin_folder {
    std::filesystem::path dir;
    explicit basin_folder(const std::string& stem)
        : dir(std::filesystem::temp_directory_path() / (stem + std::to_string(::getpid()))) {}
    ~basin_folder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

std::filesystem::path ExampleControl() { return std::filesystem::path(FQ_SOURCE_DIR) / "examples/demo/demo.cntrl"; }

// The benchmark's basin, made on first use (in a basin_folder).
const fqbench::whole_step_basin& TheBasin();

double PeakRssPerCell(long cells) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) * 1024.0 / static_cast<double>(cells);
}

// The model of the generated basin, built in its folder, where its
// relative paths hold and its output lands; released at the end.
class Run {
public:
    explicit Run(benchmark::State& state) : state_(state), home_(std::filesystem::current_path()) {
        const fqbench::whole_step_basin& basin = TheBasin();
        std::filesystem::current_path(basin.dir());
        std::string program = "darudizi", control = basin.control();
        char* argv[] = {program.data(), control.data(), nullptr};
        try {
            app_ = std::make_unique<ModellApplication>(log_, 2, argv, 1);
            app_->Step();  // the first step reads what later steps have read already
        } catch (int code) {
            Fail("set-up or first step", code);
        }
    }
    ~Run() {
        if (app_ != nullptr) {
            try {
                app_->ClearMemory();
            } catch (int code) {
                Fail("release", code);
            }
        }
        std::filesystem::current_path(home_);
    }
    ModellApplication* app() { return failed_ ? nullptr : app_.get(); }
    bool Ended() {
        if (app_->end_of_data != 0) state_.SkipWithError("the station data ended: ask for fewer steps");
        return app_->end_of_data != 0;
    }
    void Fail(const char* where, int code) {
        failed_ = true;
        state_.SkipWithError((std::string(where) + " stopped with code " + std::to_string(code)).c_str());
    }

private:
    benchmark::State& state_;
    std::filesystem::path home_;
    std::ostream log_{nullptr};
    std::unique_ptr<ModellApplication> app_;
    bool failed_ = false;
};

// All threads: OMP_NUM_THREADS if set, else every core; read before a
// benchmark sets its own.
const int kAllThreads = omp_get_max_threads();

int Threads(benchmark::State& state) {
    const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : kAllThreads;
    omp_set_num_threads(threads);
    return threads;
}

// Arg: threads (0 = all). Each program registers those it runs.
[[maybe_unused]] void WholeStep(benchmark::State& state) {
    static double one_thread_rate = 0.0;
    const int threads = Threads(state);
    Run run(state);
    ModellApplication* app = run.app();
    if (app == nullptr) return;
    const auto t0 = std::chrono::steady_clock::now();
    try {
        for (auto _ : state) {
            if (run.Ended()) break;
            app->Step();
        }
    } catch (int code) {
        run.Fail("a step", code);
        return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long cells = TheBasin().cells;
    const double rate = static_cast<double>(state.iterations()) * static_cast<double>(cells) / seconds;
    if (threads == 1) one_thread_rate = rate;
    else if (one_thread_rate > 0.0) state.counters["speedup"] = rate / one_thread_rate;
    state.SetItemsProcessed(state.iterations() * cells);
    state.counters["threads"] = threads;
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["peak_rss_per_cell"] = PeakRssPerCell(cells);
}

// The driver's step taken apart: each part with its wall time.
class PartTimer {
public:
    template <class F>
    void operator()(const char* part, F&& f) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        seconds_[part] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    void Report(benchmark::State& state) const {
        double all = 0.0;
        for (const auto& [part, s] : seconds_) all += s;
        for (const auto& [part, s] : seconds_) state.counters[part] = s / all;
    }

private:
    std::map<std::string, double> seconds_;
};

void StepInParts(ModellApplication& a, PartTimer& time) {
    const int n = a.meteo_count;
    a.meteo[1]->GetDate(a.current_hour, a.current_day, a.current_month, a.current_year);
    const long h = a.current_hour, d = a.current_day, m = a.current_month, y = a.current_year;
    ++a.steps_done;
    time("meteo", [&] {
        a.precicorr->CorrectPrecipitation();
        for (int i = 1; i <= n; ++i) a.meteo[i]->InterpolateStep(h, d, m, y);
        a.reader->UpdateLanduseGrids(h, d, m, y, a.evapotranspiration->GetTimeStep());
        for (int i = 1; i <= n; ++i) a.meteo[i]->WriteResultGrid();
    });
    time("exposure", [&] { a.exposure->Step(h, d, m, y); });
    time("et_potential", [&] { a.evapotranspiration->ComputePotentialET(h, d, m, y); });
    time("irrigation", [&] { a.irrigation->Step(h, d, m, y); });
    time("snow", [&] {
        a.snow->Step(h, d, m, y);
        a.evapotranspiration->ComputeSnowEvaporation(h, d, m, y);
    });
    time("interception", [&] { a.interception->Step(h, d, m, y); });
    time("siltingup", [&] { a.siltingup->Step(h, d, m, y); });
    time("soil", [&] {
        a.soil->Step(h, d, m, y);
        a.soil->CalcMaxPumping();
    });
    time("surface_routing", [&] { a.surface_routing->Step(h, d, m, y); });
    // In turn, as the driver runs them on more than one thread.
    time("et_real", [&] { a.evapotranspiration->ComputeRealET(h, d, m, y); });
    time("groundwater", [&] { a.groundwater->Step(h, d, m, y); });
    time("routing", [&] { a.routing->Step(h, d, m, y); });
    time("end_of_step", [&] {
        a.reader->WriteVariableGrids(h, d, m, y);
        for (int i = 1; i <= n; ++i) a.meteo[i]->ReadNextRecords();
        a.CheckEndOfData();
    });
}

// Arg: threads (0 = all).
[[maybe_unused]] void WholeStepShares(benchmark::State& state) {
    const int threads = Threads(state);
    Run run(state);
    ModellApplication* app = run.app();
    if (app == nullptr) return;
    PartTimer time;
    try {
        for (auto _ : state) {
            if (run.Ended()) break;
            StepInParts(*app, time);
        }
    } catch (int code) {
        run.Fail("a step", code);
        return;
    }
    time.Report(state);
    state.SetItemsProcessed(state.iterations() * TheBasin().cells);
    state.counters["threads"] = threads;
}

}  // namespace
