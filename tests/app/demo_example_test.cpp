// The demo basin as the README runs it: every variable interpolated every
// step and written by its write codes and statistics codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "framework/grid_header.h"
#include "support/run_program.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Weighted mean of the domain cells from a binary grid's header.
float HeaderMean(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.string().c_str(), "rb");
    if (f == nullptr) return -1e30f;
    float h[fq::kGridHeaderValues] = {};
    const bool ok = fq::ReadBinaryGridHeader(f, h);
    std::fclose(f);
    return ok ? h[10] : -1e30f;
}

// Sum of the tot_average column of a statistics file's data lines.
double TotalColumnSum(const std::string& text) {
    double sum = 0.0;
    const std::vector<std::string> lines = Lines(text);
    for (std::size_t i = 3; i < lines.size(); ++i) sum += std::stod(lines[i].substr(lines[i].rfind('\t') + 1));
    return sum;
}

TEST(DemoExample, RunsAndWritesEveryVariableByItsCodes) {
    fqtest::ScratchDir dir;
    const std::filesystem::path demo = std::filesystem::path(FQ_SOURCE_DIR) / "examples" / "demo";
    for (const auto& e : std::filesystem::directory_iterator(demo)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".cntrl" || ext == ".asc" || ext == ".txt")
            std::filesystem::copy_file(e.path(), dir / e.path().filename().string());
    }
    const fqtest::ProgramResult r = fqtest::RunDarudizi(dir.path(), "demo.cntrl");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("         temperature 1.4.2000 23. h \n"), std::string::npos) << r.output;

    // Temperature: a date-stamped grid and a mean grid each day, minimum and maximum at the end.
    for (int day = 1; day <= 10; ++day) {
        char grid[64], mean[64];
        std::snprintf(grid, sizeof grid, "temperature_200004%02d.023", day);
        std::snprintf(mean, sizeof mean, "temperature_0004.%02dm", day);
        EXPECT_TRUE(std::filesystem::exists(dir / grid)) << grid;
        EXPECT_TRUE(std::filesystem::exists(dir / mean)) << mean;
    }
    for (const char* f : {"temperature.min", "temperature.max", "precipitation.sum", "precipitation.grd",
                          "humidity.mit", "humidity.grd", "wind_speed.grd", "sunshine.grd", "exkorr.mit", "exkorr.max"})
        EXPECT_TRUE(std::filesystem::exists(dir / f)) << f;
    const float low = HeaderMean(dir / "temperature.min"), high = HeaderMean(dir / "temperature.max");
    EXPECT_LT(low, high);
    EXPECT_GT(low, -20.0f);
    EXPECT_LT(high, 25.0f);

    // Daily statistics: three header lines and one line per day; hourly wind: one per step.
    const struct {
        const char* file;
        std::size_t lines;
    } stats[] = {{"temperature.stat", 13}, {"precipitation.stat", 13}, {"humidity.stat", 13}, {"sunshine.stat", 13},
                 {"wind_speed.stat", 243}};
    for (const auto& s : stats) {
        const std::vector<std::string> lines = Lines(dir.Read(s.file));
        ASSERT_EQ(lines.size(), s.lines) << s.file;
        EXPECT_EQ(lines[0], "YY\tMM\tDD\tHH\t\"1\"\t\"2\"\ttot_average") << s.file;
    }
    // The run's precipitation sum grid holds the sum of the daily zone sums.
    const double daily = TotalColumnSum(dir.Read("precipitation.stat"));
    EXPECT_GT(daily, 20.0);
    EXPECT_NEAR(HeaderMean(dir / "precipitation.sum"), daily, 0.01 * daily);
}

}  // namespace
