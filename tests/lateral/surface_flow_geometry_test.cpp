#include "lateral/surface_flow_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The levels of an interior cell on the plane z = gx * x + gy * y (x east,
// y north), cell size L.
fq::surface_cell_levels Plane(double gx, double gy, double L = 10.0) {
    fq::surface_cell_levels c;
    c.L = L;
    c.own = 100.0f;
    c.interior = true;
    for (int d = 1; d <= 8; ++d) {
        const double x = fq::kDirCol[d] * L, y = -fq::kDirRow[d] * L;
        c.level[d] = c.ground[d] = static_cast<float>(100.0 + gx * x + gy * y);
        c.counts[d] = c.same_zone[d] = true;
    }
    return c;
}

fq::flow_weights Weights(const fq::surface_cell_levels& c, float curvature = 0.0f, bool single = false) {
    return fq::FlowWeights({&c, fq::SlopeAspect(c), curvature, single});
}

TEST(SurfaceFlowGeometry, PlanesFallingTowardEachDirectionGiveItsMainDirectionAndAspect) {
    for (int d = 1; d <= 8; ++d) {
        // Falling toward d: the ground rises toward the opposite side.
        const double gx = -fq::kDirCol[d] * 0.01, gy = fq::kDirRow[d] * 0.01;
        const fq::surface_cell_levels c = Plane(gx, gy);
        const fq::slope_aspect sa = fq::SlopeAspect(c);
        EXPECT_EQ(sa.cell_type, fq::kInteriorCell);
        EXPECT_NEAR(sa.aspect, (d - 1) * 45.0, 1e-3) << d;
        const fq::flow_weights w = Weights(c, 1.0f);
        EXPECT_EQ(w.main_direction, d);
        EXPECT_FLOAT_EQ(w.w[d], 1.0f) << d;
    }
}

TEST(SurfaceFlowGeometry, NorthPlaneSpreadsToTheSidesOnlyWithoutConvexity) {
    const fq::surface_cell_levels c = Plane(0.0, -0.01);
    const fq::flow_weights concave = Weights(c, 0.0f);
    EXPECT_NEAR(concave.w[1], 0.414, 1e-3);
    EXPECT_NEAR(concave.w[8], 0.293, 1e-3);
    EXPECT_NEAR(concave.w[2], 0.293, 1e-3);
    EXPECT_FLOAT_EQ(Weights(c, 0.5f).w[1], 1.0f);
    const fq::flow_weights single = Weights(c, 0.0f, true);
    EXPECT_FLOAT_EQ(single.w[1], 1.0f);
    EXPECT_FLOAT_EQ(single.w[2] + single.w[8], 0.0f);
}

TEST(SurfaceFlowGeometry, AnAspectBetweenTwoDirectionsGivesTheCloserSideTheLargerShare) {
    // Aspect 20 degrees: NE lies 25 degrees off, NW 65 degrees.
    fq::surface_cell_levels c = Plane(-0.01 * std::sin(20.0 / 57.29577951307855),
                                      -0.01 * std::cos(20.0 / 57.29577951307855));
    fq::slope_aspect sa = fq::SlopeAspect(c);
    sa.aspect = 20.0;
    fq::flow_weights w = fq::FlowWeights({&c, sa, 0.0f, false});
    EXPECT_GT(w.w[2], w.w[8]);
    const double k = std::cos(20.0 * 0.017453), ne = k * std::cos(25.0 * 0.017453), nw = k * std::sin(25.0 * 0.017453);
    EXPECT_NEAR(w.w[2], ne / (k + ne + nw), 1e-5);
    EXPECT_NEAR(w.w[8], nw / (k + ne + nw), 1e-5);
    sa.aspect = 340.0;  // mirrored: NW is now the closer side
    w = fq::FlowWeights({&c, sa, 0.0f, false});
    EXPECT_NEAR(w.w[8], ne / (k + ne + nw), 1e-5);
}

