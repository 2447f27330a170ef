#include "soil/macropore_infiltration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Four layers of 0.25 m (centres at 0.125, 0.375, 0.625 and 0.875 m), one
// hour: F turns m/s into mm.
struct Macropores {
    std::vector<double> dz = std::vector<double>(5, 0.25);
    std::vector<double> sat = std::vector<double>(5, 0.45);
    fq::macropore_input in;
    std::vector<double> theta = {0.45, 0.2, 0.2, 0.2, 0.2};
    std::vector<double> cap = std::vector<double>(5, -1.0);
    Macropores() {
        in.n = 4;
        in.dz = dz.data();
        in.theta_sat = sat.data();
        in.threshold = 1e-6;
        in.capacity = 4e-6;
        in.depth = 0.6;  // layers 1 and 2
        in.F = 3.6e6;
    }
    double Storage() const {
        double s = 0.0;
        for (int k = 1; k <= 4; ++k) s += theta[k] * 250.0;
        return s;
    }
    double Run(double& rate) { return fq::MacroporeInfiltration(in, rate, theta.data(), cap.data()); }
};

TEST(MacroporeInfiltration, MovesOnlyInputAboveTheThresholdAndNeverMoreThanTheCapacity) {
    struct Case {
        const char* name;
        double rate;      // m/s
        double expected;  // mm moved
    } const cases[] = {
        {"at the threshold", 1e-6, 0.0},
        {"below it", 5e-7, 0.0},
        {"1e-6 m/s above it", 2e-6, 3.6},
        {"far above it: the capacity", 1e-4, 4e-6 * 3.6e6},
    };
    for (const Case& k : cases) {
        Macropores m;
        const double before = m.Storage();
        double rate = k.rate;
        const double moved = m.Run(rate);
        EXPECT_NEAR(moved, k.expected, 1e-9) << k.name;
        EXPECT_NEAR(rate, k.rate - moved / 3.6e6, 1e-18) << k.name;
        EXPECT_NEAR(m.Storage() - before, moved, 1e-9) << k.name;  // the water moves, none is made
    }
}

TEST(MacroporeInfiltration, TheDeepestMacroporeLayerFillsFirst) {
    Macropores m;
    double rate = 2e-6;
    m.Run(rate);
    EXPECT_NEAR(m.theta[2], 0.2 + 3.6 / 250.0, 1e-12);
    EXPECT_EQ(m.theta[1], 0.2);
    EXPECT_EQ(m.theta[3], 0.2);  // its centre lies below the macropore depth

    // A nearly full layer 2 passes the rest up to layer 1.
    Macropores full;
    full.theta = {0.45, 0.2, 0.44, 0.2, 0.2};
    rate = 2e-6;
    EXPECT_NEAR(full.Run(rate), 3.6, 1e-9);
    EXPECT_NEAR(full.theta[2], 0.45, 1e-12);
    EXPECT_NEAR(full.theta[1], 0.2 + (3.6 - 2.5) / 250.0, 1e-12);
}

TEST(MacroporeInfiltration, CapacityPerLayerFallsWithTheDepthOfItsCentre) {
    Macropores m;
    double rate = 1e-4;
    m.Run(rate);
    // CapacityRedu 1, the default: every macropore layer the full capacity.
    EXPECT_EQ(m.cap[1], 4e-6);
    EXPECT_EQ(m.cap[2], 4e-6);
    EXPECT_EQ(m.cap[3], 0.0);

    Macropores reduced;
    reduced.in.reduction = 0.01;
    rate = 1e-4;
    const double moved = reduced.Run(rate);
    EXPECT_NEAR(reduced.cap[1], 4e-6 * std::pow(0.01, 0.125), 1e-18);
    EXPECT_NEAR(reduced.cap[2], 4e-6 * std::pow(0.01, 0.375), 1e-18);
    // Each layer takes no more than its own capacity, and what neither
    // takes of the 4e-6 m/s stays at the surface.
    EXPECT_NEAR(moved, (reduced.cap[1] + reduced.cap[2]) * 3.6e6, 1e-9);
    EXPECT_NEAR((reduced.theta[2] - 0.2) * 250.0, reduced.cap[2] * 3.6e6, 1e-9);
    EXPECT_NEAR(rate, 1e-4 - moved / 3.6e6, 1e-18);

    // A macropore depth above the first layer's centre: no macropore layer.
    Macropores shallow;
    shallow.in.depth = 0.125;
    rate = 1e-4;
    EXPECT_EQ(shallow.Run(rate), 0.0);
    EXPECT_EQ(rate, 1e-4);
}

}  // namespace
