// The soil step of a generated 500 x 500 basin of 10 layers: every cell's
// column by one hourly step, rows in parallel, on 1 thread and on all of
// them, without and with one conservative tracer carried along. Reported
// as cell-steps per second.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <vector>

#include "control/soil_class.h"
#include "framework/parallel_errors.h"
#include "soil/soil_cell_step.h"
#include "soil/soil_column.h"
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

void SoilStep(benchmark::State& state) {
    static Basin basin;
    const int threads = state.range(0) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(0));
    const bool with_tracer = state.range(1) != 0;
    omp_set_num_threads(threads);
    fq::step_settings set;
    set.methode = 2;
    set.dt_minutes = 60.0;
    std::vector<fq::soil_column> columns;
    std::vector<fq::soil_cell_input> inputs;
    std::vector<std::vector<float>> transpiration;
    std::vector<fq::cell_tracers> tracers(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        columns.emplace_back(kLayers, 1);
        inputs.emplace_back(1);
        fq::soil_cell_input& in = inputs.back();
        in.water_input = 1.5f;
        in.pot_evaporation = 0.05f;
        in.pot_transpiration = {0.15f, 0.15f};
        in.vegetation[1] = {true, 1.0f, 10.0f, 0.95f, 0.5f, 0.8f, 0.9f};
        in.Q0 = 0.02f;
        in.inverse_recession = 1.0f;
        in.channel_density = 0.5f;
        in.tan_beta = 0.1f;
        transpiration.emplace_back(2, 0.0f);
        fq::cell_tracers& ct = tracers[static_cast<std::size_t>(t)];
        ct.Resize(with_tracer ? 1 : 0, kLayers);
        if (with_tracer) ct.tracers[0].c_in = 1.0;
    }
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
        fq::ParallelFor(1, kSize, 1000L * kSize, [&](long row) {
            const auto t = static_cast<std::size_t>(omp_get_thread_num());
            for (int c = 0; c < kSize; ++c) {
                const std::size_t i = static_cast<std::size_t>(row - 1) * kSize + static_cast<std::size_t>(c);
                fq::soil_cell_state st;
                st.g = &basin.g[i * kLevels];
                st.theta = &basin.theta[i * kLevels];
                st.heads = &basin.heads[i * kLevels];
                st.q_down = &basin.q[i * kLevels];
                st.groundwater_level = basin.level[i];
                st.groundwater_distance = basin.distance[i];
                st.theta_u = basin.theta_u[i];
                if (with_tracer) {
                    tracers[t].tracers[0].stack = &basin.tracer[i * kLevels];
                    st.tracers = &tracers[t];
                }
                const fq::soil_cell_result r =
                    fq::StepSoilCell(columns[t], basin.constants, set, inputs[t], st, transpiration[t].data(), nullptr);
                benchmark::DoNotOptimize(r);
                if (with_tracer) benchmark::DoNotOptimize(fq::CellTracerRunoff(tracers[t].tracers[0], false));
                basin.level[i] = st.groundwater_level;
                basin.distance[i] = st.groundwater_distance;
                basin.theta_u[i] = st.theta_u;
            }
        });
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
    state.counters["threads"] = threads;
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

}  // namespace

BENCHMARK_MAIN();
