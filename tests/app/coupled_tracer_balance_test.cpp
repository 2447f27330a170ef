// The chloride balance of the demo basin's soil, with the aquifer below it
// and without: everything that only moves the tracer elsewhere (snow,
// interception, silting-up, irrigation, both routings, the gauge
// correction) is off, so the soil takes the rain at 2 mg/l and gives its
// runoff to nothing but the statistics. Recession constants of an hour
// keep little of the runoff in the soil's runoff storages at the end.
//
// Balance from the end of the first hour (a one-hour run gives the start
// stack) to the end of the run, all as basin means in mg/m2:
//   rain x 2 mg/l = soil runoff x its concentration + change of the stack.
// Without the aquifer the residual (measured 1.3e-5 of the mass held) is
// what the runoff storages still hold; with recessions of 30 h it is 20
// times that. With the aquifer the column is not closed by construction:
// at every sub-step start the layers below the groundwater table take the
// aquifer's concentration, the saturated zone mixes with a nominal aquifer
// term and overwrites the aquifer's top layer, the aquifer cell stores
// with its old storage coefficient (the concentration cap, which would
// remove mass, is not reached); none of these has an output of its own,
// nor has the aquifer's water, so its own mass stays out of the sum. It
// stands at the 2 mg/l of rain and soil, so the exchanges move mass only
// as far as evaporation has concentrated the soil: measured 7.7e-5 of the
// mass held (0.07 % of the rain's chloride), held below 2e-4.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/example_copy.h"

