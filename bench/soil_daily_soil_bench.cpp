// The soil step of a generated basin of the size class of a real one at
// daily steps: 224 x 224 = 50,176 domain cells, 9 layers, three textures
// from clay to sandy loam, a 16-day series of rain and temperature with
// wet and dry spells. Each benchmark iteration steps every column by one
// day (methode 3, dynamic sub-steps), rows in parallel and a row's cells
// through the thread's column lanes texture by texture; the 16 iterations
// run the series once from the same start. Reported as cell-steps per
// second with the sub-steps, iterations and flux bisection rounds per
// cell-step.
//
// --digest prints a hash of the state and the sums of every cell after the
// series (with --threads=N, default 1) instead of timing: two builds that
// print the same hash computed the same bytes. --rows=N keeps it to the
// first N rows (for a profiler).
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
#include <string>
#include <vector>

#include "bench/soil_bench_state.h"
#include "control/soil_class.h"
#include "framework/parallel_errors.h"
#include "soil/soil_cell_batch.h"
#include "soil/soil_cell_step.h"
#include "soil/soil_column.h"
#include "soil/soil_type_groups.h"

namespace {

constexpr int kSize = 224;
constexpr int kLayers = 9;
constexpr int kLevels = kLayers + 1;
constexpr int kDays = 16;
constexpr double kThickness[kLayers + 1] = {0.05, 0.05, 0.1, 0.15, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};

// Class means of Carsel and Parrish (1988), Water Resour. Res. 24(5),
// 755-769: theta_res, theta_sat, alpha [1/m], n, Ks [m/s].
struct texture {
    double theta_res, theta_sat, alpha, n, ks;
};
constexpr texture kTextures[3] = {
    {0.068, 0.38, 0.8, 1.09, 4.8 / 100.0 / 86400.0},     // clay, 4.8 cm/d
    {0.078, 0.43, 3.6, 1.56, 24.96 / 100.0 / 86400.0},   // loam, 24.96 cm/d
    {0.065, 0.41, 7.5, 1.89, 106.1 / 100.0 / 86400.0},   // sandy loam, 106.1 cm/d
};

// The texture's layers, less permeable with depth.
soil_class Soil(int code, const texture& t) {
    soil_class s(code);
    s.layer_count = kLayers;
    const auto n = static_cast<std::size_t>(kLayers) + 1;
    s.thickness.assign(kThickness, kThickness + n);
    s.theta_sat.assign(n, t.theta_sat);
    s.theta_res.assign(n, t.theta_res);
    s.alpha.assign(n, t.alpha);
    s.Par_n.assign(n, t.n);
    s.Par_m.assign(n, 1.0 - 1.0 / t.n);
    s.Par_tau.assign(n, 0.5);
    s.ksat.assign(n, t.ks);
    for (int k = 6; k <= kLayers; ++k) s.ksat[static_cast<std::size_t>(k)] = t.ks / 4.0;
    s.k_recession.assign(n, 1.0);
    s.maxratio = 1000.0;
    for (int l = 0; l <= kLayers; ++l) s.BuildVanGenuchtenTables(l);
    return s;
}

// Basin means of the series: a wet spell, a dry spell that warms up, a
// shower, a second wet spell and a dry end [mm per day, deg C].
constexpr float kRain[kDays] = {0.0f, 4.2f, 18.5f, 31.0f, 7.3f, 0.6f, 0.0f, 0.0f,
                                0.0f, 0.0f, 0.0f, 2.1f, 9.6f, 22.4f, 0.0f, 0.0f};
constexpr float kTemperature[kDays] = {8.5f,  7.0f,  6.2f,  5.8f,  7.1f,  9.4f,  12.0f, 14.3f,
                                       16.1f, 17.5f, 18.2f, 15.0f, 11.3f, 10.2f, 13.6f, 15.9f};

struct Basin {
    std::vector<soil_class> soils;
    std::vector<fq::soil_type_constants> constants;
    std::vector<unsigned char> type;  // per cell: 0 clay, 1 loam, 2 sandy loam
    std::vector<float> g, theta, heads, q;
    std::vector<float> level, distance, theta_u;
    std::vector<float> rain_factor, lapse;  // per cell

