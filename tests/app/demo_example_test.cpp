// The demo basin as the README runs it: every variable interpolated every
// step and written by its write codes and statistics codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "framework/grid_header.h"
#include "support/example_copy.h"
#include "support/run_program.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

struct header_statistics {
    float count = -1, minimum = 0, maximum = 0, mean = 0;
};

// Count, minimum, maximum and weighted mean of the domain cells from a
// binary grid's header.
header_statistics HeaderStatistics(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.string().c_str(), "rb");
    if (f == nullptr) return {};
    float h[fq::kGridHeaderValues] = {};
    const bool ok = fq::ReadBinaryGridHeader(f, h);
    std::fclose(f);
    if (!ok) return {};
    return {h[fq::kHeaderCount], h[fq::kHeaderMin], h[fq::kHeaderMax], h[fq::kHeaderMean]};
}

// The tot_average column of a statistics file's data lines.
std::vector<double> TotalColumn(const std::string& text) {
    std::vector<double> column;
    const std::vector<std::string> lines = Lines(text);
    for (std::size_t i = 3; i < lines.size(); ++i)
        column.push_back(std::stod(lines[i].substr(lines[i].rfind('\t') + 1)));
    return column;
}

// Runs the demo's control file on a copy of its inputs in dir.
fqtest::ProgramResult RunDemo(const fqtest::ScratchDir& dir) {
    const std::filesystem::path demo = std::filesystem::path(FQ_SOURCE_DIR) / "examples" / "demo";
    for (const auto& e : std::filesystem::directory_iterator(demo)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".cntrl" || ext == ".asc" || ext == ".txt")
            std::filesystem::copy_file(e.path(), dir / e.path().filename().string());
    }
    return fqtest::RunDarudizi(dir.path(), "demo.cntrl");
}

