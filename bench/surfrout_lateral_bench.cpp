// The surface routing step of a generated 1000 x 1000 basin of 50 m cells:
// a valley falling along its axis (the middle column) with a tributary every 100
// rows, 2 mm of direct runoff on every cell, hourly steps with sub-steps
// of at least 60 s. On 1 thread and on all threads; items_per_second is
// cell-steps per second, substep_cells_per_s the cells the sub-steps move,
// substeps the sub-steps of the last step.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "control/landuse_class.h"
#include "control/landuse_table_reader.h"
#include "framework/gridinfo_entry.h"
#include "framework/memory_handling.h"
#include "framework/modelobject.h"
#include "lateral/surfrout.h"
#include "tests/support/model_context_builder.h"

namespace {

// FQ_BENCH_SIZE rows and columns in place of 1000, for a profiler's run.
int Size() {
    const char* s = std::getenv("FQ_BENCH_SIZE");
    const int n = s != nullptr ? std::atoi(s) : 0;
    // Unset, non-numeric (atoi gives 0) and too small values all fall back to 1000:
    // FQ_BENCH_SIZE=8 still runs 1000 x 1000.
    return n >= 10 ? n : 1000;
}
const int kRows = Size();
const int kCols = kRows;
const int kAxis = kCols / 2;  // the main river's column
constexpr float kCell = 50.0f;
constexpr float kRunoff = 2.0f;  // [mm per step]

const char* const kLanduses =
    "[landuse_table]\n1 land uses\n"
    " 1 grass { method = VariableDayCount; RootDist = 1; TReduWet = 0.9; HReduDry = 45;\n"
    "   JulDays = 1 100 200 366; Albedo = 0.2 0.2 0.2 0.2; rsc = 50 50 50 50; LAI = 1 1 1 1;\n"
    "   Z0 = 0.1 0.1 0.1 0.1; VCF = 0.5 0.5 0.5 0.5; RootDepth = 1 1 1 1; AltDep = 0 0 0 0;\n"
    "   SR_cultivation = other; SR_K_ST = 20; }\n";

const char* const kSection =
    "[SurfaceRoutingModel]\n1 flow control parameter\n60 time interval\n1 method for flowpath-calculation\n"
    "qdsr.stat 0 statistics\nqisr.stat 0 statistics\nqbsr.stat 0 statistics\nqgsr.stat 0 statistics\n"
    "velocity.stk velocity stack\n0 write code\nfluxes.stk fluxes stack\n0 write code\n"
    "1e-4 anl error\n10 anl steps\n1e-7 velocity error\n100 velocity steps\n60 min substep\n"
    "3600 max substep\n0 min crop depth\n1 concentration factor\n0 readgrid\n";

// Rows from the nearest tributary (rows 50, 150, ...).
int FromTributary(int r) { return std::abs((r + 50) % 100 - 50); }
// FromTributary is 0 at rows 100, 200 and so on (for 100: |150 % 100 - 50| = 0). Every tenth
// column of such a row is left out, so a tributary is a chain of nine-cell reaches, while the axis
// has no gaps.
bool RiverCell(int r, int c) { return c == kAxis || (FromTributary(r) == 0 && c % 10 != 0); }

// Owns the grids, their table, the land uses and the run folder. Models from Model() are given
// pointers into it, so it must outlive them.
class Basin : public memory_handling {
public:
    Basin() {
        // The process id keeps benchmarks running at the same time out of each other's folder.
        dir_ = std::filesystem::temp_directory_path() / ("fq_sr_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);  // the model's output goes here
        table_ = NewGridTable();
        Grid("zone_grid", [](int, int) { return 1.0f; });
        // Down the valley 0.5 %, toward the axis 2 %, toward a tributary 1 %.
        Grid("[elevation_model]", [](int r, int c) {
            const auto across = static_cast<float>(std::abs(c - kAxis));
            // Height grows with the row, so row 1 is the low end. With 1000 columns, row 130,
            // column 510 gives 400 + 50 * (0.65 + 0.2 + 0.3) = 457.5 m. On the axis the tributary
            // term is dropped: its 1 % would outweigh the valley's 0.5 % and leave pits in the
            // main river.
            return 400.0f + kCell * (0.005f * static_cast<float>(r) + 0.02f * across +
                                     0.01f * static_cast<float>(FromTributary(r)) * (across > 0.0f ? 1.0f : 0.0f));
        });
        Grid("landuse1", [](int, int) { return 1.0f; });
        Grid("vegetation_coverage_degree1", [](int, int) { return 0.0f; });
        Grid("soil_types", [](int, int) { return 1.0f; });
        Grid("SurfStorSiltingUp", [](int, int) { return 0.0f; });
        // The pointer is kept because Rain() refills this grid before each step.
        directflow_ = Grid("directflow", [](int, int) { return kRunoff; });
        Grid("interflow", [](int, int) { return 0.0f; });
        Grid("river_depth", [](int r, int c) { return RiverCell(r, c) ? 1.0f : 0.0f; });
        Grid("river_width", [](int r, int c) { return RiverCell(r, c) ? (c == kAxis ? 20.0f : 5.0f) : 0.0f; });
        Grid("river_links", [](int, int) { return 0.0f; });
        Grid("flow_times", [](int, int) { return 1.0f; });
        // Rows count from 1, hence the extra entry; each row spans the full width.
        extents_.assign(kRows + 1, row_extent{1, kCols});
        code_index_[1] = 1;
        zones_[1].zonenwert = 1;
        zones_[1].rel = 1.0;
        ReadLanduses();
        // The temporary stream closes at the end of this statement, so the section is fully on
        // disk before the context gets its path.
        std::ofstream(dir_ / "run.$$$") << kSection;
        ctx_ = fqtest::context_builder((dir_ / "run.$$$").string(),
                                       {table_, code_index_, zones_, extents_.data(), 1, 1, kRows, kCols})
                   .Position(50.0f, 10.0f, 15.0f)
                   .Cellsize(kCell)
                   .OutputInterval(1000000)
                   .EndDate(2000, 12, 31, 24);
        ctx_.landuse_table = landuses_;
    }
    ~Basin() override {
        for (float** g : own_) FreeMatrix(g, 1, kRows, 1, kCols);
        // The matrices are already freed, so their slots are cleared before the table itself is
        // deleted.
        for (int k = 1; k < gridmaxanzahl; ++k) table_[k] = gridinfo_entry{};
        DeleteGridTable(table_);
        fq::DeleteLanduseTable(landuses_);
        // The process leaves the folder before it is removed; the error codes keep a failing file
        // operation from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::current_path(dir_.parent_path(), ec);
        std::filesystem::remove_all(dir_, ec);
    }

    // A model wired as the driver wires it: baseflow 0, recession 1000 min.
    std::unique_ptr<surfaceroutingclass> Model() {
        int status = 0;
        auto m = std::make_unique<surfaceroutingclass>(status, sink_, nullptr, 100, "SurfaceRoutingModel", ctx_);
        if (status != 0) {
            std::fprintf(stderr, "set-up failed: %d\n%s", status, sink_.str().c_str());
            // std::exit still destroys the static basin, so the run folder is removed on this path
            // too.
            std::exit(1);
        }
        // The setters get pointers to members of the basin, not to locals, so the arrays remain
        // valid after this method returns.
        m->SetQBb(qbb_rows_);
        m->SetKelsqd(k_);
        m->SetKelsqi(k_);
        m->SetupTracers(status, 0, nullptr, nullptr, 100);
        if (status != 0) std::exit(1);
        return m;
    }
    // The soil model's direct runoff of the next step.
    void Rain() {
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c) directflow_[r][c] = kRunoff;
    }

private:
    template <class F>
    float** Grid(const std::string& label, F value) {
        float** g = matrix<float>(1, kRows, 1, kCols);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c) g[r][c] = value(r, c);
        // Slots fill from 1 in call order; the first one without a label is taken, so the table
        // must still have a free slot.
        int k = 1;
        while (table_[k].label) ++k;
        table_[k].label = label;
        table_[k].grid = g;
        table_[k].file_name = label + ".asc";
        own_.push_back(g);
        return g;
    }
    void ReadLanduses() {
        std::ostringstream log;
        modelobject reader(log, "landuse.cntrl");
        reader.control_file = std::tmpfile();
        std::fputs(kLanduses, reader.control_file);
        // Without the rewind the reader would start at the end of the text just written.
        std::rewind(reader.control_file);
        landuses_ = fq::ReadLanduseTable(reader, 1);
        std::fclose(reader.control_file);
        reader.control_file = nullptr;
    }