    Basin() {
        for (int t = 0; t < 3; ++t) soils.push_back(Soil(t + 1, kTextures[t]));
        for (const soil_class& s : soils) constants.push_back(fq::MakeSoilTypeConstants(s, kLayers));
        const std::size_t cells = static_cast<std::size_t>(kSize) * kSize;
        type.resize(cells);
        g.resize(cells * kLevels);
        theta.resize(cells * kLevels);
        heads.resize(cells * kLevels);
        q.assign(cells * kLevels, 0.0f);
        level.resize(cells);
        distance.resize(cells);
        theta_u.resize(cells);
        rain_factor.resize(cells);
        lapse.resize(cells);
        for (int r = 0; r < kSize; ++r) {
            for (int c = 0; c < kSize; ++c) {
                const std::size_t i = static_cast<std::size_t>(r) * kSize + static_cast<std::size_t>(c);
                // Patches of texture, a valley floor sloping to one corner,
                // tables deeper towards the ridges, more rain uphill.
                const double x = c / static_cast<double>(kSize), y = r / static_cast<double>(kSize);
                const double field = std::sin(9.0 * x + 2.0) * std::cos(7.0 * y) + 0.5 * std::sin(23.0 * x * y);
                const int t = field < -0.35 ? 0 : (field < 0.35 ? 1 : 2);
                type[i] = static_cast<unsigned char>(t);
                const soil_class& s = soils[static_cast<std::size_t>(t)];
                const double height = 300.0 + 400.0 * (x + y) / 2.0 + 30.0 * field;
                const int G = 4 + static_cast<int>((x * 7.0 + y * 3.0 + 2.0 * (field + 1.0))) % 5;  // 4..8
                float* gi = &g[i * kLevels];
                float* ti = &theta[i * kLevels];
                float* hi = &heads[i * kLevels];
                gi[0] = static_cast<float>(height);
                ti[0] = static_cast<float>(s.theta_sat[1]);
                hi[0] = gi[0];
                for (int k = 1; k <= kLayers; ++k) gi[k] = gi[k - 1] - static_cast<float>(kThickness[k]);
                const double table = (gi[G - 1] + gi[G]) / 2.0;
                for (int k = 1; k <= kLayers; ++k) {
                    const double centre = (gi[k - 1] + gi[k]) / 2.0;
                    ti[k] = static_cast<float>(k < G ? s.ThetaFromSuction(k, centre - table) : s.theta_sat[k]);
                    hi[k] = static_cast<float>(centre - s.SuctionFromTheta(k, ti[k]));
                }
                level[i] = static_cast<float>(G);
                distance[i] = static_cast<float>(table - gi[0]);
                theta_u[i] = static_cast<float>(s.ThetaFromSuction(G, kThickness[G] / 2.0));
                rain_factor[i] = static_cast<float>(0.7 + 0.6 * (x + y) / 2.0);
                lapse[i] = static_cast<float>(-0.0065 * (height - 300.0));
            }
        }
    }
};

// What one thread works with: its column lanes with a cell's records per
// lane, and a row's cells grouped by texture.
struct worker {
    std::unique_ptr<fq::soil_cell_batch> batch = std::make_unique<fq::soil_cell_batch>(kLayers, 1);
    std::unique_ptr<fq::soil_type_groups> groups = std::make_unique<fq::soil_type_groups>(2, kSize, kLayers);
    long substeps = 0;
    worker() {
        for (int l = 0; l < fq::soil_cell_batch::kLanes; ++l) {
            fq::soil_cell_input& input = batch->Lane(l).input;
            input.vegetation[1] = {true, 2.0f, 8.0f, 0.9f, 0.3f, 0.8f, 0.7f};
            input.Q0 = 0.5f;
            input.inverse_recession = 2.0f;
            input.channel_density = 0.5f;
            input.tan_beta = 0.1f;
        }
    }
};

fq::step_settings Settings() {
    fq::step_settings set;
    set.methode = 3;
    set.dt_minutes = 1440.0;
    set.min_dynamic_step = 600.0;
    return set;
}

// Hands a texture's cells of a row to the lanes and takes their results;
// sums, when given, gather them per cell.
struct row_cells {
    Basin& b;
    int day;
    long row;
    std::span<const int> columns;
    float* sums;
    std::size_t next = 0;
    long substeps = 0;

    bool Fill(fq::soil_cell_lane& lane) {
        if (next == columns.size()) return false;
        const int c = columns[next++];
        const std::size_t i = static_cast<std::size_t>(row - 1) * kSize + static_cast<std::size_t>(c);
        lane.cell = static_cast<long>(i);
        // As the soil model does: the cell after the next is fetched while
        // this one steps.
        if (next + 1 < columns.size()) {
            const std::size_t j = static_cast<std::size_t>(row - 1) * kSize + static_cast<std::size_t>(columns[next + 1]);
            for (const std::vector<float>* v : {&b.g, &b.theta, &b.heads, &b.q}) __builtin_prefetch(v->data() + j * kLevels);
        }
        const float temperature = kTemperature[day] + b.lapse[i];
        // Potential evapotranspiration rising with temperature, 4/5 of it
        // offered to the roots [mm per day].
        const float pet = std::max(0.0f, 0.2f * temperature + 0.3f);
        fq::soil_cell_input& input = lane.input;
        input.water_input = kRain[day] * b.rain_factor[i];
        input.pot_evaporation = 0.2f * pet;
        input.pot_transpiration = {0.8f * pet, 0.8f * pet};
        input.row = static_cast<int>(row);
        input.column = c + 1;
        fq::soil_cell_state& st = lane.state;
        fqbench::PointStateAt(st, b, i, kLevels);
        return true;
    }