TEST(DemoExample, RunsAndWritesEveryVariableByItsCodes) {
    fqtest::ScratchDir dir;
    const fqtest::ProgramResult r = RunDemo(dir);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("         temperature 1.4.2000 23. h \n"), std::string::npos) << r.output;
    // The real evapotranspiration runs beside the groundwater flow: one
    // line a day each, on any number of threads.
    for (const char* name : {" real evapotranspir. ", " groundwater_flow "}) {
        std::size_t lines = 0;
        for (std::size_t at = r.output.find(name); at != std::string::npos; at = r.output.find(name, at + 1)) ++lines;
        EXPECT_EQ(lines, 10u) << name;
    }
    EXPECT_NE(r.output.find(" real evapotranspir. 10.4.2000 23. h (time of meteo data)\n"), std::string::npos);
    EXPECT_NE(r.output.find(" groundwater_flow 10.4.2000 23. h (time of meteo data)\n"), std::string::npos);

    // Every result grid, pinned: temperature grids at the end of each day
    // and the day's means, minimum and maximum over the run, and the others.
    // The station series follow the demo's generator: the temperature of a
    // day at 23 h is its base (6 + 0.6 per day up to day 5, the front taking
    // 4 off from day 5 and giving 0.4 back a day) less 3, and the day's mean
    // is the base; the basin's mean elevation of about 1130 m puts it 4.34
    // degrees below the base at 460 m, its lowest cells 0.08 above and its
    // highest 8.89 below. Rain falls on days 3, 4 and 7, the cold front's
    // snow in the night and morning of day 5 under clouds, none in the last
    // step. The correction factor is 0 at night, so its mean over the
    // run is about half its daytime value.
    const struct {
        const char* file;
        float minimum, maximum, mean;
    } grids[] = {
        {"temperature_20000401.023", -5.2909f, 3.6752f, -0.7397f},
        {"temperature_20000402.023", -4.6909f, 4.2752f, -0.1397f},
        {"temperature_20000403.023", -4.0909f, 4.8752f, 0.4603f},
        {"temperature_20000404.023", -3.4909f, 5.4752f, 1.0603f},
        {"temperature_20000405.023", -6.8909f, 2.0752f, -2.3397f},
        {"temperature_20000406.023", -6.4909f, 2.4752f, -1.9397f},
        {"temperature_20000407.023", -6.0909f, 2.8752f, -1.5397f},
        {"temperature_20000408.023", -5.6909f, 3.2752f, -1.1397f},
        {"temperature_20000409.023", -5.2909f, 3.6752f, -0.7397f},
        {"temperature_20000410.023", -4.8909f, 4.0752f, -0.3397f},
        {"temperature_0004.01m", -2.2909f, 6.6749f, 2.2602f},
        {"temperature_0004.02m", -1.6909f, 7.2749f, 2.8602f},
        {"temperature_0004.03m", -1.0909f, 7.8749f, 3.4602f},
        {"temperature_0004.04m", -0.4909f, 8.4749f, 4.0602f},
        {"temperature_0004.05m", -3.8909f, 5.0749f, 0.6602f},
        {"temperature_0004.06m", -3.4909f, 5.4749f, 1.0602f},
        {"temperature_0004.07m", -3.0909f, 5.8749f, 1.4602f},
        {"temperature_0004.08m", -2.6909f, 6.2749f, 1.8602f},
        {"temperature_0004.09m", -2.2909f, 6.6749f, 2.2602f},
        {"temperature_0004.10m", -1.8909f, 7.0749f, 2.6602f},
        {"temperature.min", -9.8909f, -0.9248f, -5.3397f},  // 3 h of day 5: base 5 less 6
        {"temperature.max", 5.5091f, 14.4752f, 10.0603f},   // 15 h of day 4: base 8.4 and 6
        {"precipitation.grd", 0.0f, 0.0f, 0.0f},
        {"precipitation.sum", 49.4186f, 128.8769f, 83.2110f},
        {"humidity.grd", 0.878515f, 0.996488f, 0.941799f},
        {"humidity.mit", 0.841716f, 0.955002f, 0.897389f},
        {"wind_speed.grd", 2.24f, 4.8f, 3.4065f},  // nearest station: the stations' own values
        {"sunshine.grd", 0.7287f, 0.8410f, 0.7848f},
        {"exkorr.mit", 0.4113f, 0.6131f, 0.5335f},
        {"exkorr.max", 1.1611f, 3.9594f, 2.8006f},
        // Potential evapotranspiration over the ten days [mm] of the meadow
        // and of the field on the lower valley floor, with its smaller leaf
        // area: the soil below it evaporates the most of it, and the sum of both
        // is the layer-0 total. Where snow lies, its evaporation takes the
        // potential rates first.
        {"etp.sum", 3.0670f, 12.8629f, 7.7682f},
        {"etp_Layer_1.sum", 0.1999f, 2.9737f, 1.5573f},
        {"evap.sum", 2.3851f, 9.8891f, 6.2109f},
        // Soil water of the profile [mm] at the end of the first and last
        // day: the loamy valley floor holds more than the sandy slopes; the
        // rain of days 3, 4 and 7 is taken up almost whole, less what the
        // vegetation intercepts, and so is most of the direct runoff that
        // runs on over the land without reaching a river.
        {"sb2_20000401.023", 470.322f, 619.125f, 527.111f},
        {"sb2_20000403.023", 482.563f, 653.617f, 545.119f},
        {"sb2_20000410.023", 514.579f, 771.984f, 596.013f},
        // Interflow and direct runoff of the soil over the run [mm] (the
        // melt of day 7 runs off the upper valley); the groundwater table at
        // the end about 1.2 m deep, where it started.
        {"qi.sum", 0.4938f, 6.6983f, 1.8601f},
        {"qd.sum", 0.3367f, 16.7835f, 5.5747f},
        {"gwdist.grd", -1.8999f, 0.0f, -1.1881f},
        // Interception [mm]: the vegetation holds at most 0.35 mm per unit
        // of leaf area index (the meadow's 2 in April), none under snow.
        {"tf.sum", 48.8367f, 102.1296f, 74.5028f},
        {"ei.sum", 0.0f, 1.4078f, 0.4873f},
        {"si.grd", 0.0f, 0.7000f, 0.2662f},
    };
    for (const auto& g : grids) {
        SCOPED_TRACE(g.file);
        const header_statistics h = HeaderStatistics(dir / g.file);
        EXPECT_EQ(h.count, 7084.0f);  // the basin's cells
        EXPECT_NEAR(h.minimum, g.minimum, 2e-3);
        EXPECT_NEAR(h.maximum, g.maximum, 2e-3);
        EXPECT_NEAR(h.mean, g.mean, 2e-3);
    }

    // Daily statistics: three header lines and one line per day; hourly wind: one per step.
    const struct {
        const char* file;
        std::size_t lines;
    } stats[] = {{"temperature.stat", 13}, {"precipitation.stat", 13}, {"humidity.stat", 13}, {"sunshine.stat", 13},
                 {"etp.stat", 13}, {"eip.stat", 13}, {"evap.stat", 13}, {"rgex.stat", 13}, {"wind_speed.stat", 243},
                 {"QD.stat", 13}, {"QI.stat", 13}, {"QB.stat", 13}, {"Qg.stat", 13},
                 {"qdsr.stat", 13}, {"qisr.stat", 13}, {"qgsr.stat", 13},
                 {"tf.stat", 13}, {"ei.stat", 13}, {"si.stat", 13}, {"sdisp.stat", 13}, {"qdsu.stat", 13}};
    for (const auto& s : stats) {
        const std::vector<std::string> lines = Lines(dir.Read(s.file));
        ASSERT_EQ(lines.size(), s.lines) << s.file;
        EXPECT_EQ(lines[0], "YY\tMM\tDD\tHH\t\"1\"\t\"2\"\ttot_average") << s.file;
    }
    // The daily zone means (sums for the precipitation) of the basin; the
    // daily temperatures are the means of the daily mean grids above.
    const struct {
        const char* file;
        std::vector<double> totals;
        double tolerance = 1.5e-3;  // half a unit of the file's last digit and rounding
    } daily[] = {
        {"temperature.stat", {2.260, 2.860, 3.460, 4.060, 0.660, 1.060, 1.460, 1.860, 2.260, 2.660}},
        {"precipitation.stat", {0.000, 0.000, 19.519, 12.821, 24.106, 0.000, 26.765, 0.000, 0.000, 0.000}},
        {"humidity.stat", {0.882, 0.871, 0.948, 0.857, 0.898, 0.905, 0.953, 0.890, 0.882, 0.875}},
        {"sunshine.stat", {0.767, 0.717, 0.217, 0.367, 0.492, 0.817, 0.167, 0.717, 0.817, 0.767}},
        // Hourly means of the day [mm/h, Wh/m^2]: the rainy days 3 and 7
        // bring a third of the radiation and less than half the rate.
        {"etp.stat", {0.04903, 0.05000, 0.02179, 0.03216, 0.01494, 0.01719, 0.01293, 0.03488, 0.04401, 0.04674}, 1.5e-5},
        {"evap.stat", {0.03960, 0.04010, 0.01811, 0.02453, 0.01117, 0.01374, 0.01045, 0.02803, 0.03553, 0.03753}, 1.5e-5},
        {"rgex.stat", {141.00, 133.89, 65.63, 84.32, 100.81, 158.52, 62.98, 142.82, 163.49, 155.24}, 1.5e-2},
        // Hourly runoff of the basin's cells [mm], as it leaves the soil:
        // the surface routing concentrates it, not the soil model.
        {"Qg.stat", {0.001431, 0.001795, 0.002285, 0.021887, 0.056222, 0.040254, 0.112676, 0.043084, 0.032613, 0.027492},
         1.5e-6},
        {"QI.stat", {0.001056, 0.001060, 0.001285, 0.004006, 0.006523, 0.007944, 0.011572, 0.022938, 0.012031, 0.009036},
         1.5e-6},
        // The same after the surface routing: only the direct runoff that
        // reaches a river cell within its step arrives, and the interflow
        // leaves its storage (20 and 30 h) slowly after each rain. Before
        // the first rain the total is the soil model's own concentrated one.
        {"qgsr.stat", {0.000763, 0.001557, 0.001977, 0.003974, 0.010175, 0.010491, 0.014910, 0.022572, 0.022465, 0.018495},
         1.5e-6},
        {"qdsr.stat", {0.0, 0.0, 0.0, 0.00066, 0.00370, 0.00124, 0.00349, 0.00100, 0.00050, 0.00043}, 1.5e-5},
        {"qisr.stat", {0.00039, 0.00082, 0.00098, 0.00198, 0.00430, 0.00619, 0.00759, 0.01597, 0.01596, 0.01221}, 1.5e-5},
        // Chloride at 2 mg/l in rain, soil and groundwater: the soil's runoff
        // keeps it, raised a little where evapotranspiration leaves it
        // behind, lowered while snowmelt brings the snow's weaker water; at
        // the outlet it rises from the reservoir's start without chloride.
        {"chlunsat.sta", {2.0, 2.0, 2.00006, 2.00466, 2.01590, 2.00946, 1.98572, 2.02737, 2.03020, 2.02794}, 1.5e-5},
        {"chlrouti.sta", {1.17691, 1.29809, 1.49411, 1.66610, 1.73611, 1.87428, 1.88056, 1.96026, 1.98884, 1.99770},
         1.5e-5},
    };
    for (const auto& d : daily) {
        const std::vector<double> column = TotalColumn(dir.Read(d.file));
        ASSERT_EQ(column.size(), d.totals.size()) << d.file;
        for (std::size_t i = 0; i < column.size(); ++i)
            EXPECT_NEAR(column[i], d.totals[i], d.tolerance) << d.file << " day " << i + 1;
    }
    // Hourly wind: 2.66 m/s at the calm hour, 1.5 more at the windiest and
    // 2 more on days 4 and 5.
    const std::vector<double> wind = TotalColumn(dir.Read("wind_speed.stat"));
    ASSERT_EQ(wind.size(), 240u);
    double sum = 0.0;
    for (double w : wind) sum += w;
    EXPECT_NEAR(sum, 913.36, 0.05);
    EXPECT_NEAR(*std::min_element(wind.begin(), wind.end()), 2.656, 1.5e-3);
    EXPECT_NEAR(*std::max_element(wind.begin(), wind.end()), 6.156, 1.5e-3);

    // The run's precipitation sum grid holds the sum of the daily zone sums.
    double rain = 0.0;
    for (double p : TotalColumn(dir.Read("precipitation.stat"))) rain += p;
    EXPECT_NEAR(HeaderStatistics(dir / "precipitation.sum").mean, rain, 2e-3);

    // The water balance of the soil and its surface over the run [mm]: the
    // throughfall is stored or leaves as interflow, exfiltration into the
    // rivers, baseflow to the aquifer (what the columns gave it less what
    // it gave them), evapotranspiration (the real evapotranspiration less the snow
    // evaporation and the interception evaporation, given off before the
    // throughfall) and as the direct runoff that reached the rivers (the
    // surface routing's, less about 1e-3 mm left in its storage at the
    // end). The rest of the soil's direct runoff ran on over the land and
    // entered the soil again, so the soil alone took in that much more.
    const std::string log = dir.Read("modell.log");
    const std::string start = "mean soil water content for all cells at model-start: ";
    const std::string end = "mean soil water content for all cells at model-end: ";
    ASSERT_NE(log.find(start + "0.527783 m^3/m^2\n"), std::string::npos) << log;
    ASSERT_NE(log.find(end + "0.596013 m^3/m^2\n"), std::string::npos) << log;
    const auto daily_sum = [&](const char* file) {
        double total = 0.0;
        for (double v : TotalColumn(dir.Read(file))) total += 24.0 * v;  // hourly means of each day
        return total;
    };
    const double stored = 1000.0 * (0.596013 - 0.527783);
    const double to_rivers = daily_sum("qdsr.stat");
    const double out = HeaderStatistics(dir / "qi.sum").mean + to_rivers + daily_sum("QB.stat") +
                       HeaderStatistics(dir / "qb.sum").mean +
                       daily_sum("etr.stat") - HeaderStatistics(dir / "snowevap.sum").mean -
                       HeaderStatistics(dir / "ei.sum").mean;
    EXPECT_NEAR(HeaderStatistics(dir / "tf.sum").mean - out, stored, 0.02);
    EXPECT_NEAR(to_rivers, 0.2645, 2e-3);
    EXPECT_NEAR(HeaderStatistics(dir / "qd.sum").mean - to_rivers, 5.310, 2e-3);
    EXPECT_NEAR(daily_sum("etr.stat"), 5.930, 2e-3);

    // The restart file: the restart set's head, the routing's section,
    // then the soil's.
    const std::string storage = dir.Read("storage.ftz");
    EXPECT_EQ(storage.rfind("[restart_set]\nthe files written with this file and its sections are listed in its last "
                            "section [restart_set_files]\n\n[routing_model]\n2 (routing subbasin with tributaries\n0 "
                            "(number of reservoirs)\n",
                            0),
              0u);
    // The reservoir's volume with the chloride it holds.
    EXPECT_NE(storage.find("1 (number of reservoirs)\n108361.539569136 1.9724105306563156  (reservoir 1)\n"), std::string::npos) << storage;
    EXPECT_NE(storage.find("[unsatzon_model]\n2 (number of subasins)\n1\t2\t(code)\n180 120 (kelsqd in min)\n"
                           "1800 1200 (kelsqi in min)\n"),
              std::string::npos);
}