    std::filesystem::path dir_;
    gridinfo_entry* table_ = nullptr;
    float** directflow_ = nullptr;
    // The context holds data() of this vector, so it must not be resized once the constructor has
    // run.
    std::vector<row_extent> extents_;
    int code_index_[2] = {};
    zone_record zones_[2];
    landuse_class* landuses_ = nullptr;
    float qbb_[2] = {};
    float* qbb_rows_[1] = {qbb_};
    float k_[2] = {1000.0f, 1000.0f};
    model_context ctx_;
    std::ostringstream sink_;
    std::vector<float**> own_;
};

Basin& TheBasin() {
    // Built on the first call, ahead of the timed loop, and shared by the runs for both thread
    // counts; each run makes its own model on it.
    static Basin basin;
    return basin;
}

// Arg: threads (0 = all).
void SurfaceRoutingStep(benchmark::State& state) {
    // The processor count is used because the maximum thread count would still be 1 after the
    // single-thread run.
    const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : omp_get_num_procs();
    omp_set_num_threads(threads);
    Basin& basin = TheBasin();
    std::unique_ptr<surfaceroutingclass> m = basin.Model();
    long hour = 0;
    double substep_cells = 0.0;
    const double cells = static_cast<double>(kRows) * kCols;
    for (auto _ : state) {
        state.PauseTiming();
        // Each step starts from the same 2 mm whatever the last one left in the grid; the refill
        // is not timed.
        basin.Rain();
        state.ResumeTiming();
        ++hour;
        // The hour runs from 1 to 24: the first step gets 2, the 23rd 24 and the 24th 1. The date
        // stays fixed.
        m->Step(hour % 24 + 1, 1, 6, 2000);
        // Summed per step because the number of sub-steps may change: 3 sub-steps on 1000 x 1000
        // cells add 3 million.
        substep_cells += cells * m->substeps_of_last_step;
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations() * cells));
    state.counters["substep_cells_per_s"] = benchmark::Counter(substep_cells, benchmark::Counter::kIsRate);
    // Read before Release(), while the model still holds its state.
    state.counters["substeps"] = m->substeps_of_last_step;
    state.counters["threads"] = threads;
    m->Release();
}

// 1 thread, then every core of the machine (0).
BENCHMARK(SurfaceRoutingStep)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
