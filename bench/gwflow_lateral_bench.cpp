// The groundwater step of a generated 1000 x 1000 basin of two aquifer
// layers with ten sweeps per layer: on 1 thread and on all threads, called
// alone or inside one of two parallel sections as the driver calls it,
// with and without a nested team for the solver. items_per_second is
// cell-steps per second, cell_updates_per_s the cells the sweeps update.
// SameHeadsAsSerialOrder compares the heads of the pipelined sweeps on all
// threads with those of the serial order after three steps (1 = the same).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/gridinfo_entry.h"
#include "framework/memory_handling.h"
#include "lateral/gwflow.h"

namespace {

constexpr int kRows = 1000;
constexpr int kCols = 1000;
constexpr int kLayers = 2;
constexpr int kSweeps = 10;
constexpr float kNodata = -9999.0f;

class Basin : public memory_handling {
public:
    Basin() {
        dir_ = std::filesystem::temp_directory_path() / ("fq_gw_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        table_ = NewGridTable();
        zone_ = Grid("zone_grid", [](int r, int c) { return (r - 500) * (r - 500) + (c - 500) * (c - 500) < 490000 ? 1.0f : kNodata; });
        extents_.assign(kRows + 1, row_extent{1, kCols});
        Grid("[elevation_model]", [](int r, int c) { return 400.0f + 0.05f * static_cast<float>(r + c); });
        Grid("groundwater_recharge", [](int, int) { return 0.0f; });
        distance_ = Grid("groundwater_distance", [](int r, int c) { return -2.0f - 0.001f * static_cast<float>((r * c) % 997); });
        Grid("soil_types", [](int, int) { return 1.0f; });
        Grid("baseflow", [](int, int) { return 0.0f; });
        for (int l = 1; l <= kLayers; ++l) {
            const std::string n = std::to_string(l);
            Grid("aquifer_thickness_" + n, [l](int, int) { return l == 1 ? 20.0f : 30.0f; });
            Grid("gw_k_x_" + n, [](int r, int c) { return 1e-4f * (1.0f + static_cast<float>((7 * r + 13 * c) % 10)); });
            Grid("gw_k_y_" + n, [](int r, int c) { return 1e-4f * (1.0f + static_cast<float>((11 * r + 3 * c) % 10)); });
            Grid("gw_storage_coeff_" + n, [l](int, int) { return l == 1 ? 0.1f : 1e-4f; });
            Grid("gw_boundary_fix_h_" + n, [l](int r, int c) { return l == 2 && r + c < 400 ? 380.0f : kNodata; });
            Grid("gw_boundary_fix_q_" + n, [](int r, int c) { return (r * 3 + c) % 211 == 0 ? 1e-7f : kNodata; });
            if (l < kLayers) Grid("gw_kolmation_" + n, [](int, int) { return 1e-8f; });
        }
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c)
                if (zone_[r][c] > kNodata) ++cells;
        std::ofstream(dir_ / "run.$$$") << Section();
        ctx_.control_file_path = (dir_ / "run.$$$").string();
        ctx_.geometry.nodata = kNodata;
        ctx_.gridinfo = table_;
        ctx_.zone_code_index = code_index_;
        ctx_.zone_table = zones_;
        ctx_.row_extents = extents_.data();
        ctx_.number_of_zones = 1;
        ctx_.largest_zone_code = 1;
        ctx_.geometry.nrows = kRows;
        ctx_.geometry.ncols = kCols;
        ctx_.geometry.cellsize = 100.0f;
        ctx_.output_interval = 1000000;
        ctx_.end_year = 2000;
        code_index_[1] = 1;
    }
    ~Basin() override {
        for (float** g : own_) FreeMatrix(g, 1, kRows, 1, kCols);
        for (int k = 1; k < gridmaxanzahl; ++k) table_[k] = gridinfo_entry{};
        DeleteGridTable(table_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::unique_ptr<gwflowclass> Model() {
        int status = 0;
        auto m = std::make_unique<gwflowclass>(status, sink_, nullptr, 100, "groundwater_flow", ctx_, nullptr);
        if (status != 0) std::fprintf(stderr, "set-up failed: %d\n%s", status, sink_.str().c_str());
        m->SetState(1);
        return m;
    }
    // One step, and layer 1's head back into the groundwater distance.
    void Step(gwflowclass& m, long hour) {
        m.Step(hour, 1, 1, 2000);
        float** h = m.layers[1].head;
        float** e = m.shared.elevation;
        float** q = m.shared.baseflow;
        // The column gives all it is asked, in mm per step.
        const double mm_per_rate = static_cast<double>(m.time_step) * 60.0 * 1000.0;
        // On the team, as the soil model's own row loops do.
#pragma omp parallel for schedule(static)
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c)
                if (zone_[r][c] > kNodata) {
                    distance_[r][c] = h[r][c] - e[r][c];
                    q[r][c] = static_cast<float>(static_cast<double>(q[r][c]) * mm_per_rate);
                }
    }
    void ResetDistance() {
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c) distance_[r][c] = -2.0f - 0.001f * static_cast<float>((r * c) % 997);
    }

