// Penman-Monteith in the evapotranspiration model's step on the 3 x 3 grid:
// the day/night temperature split and the layer cascade.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "et_fixture.h"
#include "support/thrown_code.h"

namespace {

using fqtest::et_section_text;
using Fixture = fqtest::EtFixture;

struct PenmanFixture : Fixture {
    void SetUp() override {
        for (auto [label, value] : {std::pair{"global_radiation", 3000.0f}, {"sunshine_duration", 0.5f},
                                    {"air_humidity", 0.6f}, {"wind_speed", 2.0f}, {"albedo", 0.2f},
                                    {"[elevation_model]", 500.0f}, {"SurfaceEvaporationResistance", 250.0f}})
            Grid(label, value);
        night = Grid("temperature_night", 10.0f);
        day = Registered("temperature");
    }
    void Layer(int k) {
        for (auto [stem, value] : {std::pair{"leaf_area_index", 2.0f}, {"root_depth", 0.5f},
                                   {"vegetation_coverage_degree", 0.8f}, {"SurfaceCanopyResistance", 70.0f},
                                   {"SurfaceIntercepResistance", 10.0f}, {"RoughnessLength", 0.1f}})
            Grid(std::string(stem) + std::to_string(k), value);
    }
    // Hourly Penman-Monteith on one layer, built; the count of its day
    // records (zones and the unused 0) into n, the storage file's name
    // into file.
    void BuildHourly(std::size_t& n, std::string& file) {
        Layer(1);
        et_section_text s;
        s.method = "1";
        s.time_step = "60";
        ASSERT_EQ(Build(s), 0) << os.str();
        n = et->day_records.size();
        ASSERT_GE(n, 2u);
        file = (dir.path() / "storage.ftz").string();
    }
    float** day = nullptr;
    float** night = nullptr;
};

// All the amplitude to the day: it warms by r A exp(-z / h), the night keeps
// its value; the split starts from the unsplit values whether or not the
// meteorological input rewrote the grid since.
TEST_F(PenmanFixture, TemperatureSplitDoesNotDrift) {
    Layer(1);
    et_section_text s;
    s.method = "1";
    s.share = std::string("1 0");  // a temporary: assigning the literal trips a false -Wrestrict
    ASSERT_EQ(Build(s), 0) << os.str();
    // 16 June: A = the June factor 9; r from the sunshine polynomial at S = 0.5.
    const double relative = 0.2 + 0.5 * (0.3 + 0.5 * (0.3 + 0.2 * 0.5));
    const float warmed = static_cast<float>(20.0 + relative * 9.0 * std::exp(-0.5));
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        if (step % 2 == 0) day[2][2] = 20.0f;  // refreshed every second step only
        night[2][2] = 10.0f;
        et->ComputePotentialET(24, 16, 6, 2000);
        EXPECT_NEAR(day[2][2], warmed, 1e-4);
        EXPECT_FLOAT_EQ(night[2][2], 10.0f);
    }
}

// Two layers; at (2,3) the lower one is absent, at (3,2) the upper one.
TEST_F(PenmanFixture, LayerCascadeWithAbsentLayers) {
    Layer(1);
    Layer(2);
    Grid("landuse", 1.0f);
    float** landuse2 = Grid("landuse2", 2.0f);
    Registered("landuse1")[3][2] = -9999.0f;
    landuse2[2][3] = -9999.0f;
    UseLayers(2);
    et_section_text s;
    s.method = "1";
    ASSERT_EQ(Build(s), 0) << os.str();
    et->ComputePotentialET(24, 16, 6, 2000);
    float** t0 = Registered("pot_transpiration0");
    float** t1 = Registered("pot_transpiration1");
    float** t2 = Registered("pot_transpiration2");
    float** i1 = Registered("potential_InterceptionEvap1");
    float** i2 = Registered("potential_InterceptionEvap2");
    float** soil = Registered("potential_evaporation");

    EXPECT_EQ(t2[2][3], 0.0f);
    EXPECT_EQ(t1[3][2], 0.0f);
    // A lone layer is the top layer wherever it sits.
    EXPECT_GT(t1[2][3], 0.0f);
    EXPECT_FLOAT_EQ(t2[3][2], t1[2][3]);
    EXPECT_FLOAT_EQ(i2[3][2], i1[2][3]);
    EXPECT_FLOAT_EQ(soil[3][2], soil[2][3]);
    EXPECT_GT(soil[2][3], 0.0f);
    // Below a canopy less radiation and a longer path for the air.
    EXPECT_LT(t2[2][2], t1[2][2]);
    EXPECT_LT(soil[2][2], soil[2][3]);
    for (auto [r, c] : {std::pair{2, 2}, {2, 3}, {3, 2}}) {
        EXPECT_NEAR(t0[r][c], t1[r][c] + t2[r][c] + soil[r][c], 1e-5) << r << "," << c;
        EXPECT_TRUE(std::isfinite(t0[r][c]));
    }
    EXPECT_EQ(t0[1][1], -9999.0f);
}

}  // namespace

