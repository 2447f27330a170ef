// Terrain shading and exposure correction of a 1000 x 1000 mountain basin
// of 25 m cells for a daily step in 24 sub-intervals, on three days of the
// year (the first argument: 0 the winter solstice, 1 the equinox, 2 the
// summer solstice). Times are per step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "framework/gridinfo_entry.h"
#include "framework/model_context.h"
#include "framework/zone_record.h"
#include "meteo/expokorr.h"
#include "meteo/interval_sun.h"
#include "meteo/shadow_rays.h"

namespace {

// Times terrain shading alone and then the complete exposure step on one generated mountain basin.
// The basin is built once and shared by both benchmarks, whose argument picks the date. The first
// benchmark calls the sun and ray functions directly and writes into the basin's shape grid; the
// second writes a control file, fills a model context with pointers to the basin's grids and steps
// the module object through it.
constexpr int kSize = 1000;
constexpr int kSplittings = 24;
constexpr float kNodata = -9999.0f;
constexpr float kCellsize = 25.0f;
constexpr double kLatitude = 47.5, kLongitude = 10.0, kMeridian = 15.0;

struct date {
    long day;
    int month;
};
// Indexed directly by the benchmark argument, so the DenseRange bounds below must stay within this
// array.
constexpr date kDates[] = {{21, 12}, {21, 3}, {21, 6}};

struct grid {
    explicit grid(float value)
        : data(static_cast<std::size_t>(kSize + 1) * (kSize + 1), value), rows(kSize + 1) {
        // Row pointers into one contiguous block give the float** form the model takes. The extra
        // row and column let indices run from 1 to kSize. The pointers refer to this object's own
        // data, so a memberwise copy would still point into the source grid.
        for (int r = 0; r <= kSize; ++r) rows[static_cast<std::size_t>(r)] = data.data() + static_cast<std::size_t>(r) * (kSize + 1);
    }
    float** p() { return rows.data(); }
    std::vector<float> data;
    std::vector<float*> rows;
};

// Ridges and valleys of some 1500 m relief in a round basin.
struct basin {
    grid zone{1.0f}, z{0.0f}, slope{0.0f}, aspect{0.0f}, shape{0.0f};
    std::vector<row_extent> extents = std::vector<row_extent>(kSize + 1);

