// The soil step of a generated 500 x 500 basin of 10 layers: every cell's
// column by one hourly step, rows in parallel and a row's cells through
// the thread's column lanes, on 1 thread and on all of them, without and
// with one conservative tracer carried along. Reported as cell-steps per
// second, with the solver's sub-steps, iterations and bisection rounds per
// cell-step.
//
// --digest prints a hash of the state and the results of every cell after
// one step with the tracer (with --threads=N, default 1) instead of timing:
// two builds that print the same hash computed the same bytes.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "bench/soil_bench_state.h"
#include "control/soil_class.h"
#include "framework/parallel_errors.h"
#include "soil/soil_cell_batch.h"
#include "soil/soil_cell_step.h"
#include "soil/soil_column.h"
#include "soil/soil_type_groups.h"
#include "tests/support/van_genuchten_soil.h"

namespace {

constexpr int kSize = 500;
constexpr int kLayers = 10;
constexpr int kLevels = kLayers + 1;

// The tests' soil type, with a less permeable lower half.
soil_class Soil() {
    soil_class s = fqtest::VanGenuchtenSoil(kLayers, 0.2);
    for (int k = 6; k <= kLayers; ++k) s.ksat[static_cast<std::size_t>(k)] = 2e-6;
    s.maxratio = 1000.0;
    return s;
}

struct Basin {
    soil_class soil = Soil();
    fq::soil_type_constants constants = fq::MakeSoilTypeConstants(soil, kLayers);
    Basin(const Basin& other) = default;
    std::vector<float> g, theta, heads, q;
    std::vector<float> level, distance, theta_u;
    std::vector<float> tracer;  // levels 0..n per cell, amounts at concentration 1

    explicit Basin() {
        const std::size_t cells = static_cast<std::size_t>(kSize) * kSize;
        g.resize(cells * kLevels);
        theta.resize(cells * kLevels);
        heads.resize(cells * kLevels);
        q.assign(cells * kLevels, 0.0f);
        level.resize(cells);
        distance.resize(cells);
        theta_u.resize(cells);
        tracer.resize(cells * kLevels);
        for (std::size_t i = 0; i < cells; ++i) {
            // Tables from 0.6 to 1.8 m deep and a surface sloping across.
            const int G = 4 + static_cast<int>(i % 6);
            float* gi = &g[i * kLevels];
            float* ti = &theta[i * kLevels];
            float* hi = &heads[i * kLevels];
            gi[0] = 400.0f + static_cast<float>(i % kSize) * 0.1f;
            ti[0] = 0.45f;
            hi[0] = gi[0];
            for (int k = 1; k <= kLayers; ++k) {
                gi[k] = gi[k - 1] - 0.2f;
                ti[k] = k < G ? 0.2f + 0.02f * static_cast<float>(k) : 0.45f;
                hi[k] = static_cast<float>((gi[k - 1] + gi[k]) / 2.0 - soil.SuctionFromTheta(k, ti[k]));
            }
            level[i] = static_cast<float>(G);
            distance[i] = gi[G - 1] - gi[0];
            theta_u[i] = static_cast<float>(soil.ThetaFromSuction(G, 0.2));
            float* ci = &tracer[i * kLevels];
            ci[0] = 0.0f;
            for (int k = 1; k <= kLayers; ++k) ci[k] = ti[k] * 200.0f;
        }
    }
};

// What the threads work with: each thread its column lanes with a cell's
// records per lane.
struct Workers {
    std::vector<std::unique_ptr<fq::soil_cell_batch>> batches;
    std::vector<std::unique_ptr<fq::soil_type_groups>> groups;  // a row's cells by groundwater layer
    std::vector<long> substeps;  // per thread, added once a row
    Workers(int threads, bool with_tracer);
    // The solver's counts over every lane's column.
    long Counted(long fq::soil_column::*count) const {
        long sum = 0;
        for (const std::unique_ptr<fq::soil_cell_batch>& b : batches)
            for (int l = 0; l < fq::soil_cell_batch::kLanes; ++l) sum += b->Lane(l).column.*count;
        return sum;
    }
};

Workers::Workers(int threads, bool with_tracer) : substeps(static_cast<std::size_t>(threads), 0) {
    for (int t = 0; t < threads; ++t) {
        fq::soil_cell_batch& b = *batches.emplace_back(std::make_unique<fq::soil_cell_batch>(kLayers, 1));
        groups.push_back(std::make_unique<fq::soil_type_groups>(1, kSize, kLayers));
        for (int l = 0; l < fq::soil_cell_batch::kLanes; ++l) {
            fq::soil_cell_input& in = b.Lane(l).input;
            in.water_input = 1.5f;
            in.pot_evaporation = 0.05f;
            in.pot_transpiration = {0.15f, 0.15f};
            in.vegetation[1] = {true, 1.0f, 10.0f, 0.95f, 0.5f, 0.8f, 0.9f};
            in.Q0 = 0.02f;
            in.inverse_recession = 1.0f;
            in.channel_density = 0.5f;
            in.tan_beta = 0.1f;
            fq::cell_tracers& ct = b.Lane(l).tracers;
            ct.Resize(with_tracer ? 1 : 0, kLayers);
            if (with_tracer) ct.tracers[0].c_in = 1.0;
        }
    }
}

fq::step_settings Settings() {
    fq::step_settings set;
    set.methode = 2;
    set.dt_minutes = 60.0;
    return set;
}

// Hands a row's cells to the lanes and takes their results; sums, when
// given, receive them per cell.
struct row_cells {
    Basin& basin;
    bool with_tracer;
    float* sums;
    std::size_t first;             // the row's first cell
    std::span<const int> columns;  // in the order of the lanes
    std::size_t next = 0;
    long substeps = 0;

