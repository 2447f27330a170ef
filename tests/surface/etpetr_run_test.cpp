// Three daily steps of the program with evapotranspiration after Hamon on
// the minimal basin: the daily temperature of one station, grids and zone
// statistics written.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "framework/solar_geometry.h"
#include "support/example_copy.h"

namespace {

const char* const kEvapotranspiration = R"([evapotranspiration]
1 flow control: on
1440 time step in minutes
2 method: Hamon
1 1 1 1 1 1.2 1 1 1 1 1 1
0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3 0.3
1.0 coast factor (Wendling)
etp.grd potential evapotranspiration grid
1 write code: every step
etp.stat 2001 statistics: every zone, a line per day
etr.grd real evapotranspiration grid
0 write code
etr.stat 2001 statistics: every zone, a line per day
evap.grd potential soil evaporation
0 write code
evap.stat 0 statistics off
evar.grd real soil evaporation
0 write code
evar.stat 0 statistics off
snow.grd snow evaporation
0 write code
snow.stat 0 statistics off
eip.grd potential interception evaporation
0 write code
eip.stat 0 statistics off
rgex.stat 0 radiation statistics off
0.2 0.3 0.3 0.2 c0..c3
0.072 -0.808 1.749 -0.239 CS0..CS3
0.75 0.05 a b
1000 h
5 5 6 7 8 9 9 9 8 7 6 5 amplitude factors
0.7 0 day share and its annual variation
)";

const char* const kTemperature = R"([temperature]
1 method: idw
temperature.txt stations
none regression file
temperature.grd result grid
0 write code
1 scaling factor
temperature.stat 0 statistics file and code
9999 nodata: values below -9999 are missing
2 idw weight
0.5 fraction of idw (method 3)
20000 maximum distance in m
0 slope of the anisotropy axis in degrees
1 anisotropy b/a
-60 lower limit
60 upper limit
-60 lower replacement
60 upper replacement
0 SzenUse
)";

// The minimal basin made daily, 15 to 17 June 2000, with the section above.
void MakeDailyHamonRun(const fqtest::ExampleCopy& run) {
    const char* const c = "minimal.cntrl";
    ASSERT_TRUE(run.Replace(c, "60 min_to_int_end", "1440 min_to_int_end"));
    ASSERT_TRUE(run.Replace(c, "0 meteorological variables\n[meteo_names]\n",
                            "1 meteorological variables\n[meteo_names]\ntemperature daily mean in deg C\n"));
    ASSERT_TRUE(run.Replace(c, "1 start day\n1 start month", "15 start day\n6 start month"));
    ASSERT_TRUE(run.Replace(c, "24 end hour\n31 end day\n12 end month", "0 end hour\n17 end day\n6 end month"));
    ASSERT_TRUE(run.Replace(c, "[evapotranspiration]\n0 method (off)\n60 time step in minutes\n", kEvapotranspiration));
    std::string text = run.dir.Read(c);
    for (std::string::size_type at; (at = text.find("60 time step in minutes")) != std::string::npos;)
        text.replace(at, 2, "1440");
    run.dir.Write(c, text + kTemperature);
    run.dir.Write("temperature.txt",
                  "daily mean air temperature\nYY MM DD HH 410\nYY MM DD HH 3400750\nYY MM DD HH 5200750\n"
                  "YY MM DD HH station\n2000 6 15 0 20.0\n2000 6 16 0 10.0\n2000 6 17 0 0.0\n");
}

// The value columns of the data lines of a statistics file.
std::vector<std::vector<double>> DataLines(const std::string& text) {
    std::vector<std::vector<double>> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("2000", 0) != 0) continue;
        std::istringstream fields(line);
        std::vector<double> v;
        for (double x; fields >> x;) v.push_back(x);
        lines.push_back(v);
    }
    return lines;
}

TEST(EtRun, ThreeDailyStepsAfterHamon) {
    const fqtest::ExampleCopy run("minimal", "minimal.cntrl");
    MakeDailyHamonRun(run);
    const fqtest::ProgramResult r = run.Run();
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("  pot. evaptranspir. 17.6.2000 0. h (time of meteo data)\n"), std::string::npos);

    // Hamon: PEC * 0.1651 * 2 f_d * 216.7 e_s / (T + 273.3), e_s from
    // 6.1078 exp(17.269 T / (T + 237.3)): rho_sat 17.2741, 9.3921 and
    // 4.8429 g/m^3 at 20, 10 and 0 deg C. June's PEC 1.2 holds from the
    // 15th (the month's last interpolation point) to the 16th; on the 17th
    // it is 1/29 of the way to July's 1.
    const struct {
        long day;
        double pec, rho;
    } days[] = {{15, 1.2, 17.2741}, {16, 1.2, 9.39211}, {17, 1.2 - 0.2 / 29.0, 4.84295}};
    const auto etp = DataLines(run.dir.Read("etp.stat"));
    const auto layer1 = DataLines(run.dir.Read("etp_Layer_1.stat"));
    const auto etr = DataLines(run.dir.Read("etr.stat"));
    ASSERT_EQ(etp.size(), 3u);
    ASSERT_EQ(etr.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(days[i].day);
        // The step of the local day: hours 1 to 25 (time shift 1 h).
        const fq::daylight d = fq::DaylightFraction(days[i].day, 6, 25.0, 1440.0, 47.5, 8.25, 15.0);
        const double hamon = days[i].pec * 0.1651 * 2.0 * d.day_fraction * days[i].rho;
        ASSERT_EQ(etp[i].size(), 7u);
        for (std::size_t col = 4; col < 7; ++col) EXPECT_NEAR(etp[i][col], hamon, 2e-4 * hamon) << col;
        EXPECT_EQ(layer1[i], etp[i]);
        // Without soil, snow and interception models nothing evaporates.
        for (std::size_t col = 4; col < 7; ++col) EXPECT_EQ(etr[i][col], 0.0);
    }
    // The grid of every step holds the last day's rate in the domain.
    const std::string grid = run.dir.Read("etp.grd");
    ASSERT_EQ(grid.size(), (12u + 9u) * 4u);
    float cells[9];
    std::memcpy(cells, grid.data() + 48, sizeof cells);
    EXPECT_EQ(cells[0], -9999.0f);
    for (int k = 1; k < 9; ++k) EXPECT_NEAR(cells[k], etp[2][6], 1e-5) << k;
    EXPECT_FALSE(std::filesystem::exists(run.dir / "evap.stat"));
}

TEST(EtRun, HourlyHamonStopsAtSetUp) {
    const fqtest::ExampleCopy run("minimal", "minimal.cntrl");
    MakeDailyHamonRun(run);
    ASSERT_TRUE(run.Replace("minimal.cntrl", "1 flow control: on\n1440 time step", "1 flow control: on\n60 time step"));
    ASSERT_TRUE(run.Replace("minimal.cntrl", "1440 min_to_int_end", "60 min_to_int_end"));
    const fqtest::ProgramResult r = run.Run();
    EXPECT_EQ(r.status, 44) << r.output;
    EXPECT_NE(r.output.find("for daily time steps or larger."), std::string::npos) << r.output;
}

}  // namespace