TEST(SurfaceFlowGeometry, EqualDropsTakeTheAspectFromCentralDifferences) {
    // E and S equally steep, every other neighbour level or higher: the
    // drops would say E (90), the gradient says SE.
    fq::surface_cell_levels c = Plane(0.0, 0.0);
    c.level[3] = c.level[5] = 99.8f;
    c.level[1] = c.level[7] = 100.2f;
    const fq::slope_aspect sa = fq::SlopeAspect(c);
    EXPECT_NEAR(sa.aspect, 135.0, 1e-3);
    EXPECT_NEAR(sa.slope, 0.02, 1e-5);
    // Equal to N and one other: N and aspect 0 stand.
    fq::surface_cell_levels n = Plane(0.0, -0.01);
    n.level[3] = n.level[1];
    EXPECT_DOUBLE_EQ(fq::SlopeAspect(n).aspect, 0.0);
}

// Levels from a few values, so that drops tie often, on interior cells and
// on border cells with neighbours missing: the main direction is the first
// with the greatest drop, and a tie of three or more (the main one and two
// of directions 2..8) takes the aspect from the gradient instead.
TEST(SurfaceFlowGeometry, TiedDropsAreCountedOverDirectionsTwoToEight) {
    const float values[] = {99.0f, 100.0f, 101.0f};
    unsigned seed = 7;
    const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    int gradients = 0;
    for (int n = 0; n < 2000; ++n) {
        fq::surface_cell_levels c = Plane(0.0, 0.0);
        c.interior = n % 2 == 0;
        for (int d = 1; d <= 8; ++d) {
            c.level[d] = c.ground[d] = values[next() % 3];
            if (!c.interior) c.counts[d] = next() % 4 != 0;
        }
        float drop[9];
        for (int d = 1; d <= 8; ++d) {
            const float dz = c.own - c.level[d];
            drop[d] = !(c.interior || c.counts[d]) ? -9999.0f
                      : fq::IsDiagonal(d)          ? static_cast<float>(dz / (c.L * 1.414))
                                                   : static_cast<float>(dz / c.L);
        }
        int main = 1, ties = 0;
        for (int d = 2; d <= 8; ++d)
            if (drop[d] > drop[main]) main = d;
        for (int d = 2; d <= 8; ++d) ties += drop[d] == drop[main];
        const fq::slope_aspect sa = fq::SlopeAspect(c);
        SCOPED_TRACE(n);
        if (ties < 2) {
            EXPECT_EQ(sa.slope, drop[main]);
            EXPECT_EQ(sa.aspect, (main - 1) * 45.0);
        } else {
            ++gradients;
            if (c.interior) {
                // Central differences, aspect clockwise from north.
                const double gx = (static_cast<double>(c.level[3]) - c.level[7]) / (2.0 * c.L);
                const double gy = (static_cast<double>(c.level[1]) - c.level[5]) / (2.0 * c.L);
                const double aspect =
                    gx != 0.0 ? std::atan(static_cast<float>(gy / gx)) * -57.29577951307855 + 180.0 + (gx > 0 ? 90 : -90)
                              : (gy > 0.0 ? 180.0 : 0.0);
                EXPECT_EQ(sa.slope, drop[main]);
                EXPECT_NEAR(sa.aspect, aspect, 1e-9);
            }
        }
    }
    EXPECT_GT(gradients, 200);
    EXPECT_LT(gradients, 1800);
}

