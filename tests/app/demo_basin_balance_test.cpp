// The water balance of the whole demo basin in every step, as means over
// its 70.84 km2 in mm: what comes in (precipitation before irrigation, the
// neighbour's extern inflow) less what leaves (real evapotranspiration,
// the outlet's discharge, the water supply's abstraction, the aquifer's
// outflow across its fixed head) less the change of every storage. The
// statistics the demo writes daily are switched to one line per step.
//
// Terms and their sources:
// - precipitation: "precipitation.stat", as interpolated and corrected,
//   before irrigation joins it;
// - irrigation: taken from the reservoir, so it moves water within the
//   basin; the fields pump none from groundwater ("irrigation_gw.stat"
//   stays 0);
// - real evapotranspiration: "etr.stat", transpiration, soil evaporation,
//   interception and snow evaporation together; the demo has no open
//   water, no glacier (no ice and firn melt) and no ponds;
// - the extern inflow: the rows of "neighbour_inflow.txt" the routing reads;
// - the outlet: the reservoir's release, column 1 of "discharge.stat";
//   the abstraction: "water_supply.txt";
// - the aquifer's outflow: "gwboundary.stat"; the soil columns give what
//   the aquifer moved in a step in the next one, so it counts a step later;
// - storages: snow ("snowstorage.stat"), interception ("si.stat"), the
//   soil columns with their saturated zone ("sb2.stat"; the aquifer's
//   layer follows their groundwater table, so it holds no water of its
//   own), the surface routing's water on the land, in its travel-time
//   zones and its linear storages ("surfstorage.stat"; the soil's own
//   zones pass the water on unchanged while surface routing is on), the
//   channels' lags and linear storages with the reservoir
//   ("routing_water.txt", whose head holds the state after the warm-up
//   runs). Snow, interception and surface routing start empty, the soil
//   as "modell.log" gives it.
//
// Measured over the basin: at most 0.036 mm in a step (day 4, 11 h, while
// the surface routing's travel-time zones take the rain's direct runoff),
// 0.0031 mm over the run, 0.004 % of its 83.2 mm of precipitation. The
// routing alone (the surface routing's runoff and the extern inflow in;
// the outlet, the abstraction and the reservoir's irrigation out; its
// channels and reservoir holding the rest) closes to the files' rounding
// in every step, through the channels' changes of discharge class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/example_copy.h"

namespace {

constexpr std::size_t kSteps = 240;
// An hour of 1 m3/s over the basin's 70.84 km2, in mm.
constexpr double kMmPerM3s = 3600.0 / 70840.0;

// Column col (negative: counted from the end) of every data line after
// the header lines.
std::vector<double> Column(const std::string& text, int col, int header_lines = 3) {
    std::vector<double> values;
    std::istringstream lines(text);
    std::string line;
    for (int k = 0; k < header_lines && std::getline(lines, line); ++k) {
    }
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::vector<double> v;
        for (double x; in >> x;) v.push_back(x);
        if (v.empty()) break;  // the goodness-of-fit block
        const int at = col < 0 ? static_cast<int>(v.size()) + col : col;
        if (at < 0 || at >= static_cast<int>(v.size())) break;
        values.push_back(v[static_cast<std::size_t>(at)]);
    }
    return values;
}

// The soil's mean water content at the start [mm] from "modell.log".
double SoilWaterAtStart(const std::string& log) {
    const std::string key = "mean soil water content for all cells at model-start: ";
    const auto at = log.find(key);
    return at == std::string::npos ? -1.0 : 1000.0 * std::stod(log.substr(at + key.size()));
}

struct edit {
    const char* from;
    const char* to;
};

