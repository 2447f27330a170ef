// Set-up of a 2000 x 2000 basin through the reading stages of the control
// file: zone grid, elevation model, four standard grids, the zone table and
// every derived grid with slope and aspect.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "control/defltuzr.h"

namespace {

constexpr int kSize = 2000;
constexpr int kStageAfterSetup = 19;  // the ice_firn check

struct Basin {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "fq_basin_setup_bench";
    std::string control = (dir / "basin.cntrl").string();

    template <class F>
    void WriteGrid(const std::string& name, F value) const {
        std::FILE* f = std::fopen((dir / name).string().c_str(), "w");
        std::fprintf(f, "ncols %d\nnrows %d\nxllcorner 3500000\nyllcorner 5200000\ncellsize 25\n"
                        "NODATA_value -9999\n", kSize, kSize);
        for (int r = 1; r <= kSize; ++r)
            for (int c = 1; c <= kSize; ++c) std::fprintf(f, c < kSize ? "%g " : "%g\n", value(r, c));
        std::fclose(f);
    }

    Basin() {
        std::filesystem::create_directories(dir);
        // A round basin of 40 x 40 blocks of zones; outside it nodata.
        WriteGrid("zones.asc", [](int r, int c) {
            const double dr = r - kSize / 2.0, dc = c - kSize / 2.0;
            if (dr * dr + dc * dc > 0.24 * kSize * kSize) return -9999.0;
            return static_cast<double>((r - 1) / 50 * 40 + (c - 1) / 50 + 1);
        });
        WriteGrid("dem.asc", [](int r, int c) { return 400.0 + 0.5 * r + 0.25 * c + 20.0 * std::sin(0.01 * r * c); });
        WriteGrid("landuse.asc", [](int r, int c) { return static_cast<double>((r + c) % 12 + 1); });
        WriteGrid("soil.asc", [](int r, int c) { return static_cast<double>((r * 7 + c) % 9 + 1); });
        WriteGrid("depth.asc", [](int r, int c) { return 0.5 + 0.001 * ((r + 3 * c) % 500); });
        WriteGrid("albedo.asc", [](int r, int) { return r < kSize / 2 ? 0.2 : 0.25; });
        const std::string d = dir.string() + "/";
        std::ofstream(control) << "[output_interval]\n24\n0\n0\n60\n[output_list]\n0\n[coordinates]\n47.5\n8.2\n15\n1\n"
                                  "[meteo_data_count]\n1\n[meteo_names]\ntemperature\n"
                                  "[zone_grid]\n" << d << "zones.asc\n[elevation_model]\n" << d << "dem.asc\n"
                                  "[standard_grids]\n4\n" << d << "landuse.asc landuse 0\n" << d
                               << "soil.asc soil_kind 0\n" << d << "depth.asc soil_depth 0\n" << d
                               << "albedo.asc albedo 0\n"
                                  "[variable_grids]\n0\n[model_time]\n1\n1\n1\n1990\n24\n31\n12\n1990\n"
                                  "[radiation_correction]\n1\n[irrigation]\n0\n[landuse_table]\n12 land uses\n";
        // Twelve land uses of one meadow's parameters: every code of the grid has its line.
        std::ofstream table(control, std::ios::app);
        for (int k = 1; k <= 12; ++k)
            table << " " << k << " meadow" << k
                  << " 0.2 80 80 70 60 50 50 50 50 60 70 80 90 110 150 250 280 2 5 5 2 0.02 0.1 0.1 0.02 0.5 0.9 "
                     "0.9 0.5 0.2 0.4 0.4 0.2 1.5 40\n";
        table << "[soil_table]\n0 soil types\n[substance_transport]\n0 tracers\n";
    }
    ~Basin() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_BasinSetup(benchmark::State& state) {
    static const Basin basin;
    // The set-up writes its derived grids to the working folder.
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(basin.dir);
    std::ostream sink(nullptr);
    for (auto _ : state) {
        gridinfo_entry* table = NewGridTable();
        int status = 0;
        defaultini reader(status, sink, basin.control, 2, table);
        bool done = false;
        int failed = 0;
        try {
            while (reader.stage <= kStageAfterSetup) reader.ReadNextStage(done);
        } catch (int code) {
            failed = code;
        }
        benchmark::DoNotOptimize(reader.slope_aspect);
        // A skipped run must leave the loop without touching the timer.
        if (failed == 0) state.PauseTiming();
        reader.Release();
        DeleteGridTable(table);
        if (failed != 0) {
            state.SkipWithError(("set-up stopped with code " + std::to_string(failed)).c_str());
            break;
        }
        state.ResumeTiming();
    }
    std::filesystem::current_path(home);
}
// One set-up takes seconds: a single iteration unless --benchmark_min_time asks for more.
BENCHMARK(BM_BasinSetup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