    bool Fill(fq::soil_cell_lane& lane) {
        if (next == columns.size()) return false;
        const std::size_t i = first + static_cast<std::size_t>(columns[next++]);
        // As the soil model does: the cell after the next is fetched while
        // this one steps.
        if (next + 1 < columns.size()) {
            const std::size_t j = first + static_cast<std::size_t>(columns[next + 1]);
            for (const std::vector<float>* v : {&basin.g, &basin.theta, &basin.heads, &basin.q, &basin.tracer})
                __builtin_prefetch(v->data() + j * kLevels);
        }
        lane.cell = static_cast<long>(i);
        fq::soil_cell_state& st = lane.state;
        fqbench::PointStateAt(st, basin, i, kLevels);
        if (with_tracer) {
            lane.tracers.tracers[0].stack = &basin.tracer[i * kLevels];
            st.tracers = &lane.tracers;
        }
        return true;
    }

    void Store(fq::soil_cell_lane& lane, const fq::soil_cell_result& r) {
        const auto i = static_cast<std::size_t>(lane.cell);
        const fq::soil_cell_state& st = lane.state;
        benchmark::DoNotOptimize(r);
        substeps += r.substeps;
        const fq::tracer_runoff runoff =
            with_tracer ? fq::CellTracerRunoff(lane.tracers.tracers[0], false) : fq::tracer_runoff{};
        benchmark::DoNotOptimize(runoff);
        fqbench::StoreStateAt(st, basin, i);
        if (sums != nullptr) {
            float* s = &sums[i * 8];
            for (const float v : {r.directflow, r.interflow, r.recharge, r.real_evaporation, lane.transpiration[0],
                                  st.baseflow, runoff.qd, runoff.qi})
                *s++ = v;
        }
    }
};

// One step of every column, a row's cells through the thread's lanes;
// sums, when given, receive the results per cell.
void Step(Basin& basin, const fq::step_settings& set, Workers& w, bool with_tracer, float* sums) {
    fq::ParallelFor(1, kSize, 1000L * kSize, [&](long row) {
        const auto t = static_cast<std::size_t>(omp_get_thread_num());
        const std::size_t first = static_cast<std::size_t>(row - 1) * kSize;
        // As the soil model takes a row: its cells by their groundwater layer.
        fq::soil_type_groups& groups = *w.groups[t];
        groups.Clear();
        for (int c = 0; c < kSize; ++c) groups.Add(1, c, basin.level[first + static_cast<std::size_t>(c)]);
        groups.Sort();
        row_cells cells{basin, with_tracer, sums, first, groups.Cells(0)};
        w.batches[t]->Step(basin.constants, set, nullptr, cells);
        w.substeps[t] += cells.substeps;
    });
}

void SoilStep(benchmark::State& state) {
    static Basin basin;
    const int threads = state.range(0) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(0));
    const bool with_tracer = state.range(1) != 0;
    omp_set_num_threads(threads);
    const fq::step_settings set = Settings();
    Workers workers(threads, with_tracer);
    static const Basin start = basin;  // the generated state, for every run
    for (auto _ : state) {
        // Every round the same step from the same state.
        state.PauseTiming();
        basin.theta = start.theta;
        basin.heads = start.heads;
        basin.level = start.level;
        basin.distance = start.distance;
        basin.theta_u = start.theta_u;
        basin.tracer = start.tracer;
        state.ResumeTiming();
        Step(basin, set, workers, with_tracer, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
    state.counters["threads"] = threads;
    // The solver's work per cell-step.
    double substeps = 0.0, iterations = 0.0, rounds = 0.0;
    for (const long s : workers.substeps) substeps += static_cast<double>(s);
    iterations += static_cast<double>(workers.Counted(&fq::soil_column::iterations_done));
    rounds += static_cast<double>(workers.Counted(&fq::soil_column::bisection_rounds));
    const double cell_steps = static_cast<double>(state.iterations()) * kSize * kSize;
    state.counters["substeps"] = substeps / cell_steps;
    state.counters["iterations"] = iterations / cell_steps;
    state.counters["bisection_rounds"] = rounds / cell_steps;
}

// 1 thread, then every core of the machine (0); without and with a tracer.
BENCHMARK(SoilStep)
    ->ArgNames({"threads", "tracer"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

std::uint64_t Fnv(std::uint64_t h, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ULL;
    return h;
}

int Digest(int threads) {
    Basin b;
    omp_set_num_threads(threads);
    Workers workers(threads, true);
    std::vector<float> sums(b.level.size() * 8, 0.0f);
    Step(b, Settings(), workers, true, sums.data());
    std::uint64_t h = 14695981039346656037ULL;
    for (const std::vector<float>* v : {&b.theta, &b.heads, &b.q, &b.level, &b.distance, &b.theta_u, &b.tracer, &sums})
        h = Fnv(h, v->data(), v->size() * sizeof(float));
    std::printf("%016llx\n", static_cast<unsigned long long>(h));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 1;
    bool digest = false;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--digest") == 0) digest = true;
        if (std::strncmp(argv[a], "--threads=", 10) == 0) threads = std::max(1, std::atoi(argv[a] + 10));
    }
    if (digest) return Digest(threads);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
