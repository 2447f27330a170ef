// Throughput of the grid reader on a 2000 x 2000 text grid and of the grid
// writer on the same grid.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "framework/modelobject.h"

namespace {

// Times modelobject's ReadGrid and WriteGrid on one generated elevation grid. The benchmarks share
// a single BenchGrid, whose text file is written on first use and whose folder goes at program
// exit. Each one sets up its own modelobject and matrix, does its preparatory reads or writes
// before the timed loop, and derives its byte rate from the size of the file on disk.
constexpr int kSize = 2000;

struct BenchGrid {
    // Declared ahead of the two paths because their initializers use it, and members are
    // initialized in declaration order.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "fq_grid_io_bench";
    std::string text_path = (dir / "dem.asc").string();
    std::string binary_path = (dir / "dem.bin").string();
    std::ostream* sink = &std::cout;

    BenchGrid() {
        std::filesystem::create_directories(dir);
        std::FILE* f = std::fopen(text_path.c_str(), "w");
        std::fprintf(f, "ncols %d\nnrows %d\nxllcorner 3500000\nyllcorner 5200000\ncellsize 25\n"
                        "NODATA_value -9999\n", kSize, kSize);
        for (int r = 1; r <= kSize; ++r) {
            // Rows and columns count from 1, so the first value is 400 + 0.01 + 0.003 + 0.125 =
            // 400.138. The largest r * c is 4,000,000, well within int.
            for (int c = 1; c <= kSize; ++c)
                std::fprintf(f, c < kSize ? "%.3f " : "%.3f\n", 400.0 + 0.01 * r + 0.003 * c + (r * c % 7) * 0.125);
        }
        std::fclose(f);
    }
    ~BenchGrid() {
        // With an error code, remove_all reports a file system failure instead of throwing, which
        // in a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Repeats the geometry of the text file's header; change both together.
    void Configure(modelobject& mo) const {
        mo.object_name = "bench";
        mo.ncols = mo.nrows = kSize;
        mo.xllcorner = 3500000.0f;
        mo.yllcorner = 5200000.0f;
        mo.cellsize = 25.0f;
        mo.nodata = -9999.0f;
    }
};

const BenchGrid& Grid() {
    static const BenchGrid g;
    return g;
}

void BM_ReadGridAscii(benchmark::State& state) {
    const BenchGrid& g = Grid();
    modelobject mo(std::cout, "");
    g.Configure(mo);
    // The bounds are inclusive, so grid[kSize][kSize] is the last cell, and FreeMatrix gets the
    // same bounds.
    float** grid = mo.matrix<float>(1, kSize, 1, kSize);
    for (auto _ : state) {
        mo.ReadGrid(g.text_path, &grid, 0, false, false);
        benchmark::DoNotOptimize(grid[kSize][kSize]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(g.text_path)));
    mo.FreeMatrix(grid, 1, kSize, 1, kSize);
}
BENCHMARK(BM_ReadGridAscii)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteGrid(benchmark::State& state) {
    const BenchGrid& g = Grid();
    modelobject mo(std::cout, "");
    g.Configure(mo);
    float** grid = mo.matrix<float>(1, kSize, 1, kSize);
    mo.ReadGrid(g.text_path, &grid, 0, false, false);
    for (auto _ : state) mo.WriteGrid(g.binary_path, grid);
    // The size is taken after the loop, once the file has been written.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(g.binary_path)));
    mo.FreeMatrix(grid, 1, kSize, 1, kSize);
}
BENCHMARK(BM_WriteGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadGridBinary(benchmark::State& state) {
    const BenchGrid& g = Grid();
    modelobject mo(std::cout, "");
    g.Configure(mo);
    float** grid = mo.matrix<float>(1, kSize, 1, kSize);
    mo.ReadGrid(g.text_path, &grid, 0, false, false);
    // Writes its own input, so this benchmark also works when a filter leaves out BM_WriteGrid.
    mo.WriteGrid(g.binary_path, grid);
    for (auto _ : state) {
        mo.ReadGrid(g.binary_path, &grid, 0, false, false);
        benchmark::DoNotOptimize(grid[kSize][kSize]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(g.binary_path)));
    mo.FreeMatrix(grid, 1, kSize, 1, kSize);
}
BENCHMARK(BM_ReadGridBinary)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