// The balance of the demo with the edits of its control file; with
// flood_plains the upper valley's channel goes over its banks.
void ExpectBalanceInEveryStep(const std::vector<edit>& edits, bool flood_plains) {
    const fqtest::ExampleCopy demo("demo", "demo.cntrl");
    for (const edit& e : edits) ASSERT_TRUE(demo.Replace("demo.cntrl", e.from, e.to)) << e.from;
    // One line per step with the basin's mean.
    for (const char* series : {"precipitation.stat 4024", "irrigation_gw.stat 2024", "irrigation_sw.stat 2024",
                               "etr.stat 2024", "snowstorage.stat 2024", "si.stat 2024", "sb2.stat 0",
                               "surfstorage.stat 2024", "gwboundary.stat 4024", "qgsr.stat 2024"}) {
        std::string to = series;
        to.replace(to.rfind(' ') + 1, std::string::npos, "3001");
        ASSERT_TRUE(demo.Replace("demo.cntrl", series, to)) << series;
    }
    const fqtest::ProgramResult r = demo.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    const fqtest::ScratchDir& dir = demo.dir;

    const auto stat = [&](const char* file) { return Column(dir.Read(file), -1); };
    const std::vector<double> precipitation = stat("precipitation.stat"), etr = stat("etr.stat"),
                              snow = stat("snowstorage.stat"), interception = stat("si.stat"),
                              soil = stat("sb2.stat"), surface = stat("surfstorage.stat"),
                              aquifer_out = stat("gwboundary.stat"), pumped = stat("irrigation_gw.stat"),
                              irrigated = stat("irrigation_sw.stat");
    const std::vector<double> outlet = Column(dir.Read("discharge.stat"), 4);
    const std::vector<double> supply = Column(dir.Read("water_supply.txt"), 4);
    const std::vector<double> inflow = Column(dir.Read("neighbour_inflow.txt"), 4, 2);
    const std::vector<double> to_routing = stat("qgsr.stat");
    const std::vector<double> reservoir_irrigation = Column(dir.Read("reservoir_outlet.txt"), 13);  // m3
    // The state after the warm-up runs heads the routing's rows.
    const std::string routing = dir.Read("routing_water.txt");
    const std::vector<double> routed = Column(routing, -1);
    std::istringstream lines(routing);
    std::string start;
    for (int k = 0; k < 3; ++k) std::getline(lines, start);
    ASSERT_EQ(start.rfind("--\t--\t--\t--\t", 0), 0u) << start;
    for (const auto* s : {&precipitation, &etr, &snow, &interception, &soil, &surface, &aquifer_out, &pumped,
                          &irrigated, &outlet, &supply, &routed, &to_routing, &reservoir_irrigation})
        ASSERT_EQ(s->size(), kSteps);
    ASSERT_GE(inflow.size(), kSteps);

    double soil_before = SoilWaterAtStart(dir.Read("modell.log"));
    ASSERT_GT(soil_before, 0.0);
    double routed_before = std::stod(start.substr(start.rfind('\t') + 1));
    double snow_before = 0.0, interception_before = 0.0, surface_before = 0.0, aquifer_lag = 0.0;
    double total = 0.0, rain = 0.0, largest = 0.0, irrigation = 0.0, routing_total = 0.0;
    for (std::size_t t = 0; t < kSteps; ++t) {
        const double in = precipitation[t] + kMmPerM3s * inflow[t];
        const double out = etr[t] + kMmPerM3s * (outlet[t] + supply[t]) + aquifer_lag;
        const double stored = (snow[t] - snow_before) + (interception[t] - interception_before) +
                              (soil[t] - soil_before) + (surface[t] - surface_before) +
                              (routed[t] - routed_before) / 70840.0;
        const double residual = in - out - stored;
        const double routing_residual = to_routing[t] + kMmPerM3s * (inflow[t] - outlet[t] - supply[t]) -
                                        (reservoir_irrigation[t] + routed[t] - routed_before) / 70840.0;
        EXPECT_LT(std::abs(routing_residual), 1e-5) << "routing, step " << t + 1;
        routing_total += routing_residual;
        EXPECT_LT(std::abs(residual), 0.05) << "step " << t + 1;
        EXPECT_EQ(pumped[t], 0.0) << "step " << t + 1;
        largest = std::max(largest, std::abs(residual));
        total += residual;
        rain += precipitation[t];
        irrigation += irrigated[t];
        snow_before = snow[t], interception_before = interception[t], soil_before = soil[t];
        surface_before = surface[t], routed_before = routed[t], aquifer_lag = aquifer_out[t];
    }
    EXPECT_NEAR(rain, 83.211, 2e-3);
    if (!flood_plains) {
        EXPECT_NEAR(irrigation, 0.7296, 1e-4);  // the fields' 2 mm of 2 and 9 April, from the reservoir
    }
    EXPECT_LT(std::abs(total), 1e-4 * rain) << "largest in a step: " << largest;
    EXPECT_LT(std::abs(routing_total), 1e-5);
    if (flood_plains) {
        // The smallest specific discharge [l/s/km2] of the channel's table
        // that the flood plains share, against the smallest and largest flow
        // of the upper valley: its water rose over the banks.
        std::istringstream table(dir.Read("wq_table.002"));
        double over_bank = -1.0;
        for (std::string line; std::getline(table, line) && over_bank < 0.0;) {
            std::istringstream row(line);
            std::vector<double> v;
            for (double x; row >> x;) v.push_back(x);
            if (v.size() == 12 && v.back() > 0.0) over_bank = v[2];
        }
        const std::vector<double> upper = Column(dir.Read("discharge.stat"), 5);  // m3/s
        ASSERT_FALSE(upper.empty());
        ASSERT_GT(over_bank, 0.0);
        EXPECT_GT(*std::max_element(upper.begin(), upper.end()) * 1000.0 / 40.02, over_bank);
        EXPECT_LT(*std::min_element(upper.begin(), upper.end()) * 1000.0 / 40.02, over_bank);
    }
}

TEST(DemoBasinBalance, ClosesInEveryStep) { ExpectBalanceInEveryStep({}, false); }

// The upper valley's channel a ditch 0.5 m wide and 0.2 m deep (bank-full
// at about 1 l/s/km2), its classes from 0.1 l/s/km2 in three sub-intervals:
// the flood plains fill in the rain and drain after it, and the routing
// still holds what came in and did not leave.
TEST(DemoBasinBalance, ClosesInEveryStepWhileTheFloodPlainsFillAndDrain) {
    ExpectBalanceInEveryStep({{"10 5000 20 1 smallest", "0.1 500 20 3 smallest"},
                              {"Bm = 6, Bv = 40, Tm = 1.2", "Bm = 0.5, Bv = 40, Tm = 0.2"}},
                             true);
}

}  // namespace