    basin() {
        for (int r = 1; r <= kSize; ++r) {
            // Starts as an empty range, first = 1001 and last = 0, which the min and max below
            // narrow to the cells inside. Rows that miss the circle, such as 1 to 10, keep first >
            // last.
            extents[static_cast<std::size_t>(r)] = {kSize + 1, 0};
            for (int c = 1; c <= kSize; ++c) {
                const double dr = r - kSize / 2.0, dc = c - kSize / 2.0;
                const bool inside = dr * dr + dc * dc <= 0.24 * kSize * kSize;
                // Integer division cuts the square into 10 x 10 blocks of 100 cells, coded 1 to
                // 100: row 250, column 730 gives 2 * 10 + 7 + 1 = 28.
                zone.p()[r][c] = inside ? static_cast<float>((r - 1) / 100 * 10 + (c - 1) / 100 + 1) : kNodata;
                // Elevation is set outside the circle too, so the differences below never mix in
                // nodata at the domain's edge.
                z.p()[r][c] = static_cast<float>(1400.0 + 500.0 * std::sin(r / 90.0) * std::cos(c / 70.0) +
                                                 250.0 * std::sin((r + c) / 40.0) + 0.4 * r);
                if (inside) {
                    row_extent& e = extents[static_cast<std::size_t>(r)];
                    e.first = std::min(e.first, c);
                    e.last = std::max(e.last, c);
                }
            }
        }
        // Slope and aspect by central differences; the border stays flat.
        for (int r = 2; r < kSize; ++r)
            for (int c = 2; c < kSize; ++c) {
                const double gx = (z.p()[r][c + 1] - z.p()[r][c - 1]) / (2.0 * kCellsize);
                // Row numbers grow southward, so the row above minus the row below is the rise
                // towards north.
                const double gy = (z.p()[r - 1][c] - z.p()[r + 1][c]) / (2.0 * kCellsize);
                slope.p()[r][c] = static_cast<float>(std::atan(std::hypot(gx, gy)) * 57.29577951);
                // Downslope direction in degrees clockwise from north. Ground rising to the east
                // has gx > 0 and gy = 0, so atan2 gives -90 and the result is 270, facing west.
                // The fmod turns a full 360 into 0.
                aspect.p()[r][c] = static_cast<float>(std::fmod(std::atan2(-gx, -gy) * 57.29577951 + 360.0, 360.0));
            }
    }
};

basin& Basin() {
    static basin b;
    return b;
}

// The rays of every daylit sub-interval of the day, as the module casts them.
void BM_ShadingStep(benchmark::State& state) {
    basin& b = Basin();
    const date d = kDates[state.range(0)];
    std::vector<int> rows(kSize + 1), cols(kSize + 1);
    // The highest domain elevation is found here once, outside the timed loop, since the terrain
    // does not change between sub-intervals.
    const fq::shading_grids g{b.z.p(), b.zone.p(), b.shape.p(), kSize, kSize, kNodata,
                              fq::MaxDomainElevation(b.z.p(), b.zone.p(), kSize, kSize, kNodata)};
    for (auto _ : state) {
        for (int k = 0; k < kSplittings; ++k) {
            const double centre = fq::SubIntervalCentre(24.0, 24.0, kSplittings, k);
            const fq::interval_sun sun =
                fq::SunOfSubInterval(d.day, d.month, centre, 1.0, kLatitude, kLongitude, kMeridian);
            // Clears the shading left by the previous sub-interval. It comes before the night
            // check, so dark sub-intervals still cost this pass, and it is part of the measured
            // time.
            for (int r = 1; r <= kSize; ++r)
                for (int c = 1; c <= kSize; ++c)
                    if (b.zone.p()[r][c] != kNodata) b.shape.p()[r][c] = 0.0f;
            // No ray is cast at night, so the number of casts per step, and with it the time,
            // depends on the date.
            if (sun.night_flag != 0) continue;
            const fq::shadow_ray ray = fq::ShadowRayToward(sun.azimuth, sun.elevation, kCellsize, kSize, kSize);
            fq::CastShadows(g, ray, rows.data(), cols.data());
        }
        benchmark::DoNotOptimize(b.shape.p()[kSize / 2][kSize / 2]);
    }
    state.SetLabel("24 sub-intervals per step");
}
BENCHMARK(BM_ShadingStep)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The module's whole step: shading, slope radiation in parallel rows and
// the correction factors.
void BM_ExposureStep(benchmark::State& state) {
    basin& b = Basin();
    const date d = kDates[state.range(0)];
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "fq_shading_meteo_bench";
    std::filesystem::create_directories(dir);
    const std::string control = (dir / "bench.$$$").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // module is constructed. The sub-interval count comes from kSplittings, which keeps both
    // benchmarks on the same division of the day.
    std::ofstream(control) << "[radiation_correction]\n1 method\n1440 time step\n1 correction method\n"
                              "tkorr.bin\n0 TKORR\n2 spread\nexkorr.bin\n0 EXKORR\nshape.bin\n0 SHAPE\n"
                              "1 steps\n" << kSplittings << " sub-intervals\n";
    gridinfo_entry* table = NewGridTable();
    const char* labels[] = {"zone_grid", "[elevation_model]", "slope_angle", "slope_aspect"};
    float** grids[] = {b.zone.p(), b.z.p(), b.slope.p(), b.aspect.p()};
    for (int i = 0; i < 4; ++i) {
        table[i + 1].label = labels[i];
        table[i + 1].grid = grids[i];
    }
    // Zone codes run to 100, hence 101 entries. Every code maps to index 1, so all zones share one
    // record.
    std::vector<int> code_index(101, 1);
    std::vector<zone_record> zones(101);
    model_context ctx;
    ctx.latitude = static_cast<float>(kLatitude);
    ctx.longitude = static_cast<float>(kLongitude);
    ctx.reference_meridian = static_cast<float>(kMeridian);
    ctx.geometry.cellsize = kCellsize;
    ctx.geometry.nodata = kNodata;
    ctx.control_file_path = control;
    ctx.output_interval = 24;
    ctx.gridinfo = table;
    // The context holds bare pointers into these local vectors and the shared basin, so they must
    // outlive the module's work.
    ctx.zone_code_index = code_index.data();
    ctx.zone_table = zones.data();
    ctx.row_extents = b.extents.data();
    ctx.number_of_zones = 100;
    ctx.largest_zone_code = 100;
    ctx.geometry.ncols = ctx.geometry.nrows = kSize;
    ctx.end_hour = 24;
    ctx.end_day = ctx.end_month = 12;
    ctx.end_year = 2001;
    // Never opened, so anything written to it fails quietly and is dropped.
    std::ofstream quiet;  // progress lines go nowhere
    int status = 0;
    expokorrklasse e(status, quiet, nullptr, 100, "radiation_correction", ctx);
    // A failed set-up skips the timed loop but still reaches the clean-up below.
    if (status != 0) {
        state.SkipWithError("set-up failed");
    } else {
        for (auto _ : state) e.Step(24, d.day, d.month, 2001);
    }
    // Released while the grid table and the zone vectors still exist.
    e.Release();
    DeleteGridTable(table);
    // The library may call this function several times per argument to settle the iteration count;
    // each call creates the directory and its control file anew.
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ExposureStep)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
