/*
 * Checks precicorrclass end to end, on interpolators that read real control, station and
 * regression files from a scratch directory. The Correction fixture writes those files, builds one
 * meteointerpol per variable, moves each on to the second record and only then constructs the
 * correction over them. The tests call CorrectPrecipitation and look at what it changed in the
 * precipitation interpolator: station values and their equality flag, the interpolated grid, or
 * the regression segments. Make has to succeed before anything else in the fixture is used, so
 * each test checks for a fatal failure right after it.
 */
#include "meteo/precicorr.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "meteo/meteoint.h"
#include "support/meteo_context_builder.h"
#include "support/run_program.h"
#include "support/submodel_context.h"

namespace {

// Four stations inside the 3 x 3 grid of 1000 m cells; records at
// 1.1.2000 0 h and 1 h holding values.
std::string StationFile(const std::string& values) {
    // Both records hold the same values, so a test expects the same result whichever of them is
    // current. Station 1 at 500, 1500 and station 3 at 2500, 1500 lie in the centres of cells
    // [2][1] and [2][3], which the interpolation test reads.
    return "free text\nYY MM DD HH 400 600 800 1000\nYY MM DD HH 500 1500 2500 2500\n"
           "YY MM DD HH 1500 1500 1500 500\nYY MM DD HH a b c d\n2000 1 1 0 " +
           values + "\n2000 1 1 1 " + values + "\n";
}

// Each line is a value followed by a label, and the order of the lines carries the meaning;
// method, station and regression are the parts that differ between tests.
std::string Section(const std::string& key, const std::string& method, const std::string& station,
                    const std::string& regression) {
    return std::string("[").append(key).append("]\n") + method + " method\n" + station + " stations\n" +
           regression + " regression\n" + key + ".asc result\n0 code\n1 scaling\n" + key +
           ".stat 0 statistics\n9999 nodata\n2 weight\n0.5 fraction\n50000 distance\n0 slope\n1 ratio\n"
           "-100 l\n100 u\n-100 lr\n100 ur\n0\n";
}

// An empty station_values becomes four zeros, and an empty regression points the control file at
// none.txt, which is never written.
struct Variable {
    std::string key, method, station_values, regression;  // regression: one record's 11 parameters
};

// The correction between the variables of one control file.
struct Correction {
    // Declared first and so destroyed last: the files outlive every object that was built from
    // them.
    fqtest::ScratchDir dir;
    fqtest::submodel_model model{""};
    std::ostringstream out;
    // Index 0 is a placeholder here and in names, so variables count from 1 in both; the two
    // vectors must grow together.
    std::vector<meteointerpol*> meteo{nullptr};
    std::vector<std::string> names{""};
    // Built on meteo.data(), so meteo must not grow once this is set: a reallocation would move
    // the array.
    std::unique_ptr<precicorrclass> p;
    // Starts at a value other than 0, so the check in Make passes only if the constructor really
    // reports success.
    int status = -1;

    // The grids must be in the model before Make, which hands the model's table, zones and extents
    // to every interpolator.
    Correction() {
        model.AddMeteoGrids();
    }
    // The correction is released while the interpolators it was given still exist; then these are
    // released and deleted, skipping the null placeholder. The memory of p itself goes only after
    // this body, when the members are destroyed.
    ~Correction() {
        if (p) p->Release();
        for (meteointerpol* m : meteo)
            if (m != nullptr) {
                m->Release();
                delete m;
            }
    }
    std::string P(const std::string& f) const { return (dir / f).string(); }