// Silting-up on the field of the lower valley floor, tilled on 31 March:
// its disposition falls with the days since the tillage, and the rain,
// never above 2.5 mm/h, stays below the sealed surface's capacity of at
// least its final 5.7 mm/h, so no direct runoff forms.
TEST(DemoExample, TheTilledFieldSiltsUpWithoutDirectRunoff) {
    fqtest::ExampleCopy demo("demo", "demo.cntrl");
    const fqtest::ProgramResult r = demo.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    const fqtest::ScratchDir& dir = demo.dir;
    // 0.013 (100 sand)^-1.03 Dg^0.7 TSBB^-0.19 of the loam (sand 0.4, Dg
    // 21.40 micrometres) ten days after the tillage, on its 1296 cells.
    const header_statistics h = HeaderStatistics(dir / "sdisp.grd");
    EXPECT_NEAR(h.maximum, 0.00160377f, 1e-7);
    EXPECT_EQ(h.minimum, 0.0f);  // the meadow has no tillage
    EXPECT_NEAR(h.mean * h.count, 1296.0 * 0.00160377, 1e-3);
    const std::vector<double> disposition = TotalColumn(dir.Read("sdisp.stat"));
    ASSERT_EQ(disposition.size(), 10u);
    EXPECT_NEAR(disposition.front(), 0.0005, 1e-9);
    EXPECT_NEAR(disposition.back(), 0.0003, 1e-9);
    for (std::size_t i = 1; i < disposition.size(); ++i) EXPECT_LE(disposition[i], disposition[i - 1]) << i;
    for (double q : TotalColumn(dir.Read("qdsu.stat"))) EXPECT_EQ(q, 0.0);
}