namespace {

TEST_F(PenmanFixture, TheDaylightsSunshineComesBackFromTheStorageFileToTheBit) {
    std::size_t n = 0;
    std::string file;
    ASSERT_NO_FATAL_FAILURE(BuildHourly(n, file));
    et->ReadStorageContent(file, false);  // the name, for the end of the run
    for (std::size_t z = 1; z < n; ++z) {
        const double k = static_cast<double>(z);
        et->day_records[z] = {3.0 + k, 2.0 / 7.0 / (k + 2.0), 0.1 + 1e-9 * k, 1.0, 2.0 / 7.0};
    }
    const std::vector<et_day_record> kept = et->day_records;
    et->SetState(1);
    et->WriteStorageContent();
    for (et_day_record& d : et->day_records) d = et_day_record{};
    et->ReadStorageContent(file, true);
    for (std::size_t z = 1; z < n; ++z) {
        const et_day_record& a = et->day_records[z];
        const et_day_record& b = kept[z];
        for (auto [x, y] : {std::pair{a.count, b.count}, std::pair{a.weighted_sum, b.weighted_sum},
                            std::pair{a.mean, b.mean}, std::pair{a.day_flag, b.day_flag},
                            std::pair{a.weight_sum, b.weight_sum}})
            EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << z << ": " << x << " " << y;
    }
    // A zone that does not read is 71, with the file named.
    dir.Write("storage.ftz", "[evapotranspiration_daylight]\n" + std::to_string(n - 1) + " (number of zones)\n1 2 x\n");
    os.str("");
    EXPECT_THROWS_CODE(et->ReadStorageContent(file, true), 71);
    EXPECT_NE(os.str().find("in file " + file), std::string::npos) << os.str();
    et->SetState(0);
}

// Each value a day record cannot hold, and a record or a line more, are 71
// naming the file, the line and the value.
TEST_F(PenmanFixture, ADayRecordNoRunCanLeaveIsRefusedNamingTheLine) {
    std::size_t n = 0;
    std::string file;
    ASSERT_NO_FATAL_FAILURE(BuildHourly(n, file));
    // Zone 1 in line 3; the other zones as written.
    std::string others;
    for (std::size_t z = 2; z < n; ++z) others += "4 1 0.5 1 2 (zone)\n";
    const auto section = [&](const std::string& zone1, const std::string& tail = "\n") {
        return "[evapotranspiration_daylight]\n" + std::to_string(n - 1) + " (number of zones)\n" + zone1 + "\n" +
               others + tail;
    };
    dir.Write("storage.ftz", section("4 1.5 0.75 0 2 (zone 1)"));
    et->ReadStorageContent(file, true);
    EXPECT_EQ(et->day_records[1].weight_sum, 2.0);
    EXPECT_EQ(et->day_records[1].mean, 0.75);
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {section("4 1 1e30 1 2 (zone 1)"), "line 3, [evapotranspiration_daylight], daylight's sunshine of zone 1, mean: 1e+30; expected a number in [0, 1]"},
        {section("4 1 -5 1 2 (zone 1)"), "zone 1, mean: -5; expected a number in [0, 1]"},
        {section("4 1 3 1 2 (zone 1)"), "zone 1, mean: 3; expected"},
        {section("4 1 nan 1 2 (zone 1)"), "zone 1, mean: nan; expected"},
        {section("4 1 0.5 7 2 (zone 1)"), "line 3, [evapotranspiration_daylight], daylight's sunshine of zone 1, day: 7; expected 0 (night) or 1 (day)"},
        {section("4 1 0.5 0.5 2 (zone 1)"), "zone 1, day: 0.5; expected 0 (night) or 1 (day)"},
        {section("4 1 0.5 1 1e300 (zone 1)"), "zone 1, weights: 1e+300; expected a number in [0, "},
        {section("4 1e300 0.5 1 2 (zone 1)"), "zone 1, weights of the sunshine: 1e+300; expected a number in [0, "},
        {section("4 -1 0.5 1 2 (zone 1)"), "zone 1, weights of the sunshine: -1; expected"},
        {section("4 0 0.5 1 -2 (zone 1)"), "zone 1, weights: -2; expected"},
        {section("-4 0 0.5 1 0 (zone 1)"), "zone 1, steps: -4; expected a finite number >= 0"},
        {section("4.5 1 0.5 1 2 (zone 1)"), "zone 1, steps: 4.5; expected a whole number >= 0"},
        {section("4 1 0.5 1 2 0 (zone 1)"), "error reading the daylight's sunshine of zone 1 (more values than the five of a zone) in file "},
        {section("4 1 0.5 1 (zone 1)"), "error reading the daylight's sunshine of zone 1 in file "},
        {section("4 1 0.5 1 2 (zone 1)", "1 (a line more)\n\n"), "the section [evapotranspiration_daylight] does not end in line "},
        {section("4 1 0.5 1 2 (zone 1)", ""), "the section [evapotranspiration_daylight] does not end in line "},
        {"[evapotranspiration_daylight]\n" + std::to_string(n - 1) + ".5 (number of zones)\n",
         "error reading the number of zones of the daylight's sunshine in file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        dir.Write("storage.ftz", c.text);
        os.str("");
        EXPECT_THROWS_CODE(et->ReadStorageContent(file, true), 71);
        EXPECT_NE(os.str().find(c.message), std::string::npos) << os.str();
        EXPECT_NE(os.str().find(file), std::string::npos) << os.str();
        EXPECT_NE(os.str().find("line "), std::string::npos) << os.str();
    }
}

}  // namespace