    // do_it, T0, rain a and b, snow a and b
    void Make(const std::vector<Variable>& variables, const std::string& correction = "1 0 1.05 0.02 1.2 0.1") {
        std::string text;
        for (const Variable& v : variables) {
            dir.Write(v.key + ".txt", StationFile(v.station_values.empty() ? "0 0 0 0" : v.station_values));
            std::string regression = P("none.txt");
            if (!v.regression.empty()) {
                dir.Write(v.key + "_r.txt", "jr mo dd hh c1 s1 z1 c2 s2 z2 c3 s3 a bx by\n2000 1 1 0 " +
                                                v.regression + "\n2000 1 1 1 " + v.regression + "\n");
                regression = P(v.key + "_r.txt");
            }
            text += Section(v.key, v.method, P(v.key + ".txt"), regression);
        }
        // The six words are paired with the labels in order: "1 0 1.05 ..." gives the lines "1
        // do_it", "0 limit temperature", "1.05 rain constant" and so on. A shorter string would
        // leave lines without a value.
        std::istringstream fields(correction);
        const char* labels[] = {"do_it", "limit temperature", "rain constant", "rain slope", "snow constant",
                                "snow slope"};
        text += "[precipitation_correction]\n";
        for (const char* label : labels) {
            std::string f;
            fields >> f;
            text.append(f).append(" ").append(label).append("\n");
        }
        // Written before the loop below, since the interpolators and the correction are given this
        // path.
        dir.Write("c.cntrl", text);
        for (const Variable& v : variables) {
            int s = -1;
            const fqtest::zone_data z{model.table, model.code_index, model.zones, model.extents, 2, 2, 3, 3};
            // The last argument is taken before the push, when the placeholder already counts: 6
            // for the first variable, 7 for the second.
            meteo.push_back(new meteointerpol(
                s, out, nullptr, 0, v.key,
                fqtest::TestMeteoContext(P("c.cntrl"), z, 1000.0f, -9999.0f, 5 + static_cast<int>(meteo.size()))));
            // A failed assertion returns from Make only, not from the test. The interpolator is
            // already in meteo by then, so the destructor still frees it.
            ASSERT_EQ(s, 0) << v.key << "\n" << out.str();
            names.push_back(v.key);
        }
        // The second record, whose reading also tells whether its values are equal.
        for (std::size_t i = 1; i < meteo.size(); ++i) meteo[i]->ReadNextRecords();
        p = std::make_unique<precicorrclass>(status, out, meteo.data(), names, P("c.cntrl"),
                                             static_cast<int>(variables.size()), 1, nullptr, nullptr);
        ASSERT_EQ(status, 0) << out.str();
        // The upper end of segment 3 when a regression is refitted: with z2 at 1500 the samples
        // run from 1500 to 2500.
        p->SetMaxElevation(2500.0f);
    }
    // Holds only if the test lists precipitation as its first variable.
    meteointerpol& Precipitation() const { return *meteo[1]; }
};

// The three valid values are equal and the fourth is missing, so the equality flag starts at 1 and
// any change to it comes from the correction.
const Variable kPrecipitation{"precipitation", "1", "10 10 10 -20000", ""};
// At the stations: 5, -1 and 0 degrees (the last two snow), wind 5, 0 and 2 m/s.
const Variable kTemperature{"temperature", "4", "5 -1 0 7", ""};
const Variable kWind{"wind_speed", "4", "5 0 2 9", ""};

// Without temperature all stations count as rain: station 3 with 2 m/s gets 0.02 * 2 + 1.05 =
// 1.09, hence 10.9. Without wind the slopes drop out and only the constants 1.05 and 1.2 remain.
TEST(PrecipitationCorrection, StationValuesTakeTheFactorOfTheirStation) {
    struct Case {
        const char* what;
        std::vector<Variable> variables;
        std::string correction;
        double expected[3];
        int all_equal;
    } cases[] = {
        // 0.02 * 5 + 1.05; snow 1.2; snow at exactly 0 degrees, 0.1 * 2 + 1.2
        {"rain and snow with wind", {kPrecipitation, kTemperature, kWind}, "1 0 1.05 0.02 1.2 0.1",
         {11.5, 12.0, 14.0}, 0},
        {"no wind variable: the constants alone", {kPrecipitation, kTemperature}, "1 0 1.05 0.02 1.2 0.1",
         {10.5, 12.0, 12.0}, 0},
        {"no temperature variable: rain everywhere", {kPrecipitation, kWind}, "1 0 1.05 0.02 1.2 0.1",
         {11.5, 10.5, 10.9}, 0},
        {"neither: one factor keeps the values equal", {kPrecipitation}, "1 0 1.05 0.02 1.2 0.1",
         {10.5, 10.5, 10.5}, 1},
        {"temperature without a valid value counts as rain",
         {kPrecipitation, {"temperature", "4", "-20000 -20000 -20000 -20000", ""}, kWind},
         "1 0 1.05 0.02 1.2 0.1", {11.5, 10.5, 10.9}, 0},
        {"switched off", {kPrecipitation, kTemperature, kWind}, "0 0 1.05 0.02 1.2 0.1", {10, 10, 10}, 1},
    };
    for (const Case& c : cases) {
        Correction k;
        k.Make(c.variables, c.correction);
        if (HasFatalFailure()) return;
        meteointerpol& p = k.Precipitation();
        ASSERT_EQ(p.all_values_equal[0], 1) << c.what;
        // Kept as stored rather than written as a literal, so the check below asks only that the
        // correction leaves it alone.
        const double missing = p.station_values[0][4];
        k.p->CorrectPrecipitation();
        for (int i = 1; i <= 3; ++i) EXPECT_NEAR(p.station_values[0][i], c.expected[i - 1], 1e-9) << c.what << " " << i;
        EXPECT_EQ(p.station_values[0][4], missing) << c.what;  // a missing value stays missing
        // Different factors must clear the flag, while one common factor may leave it at 1.
        EXPECT_EQ(p.all_values_equal[0], c.all_equal) << c.what;
    }
}

TEST(PrecipitationCorrection, CorrectedValuesThatDifferAreInterpolatedApart) {
    // The step must not take the equal-values shortcut with the raw values'
    // flag: that would give every cell the first station's corrected value.
    Correction k;
    k.Make({kPrecipitation, kTemperature, kWind});
    ASSERT_FALSE(HasFatalFailure());
    k.p->CorrectPrecipitation();
    meteointerpol& p = k.Precipitation();
    // The date is that of the second record, the one Make read last.
    p.InterpolateStep(1, 1, 1, 2000);
    EXPECT_NEAR(p.result_grid[2][1], 11.5, 1e-4);  // on station 1
    EXPECT_NEAR(p.result_grid[2][3], 14.0, 1e-4);  // on station 3
}

TEST(PrecipitationCorrection, RegressionIsRefittedWithRainBelowAndSnowAboveTheSnowLine) {
    // Temperature 10 - 0.01 z: rain (1.15 with 5 m/s) up to 1000 m, snow
    // (1.7) above. Precipitation 0.002 z up to 1500 m, then 1.5 + 0.001 z.
    Correction k;
    // Segment 1 is sampled over 0 to 500 m, all rain, and segment 3 over 1500 to 2500 m, all snow.
    // Neither crosses the snow line at 1000 m, so both fits are exact multiples; segment 2 is not
    // sampled but drawn between their ends.
    k.Make({{"precipitation", "2", "", "0 0.002 500 0 0.002 1500 1.5 0.001 -10000 0 0"},
            {"temperature", "2", "", "10 -0.01 0 10 -0.01 0 10 -0.01 -10000 0 0"},
            {"wind_speed", "4", "5 5 5 5", ""}});
    ASSERT_FALSE(HasFatalFailure());
    k.p->CorrectPrecipitation();
    float z1, z2, c[4], s[4];
    k.Precipitation().GetRegressionParams(1, z1, z2, c, s);
    EXPECT_FLOAT_EQ(z1, 500.0f);
    EXPECT_FLOAT_EQ(z2, 1500.0f);
    EXPECT_NEAR(s[1], 0.0023, 1e-8);  // 1.15 * 0.002
    EXPECT_NEAR(c[1], 0.0, 1e-5);
    EXPECT_NEAR(s[3], 0.0017, 1e-8);  // 1.7 * 0.001
    EXPECT_NEAR(c[3], 2.55, 1e-5);    // 1.7 * 1.5
    // from 1.15 at 500 m to 1.7 * 3 = 5.1 at 1500 m
    EXPECT_NEAR(s[2], 0.00395, 1e-8);
    EXPECT_NEAR(c[2], 1.15 - 0.00395 * 500, 1e-5);
}

TEST(PrecipitationCorrection, ARegressionWithoutAMiddleSegmentEnds) {
    // z1 = z2 = 0: segment 2 has nothing to sample, segment 3 is doubled
    // and ends parallel to segment 2, so z2 stays.
    Correction k;
    // Rain and snow both have constant 2 and slope 0, so the factor is 2 at any temperature and
    // wind. Segment 1 ends at z1 = 0, has no range either and keeps its line.
    k.Make({{"precipitation", "2", "", "1 0.001 0 2 0.002 0 5 0.001 -10000 0 0"}}, "1 0 2 0 2 0");
    ASSERT_FALSE(HasFatalFailure());
    k.p->CorrectPrecipitation();
    float z1, z2, c[4], s[4];
    k.Precipitation().GetRegressionParams(1, z1, z2, c, s);
    EXPECT_FLOAT_EQ(z2, 0.0f);
    EXPECT_FLOAT_EQ(c[1], 1.0f);
    EXPECT_FLOAT_EQ(s[2], 0.002f);
    EXPECT_FLOAT_EQ(c[2], 2.0f);
    EXPECT_NEAR(s[3], 0.002, 1e-8);
    EXPECT_NEAR(c[3], 10.0, 1e-5);
}

}  // namespace