// The snow model of the demo: the cold front of day 5 lays snow on the
// upper valley, which melts over the following days; the snow cover keeps
// its water balance over the run.
TEST(DemoExample, SnowOfTheColdFrontMeltsInTheFollowingDays) {
    fqtest::ExampleCopy demo("demo", "demo.cntrl");
    const fqtest::ProgramResult r = demo.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    const fqtest::ScratchDir& dir = demo.dir;
    const struct {
        const char* file;
        std::vector<double> totals;
        double tolerance = 1.5e-3;
    } daily[] = {
        // Daily basin sums [mm]: the front's snow, and its melt water with
        // the rain through the cover.
        {"snowfall.stat", {0.000, 0.086, 1.796, 9.916, 23.593, 0.000, 4.270, 0.000, 0.100, 0.000}},
        {"rain.stat", {0.000, 0.279, 17.723, 2.905, 0.512, 0.000, 22.495, 0.000, 0.265, 0.000}},
        {"snowoutflow.stat", {0.0000, 0.3621, 19.2688, 10.0885, 6.1446, 6.2690, 26.2755, 2.6800, 2.4142, 1.7535}, 1.5e-4},
        {"snowmelt.stat", {0.0000, 0.1256, 7.6565, 9.9121, 6.1435, 6.2674, 17.0581, 2.6790, 2.1902, 1.7528}, 1.5e-4},
        // Daily mean storage [mm]: highest after the front, then melting.
        {"snowstorage.stat", {0.000, 0.010, 0.381, 4.887, 19.579, 17.359, 12.312, 12.523, 9.912, 7.802}},
    };
    for (const auto& d : daily) {
        SCOPED_TRACE(d.file);
        const std::vector<double> column = TotalColumn(dir.Read(d.file));
        ASSERT_EQ(column.size(), d.totals.size());
        for (std::size_t i = 0; i < column.size(); ++i) EXPECT_NEAR(column[i], d.totals[i], d.tolerance) << i + 1;
    }
    const struct {
        const char* file;
        float minimum, maximum, mean;
    } grids[] = {
        {"snowfall.sum", 11.2352f, 88.1655f, 39.7626f},
        {"snowoutflow.sum", 49.5367f, 102.8731f, 75.2564f},
        {"snowdays.sum", 0.375f, 7.625f, 3.5873f},  // days of more than 5 mm,
        {"ssto.grd", 0.0f, 74.8610f, 6.6386f},  // the valley floor bare again,
        {"snowevap.sum", 0.2248f, 3.8888f, 2.0486f},
    };
    for (const auto& g : grids) {
        SCOPED_TRACE(g.file);
        const header_statistics h = HeaderStatistics(dir / g.file);
        EXPECT_NEAR(h.minimum, g.minimum, 2e-3);
        EXPECT_NEAR(h.maximum, g.maximum, 2e-3);
        EXPECT_NEAR(h.mean, g.mean, 2e-3);
    }
    // Every drop is snow or rain; what fell left the cover, evaporated from
    // it or lies in it at the end (less the snow evaporation of the last,
    // nightly step, taken after the storage grid was written). The
    // irrigation of the fields (0.73 mm over the basin, hourly means per day
    // in its statistics) joins the precipitation before the snow model.
    double irrigated = 0.0;
    for (const char* f : {"irrigation_sw.stat", "irrigation_gw.stat"})
        for (double v : TotalColumn(dir.Read(f))) irrigated += 24.0 * v;
    EXPECT_NEAR(irrigated, 0.7296, 1e-4);
    const double water = HeaderStatistics(dir / "precipitation.sum").mean + irrigated;
    EXPECT_NEAR(HeaderStatistics(dir / "snowfall.sum").mean + HeaderStatistics(dir / "rain.sum").mean, water, 3e-3);
    EXPECT_NEAR(HeaderStatistics(dir / "snowoutflow.sum").mean + HeaderStatistics(dir / "ssto.grd").mean +
                    HeaderStatistics(dir / "snowevap.sum").mean,
                water, 1e-2);
}

}  // namespace