    void Store(fq::soil_cell_lane& lane, const fq::soil_cell_result& r) {
        const auto i = static_cast<std::size_t>(lane.cell);
        const fq::soil_cell_state& st = lane.state;
        benchmark::DoNotOptimize(r);
        substeps += r.substeps;
        fqbench::StoreStateAt(st, b, i);
        if (sums != nullptr) {
            float* s = &sums[i * 8];
            for (const float v : {r.directflow, r.interflow, r.recharge, r.real_evaporation, r.total_infiltration,
                                  lane.transpiration[0], st.baseflow, r.sb_2})
                *s++ += v;
        }
    }
};

// One day of every column, a row's cells through the thread's lanes
// texture by texture; sums, when given, gather the results per cell.
void Day(Basin& b, int day, const fq::step_settings& set, std::vector<worker>& workers, float* sums,
         int rows = kSize) {
    fq::ParallelFor(1, rows, 1000L * kSize, [&](long row) {
        worker& w = workers[static_cast<std::size_t>(omp_get_thread_num())];
        fq::soil_type_groups& groups = *w.groups;
        groups.Clear();
        const std::size_t first = static_cast<std::size_t>(row - 1) * kSize;
        for (int c = 0; c < kSize; ++c) {
            const std::size_t i = first + static_cast<std::size_t>(c);
            groups.Add(b.type[i], c, b.level[i]);
        }
        groups.Sort();
        for (int g = 0; g < groups.Groups(); ++g) {
            row_cells cells{b, day, row, groups.Cells(g), sums};
            w.batch->Step(b.constants[static_cast<std::size_t>(groups.Type(g))], set, nullptr, cells);
            w.substeps += cells.substeps;
        }
    });
}

std::vector<worker> Workers(int threads) { return std::vector<worker>(static_cast<std::size_t>(threads)); }

// The solver's counts over every lane's column of a thread.
long Iterations(const worker& w) {
    long sum = 0;
    for (int l = 0; l < fq::soil_cell_batch::kLanes; ++l) sum += w.batch->Lane(l).column.iterations_done;
    return sum;
}
long BisectionRounds(const worker& w) {
    long sum = 0;
    for (int l = 0; l < fq::soil_cell_batch::kLanes; ++l) sum += w.batch->Lane(l).column.bisection_rounds;
    return sum;
}

void SoilDay(benchmark::State& state) {
    static const Basin start;
    static Basin basin = start;
    const int threads = state.range(0) == 0 ? omp_get_num_procs() : static_cast<int>(state.range(0));
    omp_set_num_threads(threads);
    const fq::step_settings set = Settings();
    std::vector<worker> workers = Workers(threads);
    int day = 0;
    basin = start;
    for (auto _ : state) {
        if (day == kDays) {
            state.PauseTiming();
            basin = start;
            day = 0;
            state.ResumeTiming();
        }
        Day(basin, day++, set, workers, nullptr);
    }
    double substeps = 0.0, iterations = 0.0, rounds = 0.0;
    for (const worker& w : workers) {
        substeps += static_cast<double>(w.substeps);
        iterations += static_cast<double>(Iterations(w));
        rounds += static_cast<double>(BisectionRounds(w));
    }
    const double cell_steps = static_cast<double>(state.iterations()) * kSize * kSize;
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
    state.counters["threads"] = threads;
    state.counters["substeps"] = substeps / cell_steps;
    state.counters["iterations"] = iterations / cell_steps;
    state.counters["bisection_rounds"] = rounds / cell_steps;
}

// 1 thread, then every core of the machine (0); the series once.
BENCHMARK(SoilDay)
    ->ArgNames({"threads"})
    ->Arg(1)
    ->Arg(0)
    ->Iterations(kDays)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

std::uint64_t Fnv(std::uint64_t h, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ULL;
    return h;
}

int Digest(int threads, int rows) {
    Basin b;
    omp_set_num_threads(threads);
    const fq::step_settings set = Settings();
    std::vector<worker> workers = Workers(threads);
    std::vector<float> sums(b.level.size() * 8, 0.0f);
    for (int day = 0; day < kDays; ++day) Day(b, day, set, workers, sums.data(), rows);
    std::uint64_t h = 14695981039346656037ULL;
    for (const std::vector<float>* v : {&b.theta, &b.heads, &b.q, &b.level, &b.distance, &b.theta_u, &sums})
        h = Fnv(h, v->data(), v->size() * sizeof(float));
    long iterations = 0, rounds = 0, substeps = 0;
    for (const worker& w : workers) {
        iterations += Iterations(w);
        rounds += BisectionRounds(w);
        substeps += w.substeps;
    }
    std::printf("%016llx substeps %ld iterations %ld bisection rounds %ld\n", static_cast<unsigned long long>(h),
                substeps, iterations, rounds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 1, rows = kSize;
    bool digest = false;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--digest") == 0) digest = true;
        if (std::strncmp(argv[a], "--threads=", 10) == 0) threads = std::max(1, std::atoi(argv[a] + 10));
        if (std::strncmp(argv[a], "--rows=", 7) == 0) rows = std::clamp(std::atoi(argv[a] + 7), 1, kSize);
    }
    if (digest) return Digest(threads, rows);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
