#include "framework/travel_time_zones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Runoff rows [tracer 0..T][zone 0..N].
struct Rows {
    std::vector<std::vector<float>> data;
    std::vector<float*> rows;
    Rows(int tracers, int zones) : data(static_cast<std::size_t>(tracers) + 1, std::vector<float>(zones + 1, 0.0f)) {
        for (auto& d : data) rows.push_back(d.data());
    }
    float** get() { return rows.data(); }
};

TEST(TravelTimeZones, ShiftDeliversEveryAmountOnceAfterItsInterval) {
    // Zone 1 with three intervals, zone 2 with one; water enters entries
    // 1..3 every step and must leave through entry 1 or still be inside.
    travel_time_zones z;
    z.Allocate(1, {0, 3, 1});
    double in = 0.0, out = 0.0;
    for (int step = 1; step <= 7; ++step) {
        z.Shift();
        for (int i = 1; i <= 2; ++i)
            for (int m = 1; m <= z.Intervals(i); ++m) {
                const double amount = 0.1 * step + m + i;
                z.Entries(0, i)[m].sx += amount;
                in += amount;
            }
        for (int i = 1; i <= 2; ++i) out += z.Entries(0, i)[1].sx;  // arrives this step
    }
    double inside = 0.0;
    for (int m = 2; m <= 3; ++m) inside += z.Entries(0, 1)[m].sx;
    EXPECT_NEAR(in, out + inside, 1e-9);
    // What entered entry 3 in the last step arrives two steps later.
    EXPECT_DOUBLE_EQ(z.Entries(0, 1)[3].sx, 0.1 * 7 + 3 + 1);
    EXPECT_DOUBLE_EQ(z.Entries(0, 1)[2].sx, (0.1 * 7 + 2 + 1) + (0.1 * 6 + 3 + 1));
}

TEST(TravelTimeZones, CumulatedWeightsGiveTheOutletTheWholeZone) {
    // Cells of intervals 1 and 2 with equal weights: in the first step the
    // outlet sees the mean over the whole zone, half of the cells' runoff.
    travel_time_zones z;
    z.Allocate(0, {0, 2});
    z.Entries(0, 1)[1].n = z.Entries(0, 1)[1].RelCellSum = 1.0;
    z.Entries(0, 1)[2].n = z.Entries(0, 1)[2].RelCellSum = 1.0;
    z.CumulateWeights();
    EXPECT_EQ(z.Entries(0, 1)[1].RelCellSum, 2.0);
    EXPECT_EQ(z.Entries(0, 1)[2].RelCellSum, 1.0);

    Rows qd(0, 1);
    const double runoff = 4.0;  // mm of every cell, every step
    const float expected[] = {2.0f, 4.0f, 4.0f};  // half the mean until the interval-2 water arrives
    for (float e : expected) {
        z.Shift();
        for (int m = 1; m <= 2; ++m) {
            z.Entries(0, 1)[m].sx += runoff;
            z.Entries(0, 1)[m].RelCellSum += 1.0;
        }
        fq::OutletRunoff(z, 1, qd.get());
        EXPECT_FLOAT_EQ(qd.get()[0][1], e);
    }
}

TEST(TravelTimeZones, OutletWithoutWeightDeliversNothing) {
    travel_time_zones z;
    z.Allocate(1, {0, 1});
    z.Entries(0, 1)[1].sx = 5.0;
    z.Entries(1, 1)[1].sx = 5.0;
    Rows q(1, 1);
    q.get()[0][1] = q.get()[1][1] = 7.0f;
    fq::OutletRunoff(z, 1, q.get());
    EXPECT_EQ(q.get()[0][1], 0.0f);
    EXPECT_EQ(q.get()[1][1], 0.0f);
}

TEST(LinearStorage, FollowsTheAnalyticRecessionAndKeepsWaterAndTracer) {
    // k = dt = 60 min: h = e^-1; a constant inflow I from an empty store
    // gives P_n = I (1 - h^n).
    const float h = fq::RecessionFactor(60.0f, 60.0f);
    EXPECT_FLOAT_EQ(h, std::exp(-1.0f));
    Rows in(1, 1), out(1, 1);
    double water_in = 0.0, water_out = 0.0, mass_in = 0.0, mass_out = 0.0;
    for (int n = 1; n <= 40; ++n) {
        in.get()[0][1] = n <= 20 ? 3.0f : 0.5f * static_cast<float>(n % 3);
        in.get()[1][1] = n <= 10 ? 2.0f : 8.0f;  // concentration
        const float p = fq::LinearStorageStep(in.get(), out.get(), 1, 1, h);
        if (n <= 20) {
            EXPECT_NEAR(p, 3.0 * (1.0 - std::pow(std::exp(-1.0), n)), 1e-5) << n;
        }
        water_in += in.get()[0][1];
        mass_in += static_cast<double>(in.get()[0][1]) * in.get()[1][1];
        water_out += p;
        mass_out += static_cast<double>(p) * out.get()[1][1];
    }
    // Storage content P·h / (1 − h): in = out + what is left.
    const double stored = static_cast<double>(out.get()[0][1]) * h / (1.0 - h);
    EXPECT_NEAR(water_in, water_out + stored, 1e-4);
    EXPECT_NEAR(mass_in, mass_out + stored * out.get()[1][1], 1e-3);
}

TEST(LinearStorage, NoRecessionPassesTheInflowAndNoWaterHasNoConcentration) {
    Rows in(1, 2), out(1, 2);
    in.get()[0][1] = 2.5f;
    in.get()[1][1] = 4.0f;
    out.get()[0][1] = 9.0f;
    out.get()[1][1] = 1.0f;
    EXPECT_EQ(fq::LinearStorageStep(in.get(), out.get(), 1, 1, 0.0f), 2.5f);
    EXPECT_EQ(out.get()[1][1], 4.0f);
    out.get()[1][2] = 6.0f;
    EXPECT_EQ(fq::LinearStorageStep(in.get(), out.get(), 2, 1, 0.5f), 0.0f);
    EXPECT_EQ(out.get()[1][2], 0.0f);
}

}  // namespace
