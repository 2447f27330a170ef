#include "soil/layer_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "control/soil_class.h"
#include "support/van_genuchten_soil.h"

namespace {

// Water contents at and around every table point, between them, outside
// the range and NaN.
std::vector<double> Probes(const soil_class& s, int layer) {
    std::vector<double> x = {-1.0, 0.0, 1.0, 2.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
    for (const fq::vg_points* t : {&s.retention_table[layer], &s.conductivity_theta[layer]}) {
        for (int i = 1; i <= fq::kVanGenuchtenPoints; ++i) {
            const double p = (*t)[i];
            x.insert(x.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1.0)});
            if (i < fq::kVanGenuchtenPoints)
                for (int j = 1; j < 8; ++j) x.push_back(p + ((*t)[i + 1] - p) * j / 8.0);
        }
        // Around the edges of any index of up to 1024 equal buckets over
        // the range, where a rounded bucket number lands one off.
        const double low = (*t)[fq::kVanGenuchtenPoints], range = (*t)[1] - low;
        for (int b = 0; b <= 1024; ++b) {
            const double e = low + b * (range / 1024.0);
            x.insert(x.end(), {e, std::nextafter(e, 0.0), std::nextafter(e, 1.0)});
        }
    }
    for (int j = 0; j <= 2000; ++j) x.push_back(j / 4000.0);
    return x;
}

// Bit for bit what the soil table's own look-ups give, and suction bounds
// that hold the look-up wherever they are given.
void ExpectSameAsTheSoilTable(const soil_class& s, int n) {
    const fq::layer_tables t(s, n);
    for (int k = 0; k <= n; ++k)
        for (const double x : Probes(s, k)) {
            const double suction = s.SuctionFromTheta(k, x), conductivity = s.ConductivityFromTheta(k, x);
            const double a = t.Suction(k, x), b = t.Conductivity(k, x);
            EXPECT_TRUE(a == suction || (std::isnan(a) && std::isnan(suction))) << "layer " << k << ", theta " << x;
            EXPECT_TRUE(b == conductivity || (std::isnan(b) && std::isnan(conductivity)))
                << "layer " << k << ", theta " << x;
            double lo = 0.0, hi = 0.0;
            if (t.SuctionBounds(k, x, lo, hi)) {
                EXPECT_TRUE(lo <= a && a <= hi) << "layer " << k << ", theta " << x << ": " << lo << " " << a << " " << hi;
                // Only contents strictly inside the table's range have bounds.
                EXPECT_TRUE(x > s.retention_table[k][fq::kVanGenuchtenPoints] && x < s.retention_table[k][1]);
            }
        }
}

// n layers of van Genuchten's θr, θs, α [1/m] and n; layer 3, where there
// is one, with twice the α.
soil_class Soil(int n, const double (&p)[4]) {
    soil_class s = fqtest::VanGenuchtenSoil(n, 0.2);
    const std::size_t levels = static_cast<std::size_t>(n) + 1;
    s.theta_res.assign(levels, p[0]);
    s.theta_sat.assign(levels, p[1]);
    s.alpha.assign(levels, p[2]);
    s.Par_n.assign(levels, p[3]);
    s.Par_m.assign(levels, 1.0 - 1.0 / p[3]);
    if (n >= 3) s.alpha[3] = 2.0 * p[2];
    for (int l = 0; l <= n; ++l) s.BuildVanGenuchtenTables(l);
    return s;
}

TEST(LayerTables, GiveTheSoilTablesLookUpsBitForBit) {
    // From a steep clay to a sandy loam, and a soil whose layers differ.
    const double soils[][4] = {{0.068, 0.38, 0.8, 1.09}, {0.078, 0.43, 3.6, 1.56}, {0.065, 0.41, 7.5, 1.89},
                               {0.05, 0.45, 2.0, 1.5}};
    for (const auto& p : soils) ExpectSameAsTheSoilTable(Soil(4, p), 4);
}

TEST(LayerTables, SuctionBoundsHoldEveryContentOfTheirBucketAndNarrowWithIt) {
    // Carsel and Parrish's clay, loam and sandy loam: 200 contents evenly
    // through every bucket, each with its two neighbours.
    const double soils[][4] = {{0.068, 0.38, 0.8, 1.09}, {0.078, 0.43, 3.6, 1.56}, {0.065, 0.41, 7.5, 1.89}};
    for (const auto& p : soils) {
        const soil_class s = Soil(1, p);
        const fq::layer_tables t(s, 1);
        const fq::vg_points& th = s.retention_table[1];
        const double low = th[fq::kVanGenuchtenPoints], range = th[1] - low;
        int bounded = 0;
        for (int i = 0; i <= 256 * 200; ++i) {
            const double x = low + range * i / (256.0 * 200.0);
            for (const double v : {x, std::nextafter(x, 0.0), std::nextafter(x, 1.0)}) {
                double lo = 0.0, hi = 0.0;
                if (!t.SuctionBounds(1, v, lo, hi)) continue;
                ++bounded;
                const double a = t.Suction(1, v);
                ASSERT_TRUE(lo <= a && a <= hi) << "theta " << v << ": " << lo << " " << a << " " << hi;
            }
        }
        // All but the first and the last bucket.
        EXPECT_GT(bounded, 3 * 254 * 200 - 10);
        // At a middle content the bounds are far narrower than the table's
        // interval there.
        double lo = 0.0, hi = 0.0;
        ASSERT_TRUE(t.SuctionBounds(1, low + range / 2.0, lo, hi));
        EXPECT_LT(hi - lo, 0.05 * t.Suction(1, low + range / 2.0));
    }
}

TEST(LayerTables, SearchTablesWhoseWaterContentsRise) {
    // n below 1 makes the water contents rise with the suction: the soil
    // table then searches point by point for the first interval, and so do
    // these.
    soil_class s = fqtest::VanGenuchtenSoil(2, 0.2);
    s.Par_n[2] = 0.8;
    s.Par_m[2] = 1.0 - 1.0 / 0.8;
    s.BuildVanGenuchtenTables(2);
    ASSERT_FALSE(fq::WaterContentsFall(s.retention_table[2]));
    ExpectSameAsTheSoilTable(s, 2);
}

}  // namespace
