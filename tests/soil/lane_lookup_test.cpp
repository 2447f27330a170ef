/*
 * Checks that the look-ups working on eight water contents at once give exactly the bits of the
 * one-at-a-time look-ups in layer_tables. For each soil and layer it builds the tables, gathers
 * probe contents and runs them in groups of eight through both the retention and the conductivity
 * points. Each group runs twice, because the guesses passed in are updated by the call and must
 * affect no result.
 */
#include "soil/lane_lookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "control/soil_class.h"
#include "support/van_genuchten_soil.h"

namespace {

// Contents at, just beside and between every point of both tables, a
// million random ones across and beyond the range, the ends, NaN and the
// infinities.
std::vector<double> Probes(const fq::layer_tables::lane_points& r, const fq::layer_tables::lane_points& c) {
    std::vector<double> x = {-1.0, 0.0, 1.0, std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL};
    const auto point = [](const fq::layer_tables::lane_points& t, int i) {
        // Even and odd table points are kept in separate arrays, each indexed by half the point's
        // number: point 4 is theta_even[2] and point 5 is theta_odd[2].
        return i % 2 == 0 ? t.theta_even[i / 2] : t.theta_odd[i / 2];
    };
    for (const fq::layer_tables::lane_points* t : {&r, &c})
        for (int i = 1; i <= fq::kVanGenuchtenPoints; ++i) {
            const double p = point(*t, i);
            // The nearest doubles on either side of a point are where a wrong comparison would
            // choose the neighbouring interval.
            x.insert(x.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1.0)});
            if (i < fq::kVanGenuchtenPoints)
                for (int j = 1; j < 8; ++j) x.push_back(p + (point(*t, i + 1) - p) * j / 8.0);
        }
    // The fixed seed repeats the same contents on each run, so a failure can be reproduced.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> u(r.theta_last - 0.01, r.theta_first + 0.01);
    for (int j = 0; j < 1000000; ++j) x.push_back(u(random));
    return x;
}

// Comparing bytes lets a NaN match the same NaN and tells 0.0 from -0.0; the operator == would do
// neither.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(LaneLookup, GivesTheLayerTablesLookUpsBitForBitInEveryLane) {
    if (!fq::LanesSupported()) GTEST_SKIP() << "no vector unit for the lanes on this machine";
    // Carsel and Parrish's clay, loam and sandy loam, and the tests' soil
    // whose third layer has twice the alpha.
    const double soils[][4] = {{0.068, 0.38, 0.8, 1.09}, {0.078, 0.43, 3.6, 1.56}, {0.065, 0.41, 7.5, 1.89},
                               {0.05, 0.45, 2.0, 1.5}};
    for (const auto& p : soils) {
        soil_class s = fqtest::VanGenuchtenSoil(3, 0.2);
        for (int l = 0; l <= 3; ++l) {
            s.theta_res[l] = p[0];
            s.theta_sat[l] = p[1];
            s.alpha[l] = l == 3 ? 2.0 * p[2] : p[2];
            s.Par_n[l] = p[3];
            s.Par_m[l] = 1.0 - 1.0 / p[3];
            // The tables derive from the parameters set just above, so they are built after them
            // and before layer_tables reads the soil.
            s.BuildVanGenuchtenTables(l);
        }
        const fq::layer_tables t(s, 3);
        for (int k = 1; k <= 3; ++k) {
            ASSERT_TRUE(t.Indexed(k));
            const std::vector<double> x = Probes(t.RetentionPoints(k), t.ConductivityPoints(k));
            // Counts every mismatch in the layer but prints only the first five, which keeps a
            // broken look-up from flooding the log.
            int wrong = 0;
            // Up to seven contents left over at the end are not tried; they are random ones, since
            // Probes appends those last.
            for (std::size_t i = 0; i + 8 <= x.size(); i += 8) {
                // Guesses mostly wrong, at either end and beyond, then the
                // points the first look-ups found.
                long long guess[2][8];
                for (int l = 0; l < 8; ++l)
                    guess[0][l] = guess[1][l] = static_cast<long long>((i / 8 + 3 * static_cast<std::size_t>(l)) % 31);
                for (int round = 0; round < 2; ++round) {
                    double suction[8], conductivity[8];
                    fq::LaneLookups(t.RetentionPoints(k), &x[i], 0.0, guess[0], suction);
                    fq::LaneLookups(t.ConductivityPoints(k), &x[i], 1.0, guess[1], conductivity);
                    for (int l = 0; l < 8; ++l) {
                        const double v = x[i + static_cast<std::size_t>(l)];
                        if (!SameBits(suction[l], t.Suction(k, v)) || !SameBits(conductivity[l], t.Conductivity(k, v)))
                            if (++wrong <= 5)
                                ADD_FAILURE() << "layer " << k << ", theta " << v << ", round " << round << ": "
                                              << suction[l] << " / " << t.Suction(k, v) << ", " << conductivity[l]
                                              << " / " << t.Conductivity(k, v);
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

}  // namespace