TEST(SurfaceFlowGeometry, WaterNeverGoesUphillNorIntoAnotherZone) {
    // The aspect points north, but N lies in another zone: the drop weights
    // of the own zone take over and the cell becomes a border cell.
    fq::surface_cell_levels c = Plane(0.0, -0.01);
    c.same_zone[1] = c.same_zone[2] = c.same_zone[8] = false;
    c.level[3] = c.own - 0.05f;
    fq::flow_weights w = Weights(c, 0.0f);
    EXPECT_EQ(w.cell_type, fq::kBorderCell);
    EXPECT_FLOAT_EQ(w.w[1] + w.w[2] + w.w[8], 0.0f);
    EXPECT_FLOAT_EQ(w.w[3], 1.0f);
    EXPECT_EQ(w.main_direction, 3);
    // A flat cell without lower neighbours gets no weight at all.
    fq::surface_cell_levels flat = Plane(0.0, 0.0);
    w = Weights(flat);
    EXPECT_EQ(w.main_direction, 0);
    for (int d = 1; d <= 8; ++d) EXPECT_EQ(w.w[d], 0.0f);
}

TEST(SurfaceFlowGeometry, BorderAndRiverCells) {
    fq::surface_cell_levels lonely;
    lonely.own = 5.0f;
    fq::slope_aspect sa = fq::SlopeAspect(lonely);
    EXPECT_EQ(sa.cell_type, fq::kBorderCell);
    EXPECT_EQ(sa.slope, 0.0);
    EXPECT_EQ(sa.aspect, 0.0);
    lonely.river = true;
    EXPECT_EQ(fq::SlopeAspect(lonely).cell_type, fq::kRiverCell);
    const fq::flow_weights w = fq::FlowWeights({&lonely, fq::SlopeAspect(lonely), 0.0f, false});
    for (int d = 1; d <= 8; ++d) EXPECT_EQ(w.w[d], 0.0f);
    // A border cell on a north plane, missing its southern neighbours, drains
    // by drops: mostly to N, some to NE and NW.
    fq::surface_cell_levels b = Plane(0.0, -0.01);
    b.interior = false;
    b.counts[4] = b.counts[5] = b.counts[6] = false;
    b.same_zone[4] = b.same_zone[5] = b.same_zone[6] = false;
    const fq::flow_weights bw = Weights(b);
    EXPECT_EQ(bw.main_direction, 1);
    EXPECT_NEAR(bw.w[1], 1.0 / (1.0 + 2.0 / 1.4142135), 1e-5);
}

TEST(SurfaceFlowGeometry, PlanCurvatureOfAParaboloidIsTwiceItsCoefficient) {
    const int n = 9;
    const double L = 2.0, cc = 0.05;
    std::vector<std::vector<float>> z(n + 1, std::vector<float>(n + 1)), k(n + 1, std::vector<float>(n + 1));
    std::vector<float*> zr(n + 1), kr(n + 1);
    for (int r = 1; r <= n; ++r) {
        for (int c = 1; c <= n; ++c) {
            const double x = (c - 5) * L, y = (5 - r) * L;
            z[r][c] = static_cast<float>(cc * (x * x + y * y));
        }
        zr[r] = z[r].data();
        kr[r] = k[r].data();
    }
    fq::PlanCurvatureGrid(zr.data(), kr.data(), n, n, L, -9999.0f);
    EXPECT_FLOAT_EQ(k[5][5], 0.0f);  // the apex: t = u = 0
    for (int r = 2; r < n; ++r)
        for (int c = 2; c < n; ++c)
            if (r != 5 || c != 5) {
                EXPECT_NEAR(k[r][c], 2.0 * cc, 1e-3) << r << "," << c;
            }
    // The edges are filled from their neighbours.
    EXPECT_NEAR(k[1][1], 2.0 * cc, 1e-3);
    EXPECT_NEAR(k[1][5], 2.0 * cc, 1e-3);
    EXPECT_NE(k[n][n], -9999.0f);
}

TEST(SurfaceFlowGeometry, CountsTheWeightsThatStayed) {
    float a[9] = {0, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0};
    float b[9] = {0, 0.505f, 0.48f, 0.015f, 0, 0, 0, 0, 0};
    EXPECT_EQ(fq::UnchangedWeights(a, a), 8);
    EXPECT_EQ(fq::UnchangedWeights(a, b), 6);
}

}  // namespace