// The discharge routing of the demo: the upper valley (TG 2) is routed
// first and flows through its channel into the lower one; the outlet (TG 1)
// also takes the neighbouring catchment's inflow, and its outflow passes a
// small reservoir before it is compared with the observed series.
TEST(DemoExample, RoutesTheUpperValleyThroughTheLowerToTheOutlet) {
    fqtest::ScratchDir dir;
    const fqtest::ProgramResult r = RunDemo(dir);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("routing the initialization discharges (3 times)\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("end of discharge file reached"), std::string::npos);

    const std::vector<std::string> lines = Lines(dir.Read("discharge.stat"));
    ASSERT_GE(lines.size(), 243u);
    EXPECT_EQ(lines[0], "YY\tMM\tDD\tHH\t\"1\"\t\"2\"");
    EXPECT_EQ(lines[1], "routed discharge [ m3 per sec ] _submodel:routing_model");
    // The outlet's share is its whole catchment.
    EXPECT_EQ(lines[2], "--\t--\t--\t--\t1.0000000\t0.5649351");
    std::vector<double> outlet, upper;
    for (std::size_t i = 3; i < 243; ++i) {
        std::istringstream in(lines[i]);
        double v[6];
        for (double& x : v) in >> x;
        outlet.push_back(v[4]);
        upper.push_back(v[5]);
    }
    // The upper valley's own runoff in m3/s: its 40.02 km2 at the surface
    // routing's runoff of subbasin 2.
    std::vector<double> runoff_upper;
    const std::vector<std::string> qg = Lines(dir.Read("qgsr.stat"));
    for (std::size_t i = 3; i < qg.size(); ++i) {
        std::istringstream in(qg[i]);
        double v[6];
        for (double& x : v) in >> x;
        runoff_upper.push_back(v[5]);
    }
    ASSERT_EQ(runoff_upper.size(), 10u);
    // The water supply of the upper valley: its abstraction per hour [m3/s].
    const std::vector<std::string> ws = Lines(dir.Read("water_supply.txt"));
    ASSERT_EQ(ws.size(), 243u);
    EXPECT_EQ(ws[0], "abstraction_1");
    EXPECT_EQ(ws[1], "YY\tMM\tDD\tHH\tm^3/s\tchl");
    EXPECT_EQ(ws[2], "YY\tMM\tDD\tHH\t----------\t----------");
    std::vector<double> supply;
    for (std::size_t i = 3; i < ws.size(); ++i) {
        std::istringstream in(ws[i]);
        double v[5];
        for (double& x : v) in >> x;
        supply.push_back(v[4]);
    }
    // Half the flow above 0.05 m3/s, which stays just below its maximum.
    EXPECT_NEAR(*std::max_element(supply.begin(), supply.end()), 0.14839, 1e-5);
    EXPECT_LE(*std::max_element(supply.begin(), supply.end()), 0.15);
    double supplied = 0.0;
    // Daily means of the outlet [m3/s], reviewed: the reservoir releases
    // from its start volume, less after its spring period ends on 5 April;
    // the valley's runoff, mostly interflow through the surface routing,
    // and the neighbour's inflow of day 7's rain arrive damped; from day 4
    // on the upper valley's water supply takes its share.
    const double outlet_days[] = {0.75318, 0.38077, 0.28344, 0.32798, 0.36592, 0.38450, 0.24715, 0.40070, 0.38308, 0.36414};
    double outlet_mm = 0.0;
    for (int d = 0; d < 10; ++d) {
        double o = 0.0, u = 0.0, w = 0.0;
        for (int h = 0; h < 24; ++h) {
            o += outlet[static_cast<std::size_t>(24 * d + h)] / 24.0;
            u += upper[static_cast<std::size_t>(24 * d + h)] / 24.0;
            w += supply[static_cast<std::size_t>(24 * d + h)] / 24.0;
        }
        supplied += w * 24.0 * 3600.0;
        EXPECT_NEAR(o, outlet_days[d], 2e-5) << "day " << d + 1;
        // What leaves the upper valley and what its supply takes are its runoff.
        EXPECT_NEAR((u + w) * 3.6 / 40.02, runoff_upper[static_cast<std::size_t>(d)], 2e-6) << "day " << d + 1;
        outlet_mm += o * 24.0 * 3.6 / 70.84;
    }
    // The supply's 35,538 m3 and the outlet's 4.746 mm over 70.84 km2; the
    // outlet's water closes with every other term of the basin, step by
    // step, in DemoBasinBalance.ClosesInEveryStep.
    EXPECT_NEAR(supplied, 35537.9, 1.0);
    EXPECT_NEAR(outlet_mm, 4.7461, 2e-3);
    const auto peak = std::max_element(outlet.begin(), outlet.end());
    EXPECT_NEAR(*peak, 1.08982, 1e-4);
    EXPECT_EQ(peak - outlet.begin(), 0);  // the release from the start volume

    // The reservoir's balance file: three header lines and a row per step;
    // its volume changes by inflow less outflow, and its outflow is the
    // outlet's discharge.
    const std::vector<std::string> sp = Lines(dir.Read("reservoir_outlet.txt"));
    ASSERT_EQ(sp.size(), 243u);
    EXPECT_EQ(sp[1], "reservoir_1");
    EXPECT_EQ(sp[0], sp[2]);
    double volume = 150000.0, turnover = 0.0, last = 0.0, irrigation = 0.0;
    for (std::size_t i = 3; i < sp.size(); ++i) {
        std::istringstream in(sp[i]);
        std::vector<double> v;
        for (double x; in >> x;) v.push_back(x);
        ASSERT_EQ(v.size(), 35u) << sp[i];  // with the chloride's column
        volume += v[7] - v[10] - v[13];  // in, out and the irrigation taken
        turnover += v[7] + v[10] + v[13];
        irrigation += v[13];
        EXPECT_NEAR(v[12], outlet[i - 3], 2e-5) << sp[i];
        last = v[6];
    }
    // To the file's six significant digits.
    EXPECT_NEAR(last, volume, 5e-6 * (turnover + 2 * last));
    EXPECT_NEAR(last, 108361.0, 1.0);
    // The fields' 2 mm of 2 and 9 April (on 1296 ha) come all from the reservoir.
    EXPECT_NEAR(irrigation, 2.0 * 2e-3 * 1296e4, 1.0);

    // The goodness of fit in mm per hour against the observed series; the
    // upper valley has no observations.
    const std::string text = dir.Read("discharge.stat");
    EXPECT_NE(text.find("\nLIN. R-SQUARE\t0\t-0.5418\t-9999.0000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nLOG. R-SQUARE\t0\t-0.5066\t-9999.0000\n"), std::string::npos);
}