    long cells = 0;

private:
    template <class F>
    float** Grid(const std::string& label, F value) {
        float** g = matrix<float>(1, kRows, 1, kCols);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c) g[r][c] = value(r, c);
        int k = 1;
        while (table_[k].label) ++k;
        table_[k].label = label;
        table_[k].grid = g;
        own_.push_back(g);
        return g;
    }
    // The output names inside the folder: the heads held back for a
    // restart must not land where the benchmark is started.
    std::string Section() const {
        const auto in_dir = [this](const std::string& name) { return (dir_ / name).string(); };
        std::ostringstream t;
        t << "[groundwater_flow]\n1 on\n60 minutes\n0 method\n" << kSweeps << " maxiter\n0 maxerror_allowed\n"
          << "0.8 alpha\n0 adaptive sor\n0 readgrid\n" << kLayers << " layers\n0 0 no control point\n"
          << in_dir("none.txt") << "\n0\n";
        for (int l = 1; l <= kLayers; ++l) {
            const std::string n = std::to_string(l);
            t << in_dir("h" + n + ".asc") << "\n0\n" << in_dir("x" + n + ".asc") << "\n0\n" << in_dir("y" + n + ".asc")
              << "\n0\n";
        }
        return t.str();
    }

    std::filesystem::path dir_;
    gridinfo_entry* table_ = nullptr;
    float** zone_ = nullptr;
    float** distance_ = nullptr;
    std::vector<row_extent> extents_;
    int code_index_[2] = {};
    zone_record zones_[2];
    model_context ctx_;
    std::ostringstream sink_;
    std::vector<float**> own_;
};

Basin& TheBasin() {
    static Basin basin;
    return basin;
}

// Arg 0: threads (0 = all); arg 1: 0 alone, 1 in a parallel section
// without a nested team, 2 with one, 3 alone with the sweeps in the serial
// order (the loops around them in parallel), 4 alone with the faster of
// the two orders as the model chooses it.
void GroundwaterStep(benchmark::State& state) {
    const int all = omp_get_num_procs();
    const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : all;
    const int mode = static_cast<int>(state.range(1));
    omp_set_num_threads(threads);
    Basin& basin = TheBasin();
    basin.ResetDistance();
    std::unique_ptr<gwflowclass> m = basin.Model();
    m->sweeps = mode == 3 ? gwflowclass::sweep_order::serial
                          : mode == 4 ? gwflowclass::sweep_order::fastest
                                      : gwflowclass::sweep_order::pipelined;
    long hour = 0;
    for (auto _ : state) {
        ++hour;
        if (mode == 0 || mode >= 3) {
            basin.Step(*m, hour);
        } else {
#pragma omp parallel sections num_threads(2)
            {
#pragma omp section
                {}
#pragma omp section
                {
                    if (mode == 2) omp_set_max_active_levels(2);
                    else omp_set_max_active_levels(1);
                    basin.Step(*m, hour);
                }
            }
        }
    }
    m->Release();
    state.SetItemsProcessed(state.iterations() * basin.cells);
    state.counters["cell_updates_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * basin.cells * kLayers * kSweeps, benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
}

void SameHeadsAsSerialOrder(benchmark::State& state) {
    omp_set_num_threads(omp_get_num_procs());
    Basin& basin = TheBasin();
    double same = 0.0;
    for (auto _ : state) {
        std::vector<float> heads[2];
        for (int pass = 0; pass < 2; ++pass) {
            basin.ResetDistance();
            std::unique_ptr<gwflowclass> m = basin.Model();
            m->sweeps = pass == 1 ? gwflowclass::sweep_order::pipelined : gwflowclass::sweep_order::serial;
            for (long h = 1; h <= 3; ++h) basin.Step(*m, h);
            for (int l = 1; l <= kLayers; ++l)
                for (int r = 1; r <= kRows; ++r)
                    heads[pass].insert(heads[pass].end(), m->layers[l].head[r] + 1, m->layers[l].head[r] + kCols + 1);
            m->Release();
        }
        same = heads[0] == heads[1] ? 1.0 : 0.0;
    }
    state.counters["same_heads"] = same;
}

}  // namespace

BENCHMARK(GroundwaterStep)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({0, 3})
    ->Args({0, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(SameHeadsAsSerialOrder)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
