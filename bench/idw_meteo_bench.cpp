// One interpolation step of a 1000 x 1000 grid from 30 stations by inverse
// distance weighting with w = 2, on one thread and on all threads. The
// counter gives cell-station pairs per second.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/gridinfo_entry.h"
#include "framework/memory_handling.h"
#include "framework/zone_record.h"
#include "meteo/meteoint.h"
#include "tests/support/meteo_context_builder.h"

namespace {

// Times one interpolation pass over a generated square grid with Google Benchmark. A fixture
// builds the input grids in memory, writes a station table and a control file to a temporary
// directory and constructs the interpolator from them. The benchmark function takes that fixture
// from a function-local static, so both thread counts measure the same object and set-up stays
// outside the timed loop.
constexpr int kSize = 1000;
constexpr int kStations = 30;
constexpr float kCell = 100.0f;
constexpr float kNodata = -9999.0f;

struct Basin : memory_handling {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "fq_idw_meteo_bench";
    gridinfo_entry* table = NewGridTable();
    float** grids[5] = {};
    row_extent extents[kSize + 1];
    zone_record zones[2];
    int code_index[2] = {0, 1};
    std::ostringstream out;
    meteointerpol* m = nullptr;

    Basin() {
        std::filesystem::create_directories(dir);
        const char* labels[5] = {"zone_grid", "elevation", "RelCellArea", "CoordX", "CoordY"};
        for (int k = 0; k < 5; ++k) {
            grids[k] = matrix<float>(1, kSize, 1, kSize);
            table[k + 1].label = labels[k];
            table[k + 1].grid = grids[k];
        }
        for (int r = 1; r <= kSize; ++r) {
            extents[r] = {1, kSize};
            for (int c = 1; c <= kSize; ++c) {
                grids[0][r][c] = 1.0f;
                grids[1][r][c] = 500.0f + 0.5f * static_cast<float>(r);
                grids[2][r][c] = 1.0f;
                grids[3][r][c] = (static_cast<float>(c) - 0.5f) * kCell;
                // Row 1 is the northern edge: its centres lie at y = 999.5 * 100 = 99950, those of
                // row 1000 at 50.
                grids[4][r][c] = (static_cast<float>(kSize - r) + 0.5f) * kCell;
            }
        }
        zones[1].zonenwert = 1;
        std::ofstream st(dir / "st.txt");
        std::string z = "YY MM DD HH", x = z, y = z, v;
        for (int k = 1; k <= kStations; ++k) {
            z.append(" ").append(std::to_string(400 + 20 * k));
            // Stepping by a prime modulo 1000 scatters the stations reproducibly: k = 1 gives 919
            // * 100 = 91900. Stations fall on multiples of 100 and cell centres 50 beside them, so
            // no distance is zero.
            x.append(" ").append(std::to_string((k * 7919 % 1000) * 100));
            y.append(" ").append(std::to_string((k * 104729 % 1000) * 100));
            v.append(" ").append(std::to_string(k % 7 + 0.5));
        }
        st << "stations\n" << z << "\n" << x << "\n" << y << "\nYY MM DD HH names\n2000 1 1 0" << v << "\n";
        // Flushes the station rows to disk before the constructor below is given the path.
        st.close();
        std::ofstream(dir / "c.cntrl") << "[temperature]\n1\n" << (dir / "st.txt").string()
                                       << " stations\nnone\nt.grd\n0\n1\nt.stat 0\n9999\n2\n0.5\n1e9\n0\n1\n"
                                          "-100\n100\n-100\n100\n0\n";
        int status = 0;
        const fqtest::zone_data model{table, code_index, zones, extents, 1, 1, kSize, kSize};
        m = new meteointerpol(status, out, nullptr, 0, "temperature",
                              fqtest::TestMeteoContext((dir / "c.cntrl").string(), model, kCell, kNodata, 6));
    }
    ~Basin() {
        m->Release();
        delete m;
        for (int k = 0; k < 5; ++k) {
            FreeMatrix(grids[k], 1, kSize, 1, kSize);
            // Empties the slot so that the table holds no pointer to a freed matrix when
            // DeleteGridTable gets it.
            table[k + 1] = gridinfo_entry{};
        }
        DeleteGridTable(table);
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Basin& TheBasin() {
    static Basin b;
    return b;
}

void BM_IdwStep(benchmark::State& state) {
    Basin& b = TheBasin();
    // Read once, on the first call, because omp_set_num_threads below changes what
    // omp_get_max_threads returns. Without the static, the Arg(0) run after Arg(1) would see 1
    // thread.
    static const int all_threads = omp_get_max_threads();
    const int threads = state.range(0) == 0 ? all_threads : static_cast<int>(state.range(0));
    omp_set_num_threads(threads);
    for (auto _ : state) {
        b.m->InterpolateRows();
        benchmark::DoNotOptimize(b.m->result_grid[kSize / 2][kSize / 2]);
    }
    state.counters["threads"] = threads;
    // Each iteration counts 1000 * 1000 * 30 = 3e7 pairs, and kIsRate divides the total by the
    // elapsed time. The leading cast keeps the product in double, clear of int overflow.
    state.counters["pairs_per_s"] = benchmark::Counter(
        static_cast<double>(kSize) * kSize * kStations * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IdwStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