namespace {

// Every line's values below the three header lines, the date left off.
std::vector<std::vector<double>> Lines(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream lines(text);
    std::string line;
    for (int k = 0; k < 3 && std::getline(lines, line); ++k) {
    }
    while (std::getline(lines, line)) {
        std::vector<double> v;
        std::istringstream in(line);
        int field = 0;
        for (std::string f; std::getline(in, f, '\t'); ++field)
            if (field >= 4 && !f.empty()) v.push_back(std::stod(f));
        if (!v.empty()) rows.push_back(v);
    }
    return rows;
}

// Basin mean of a stack's levels summed per cell (the soil holds amounts).
double StackMean(const std::string& bytes) {
    constexpr int kHeader = 12;
    std::vector<float> h(kHeader);
    std::memcpy(h.data(), bytes.data(), sizeof(float) * kHeader);
    const int ncols = static_cast<int>(h[0]), nrows = static_cast<int>(h[1]), last = static_cast<int>(h[11]);
    const float nodata = h[5];
    const std::size_t count = static_cast<std::size_t>(ncols) * static_cast<std::size_t>(nrows) *
                              static_cast<std::size_t>(last + 1);
    EXPECT_EQ(bytes.size(), sizeof(float) * (kHeader + count));
    std::vector<float> v(count);
    std::memcpy(v.data(), bytes.data() + sizeof(float) * kHeader, sizeof(float) * count);
    double sum = 0.0;
    int cells = 0;
    for (std::size_t at = 0; at < count; at += static_cast<std::size_t>(last + 1)) {
        if (v[at + 1] == nodata) continue;
        ++cells;
        for (int k = 0; k <= last; ++k) sum += v[at + static_cast<std::size_t>(k)];
    }
    return cells > 0 ? sum / cells : 0.0;
}

// Smallest and largest value of a grid's cells.
std::pair<float, float> GridRange(const std::string& bytes) {
    constexpr int kHeader = 12;
    std::vector<float> h(kHeader);
    std::memcpy(h.data(), bytes.data(), sizeof(float) * kHeader);
    const std::size_t count = (bytes.size() - sizeof(float) * kHeader) / sizeof(float);
    std::vector<float> v(count);
    std::memcpy(v.data(), bytes.data() + sizeof(float) * kHeader, sizeof(float) * count);
    std::pair<float, float> range{1e30f, -1e30f};
    for (const float x : v)
        if (x != h[5]) range = {std::min(range.first, x), std::max(range.second, x)};
    return range;
}

struct Balance {
    double in = 0.0, out = 0.0, held_start = 0.0, held_end = 0.0;
    std::pair<float, float> aquifer{2.0f, 2.0f};  // its concentration at the end
    double Residual() const { return in + held_start - out - held_end; }
};

void Configure(const fqtest::ExampleCopy& e, bool aquifer, bool one_hour) {
    const char* const swaps[][2] = {
        {"[snow_model]\n1 ", "[snow_model]\n0 "},
        {"[interception_model]\n1 ", "[interception_model]\n0 "},
        {"[SiltingUpModel]\n1 ", "[SiltingUpModel]\n0 "},
        {"[irrigation]\n1 ", "[irrigation]\n0 "},
        {"[SurfaceRoutingModel]\n1 ", "[SurfaceRoutingModel]\n0 "},
        {"[routing_model]\n1 ", "[routing_model]\n0 "},
        {"[precipitation_correction]\n1 ", "[precipitation_correction]\n0 "},
        {"statcode = 2024 gridcode = 3", "statcode = 2001 gridcode = 3"},
        {"Qg.stat 2024", "Qg.stat 2001"},
        {"precipitation.stat 4024", "precipitation.stat 2001"},
        {"3 2 kelsqd", "1 1 kelsqd"},
        {"30 20 kelsqi", "1 1 kelsqi"},
    };
    for (const auto& s : swaps) EXPECT_TRUE(e.Replace("demo.cntrl", s[0], s[1])) << s[0];
    if (!aquifer) {
        EXPECT_TRUE(e.Replace("demo.cntrl", "[groundwater_flow]\n1 ", "[groundwater_flow]\n0 "));
    }
    if (one_hour) {
        EXPECT_TRUE(e.Replace("demo.cntrl", "23 end hour\n10 end day", "0 end hour\n1 end day"));
    }
}

Balance Measure(bool aquifer) {
    Balance b;
    {
        const fqtest::ExampleCopy first("demo", "demo.cntrl");
        Configure(first, aquifer, true);
        const fqtest::ProgramResult r = first.Run();
        EXPECT_EQ(r.status, 0) << r.output;
        b.held_start = StackMean(first.dir.Read("chlunsat.grd"));
    }
    const fqtest::ExampleCopy run("demo", "demo.cntrl");
    Configure(run, aquifer, false);
    const fqtest::ProgramResult r = run.Run();
    EXPECT_EQ(r.status, 0) << r.output;
    b.held_end = StackMean(run.dir.Read("chlunsat.grd"));
    if (aquifer) b.aquifer = GridRange(run.dir.Read("chl1grou.grd"));

    // Subbasin 1 and 2 by their cells in the soil's zone grid.
    const double share[] = {3082.0 / 7084.0, 4002.0 / 7084.0};
    const auto rain = Lines(run.dir.Read("precipitation.stat"));
    const auto runoff = Lines(run.dir.Read("Qg.stat"));
    const auto conc = Lines(run.dir.Read("chlunsat.sta"));
    EXPECT_EQ(rain.size(), 240u);
    EXPECT_EQ(runoff.size(), 240u);
    EXPECT_EQ(conc.size(), 240u);
    for (std::size_t t = 1; t < rain.size() && t < runoff.size() && t < conc.size(); ++t) {
        b.in += 2.0 * rain[t].back();
        for (int i = 0; i < 2; ++i) b.out += share[i] * runoff[t][i] * conc[t][i];
    }
    return b;
}

TEST(CoupledTracerBalance, TheSoilColumnStaysWithinItsToleranceWithTheAquifer) {
    const Balance alone = Measure(false), coupled = Measure(true);
    for (const Balance& b : {alone, coupled}) EXPECT_GT(b.in, 100.0);
    // The runoff storages hold what is left: never below zero.
    EXPECT_GE(alone.Residual(), 0.0);
    EXPECT_LT(alone.Residual() / alone.held_end, 5e-5);
    EXPECT_LT(std::abs(coupled.Residual()) / coupled.held_end, 2e-4);
    // The aquifer's chloride stays at the 2 mg/l everything starts from
    // (measured 2.0001 at most): its share moves at that concentration.
    EXPECT_GE(coupled.aquifer.first, 2.0f - 1e-5f);
    EXPECT_LT(coupled.aquifer.second, 2.001f);
}

}  // namespace
