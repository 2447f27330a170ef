#include "surface/irrigation_supply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Three subbasins, 1 -> 2 -> 3, each a third of 30 km2, with a demand of
// 5 mm in subbasin 2 and none elsewhere, dt 60 min.
struct chain {
    std::vector<zone_record> table = std::vector<zone_record>(4);
    std::vector<float> maxirrig = {0.0f, 10.0f, 2.0f, 10.0f};
    std::vector<float> reservoirs = {0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<int> target = {0, 2, 3, 0};
    std::vector<riverflow_record> rivers = std::vector<riverflow_record>(4);
    fq::surface_supply_result out;

    chain() {
        table[0].rel = 30.0;
        for (int z = 1; z <= 3; ++z) {
            table[z].rel = 1.0 / 3.0;
            table[z].RelCellSum = 10.0;
            rivers[z].flowm3s = 50.0;
            rivers[z].area_km2 = 10.0;
            rivers[z].routing_element = 1;
        }
        Demand(2, 5.0);
    }
    void Demand(int z, double mm) { table[z].sx = mm * table[z].RelCellSum; }
    fq::surface_supply_input In(bool with_rivers = true) {
        fq::surface_supply_input in;
        in.table = table.data();
        in.n = 3;
        in.maxirrig = maxirrig.data();
        in.from_reservoirs = reservoirs.data();
        in.target = target.data();
        in.riverflow = with_rivers ? rivers.data() : nullptr;
        in.dt = 60.0;
        return in;
    }
    // m3/s of d mm over a subbasin of 10 km2 in 60 minutes.
    static double M3s(double mm) { return mm * 10.0 / (0.06 * 60.0); }
};

TEST(IrrigationSupply, DownstreamFlowsDropByTheWaterWithdrawn) {
    chain c;
    fq::LimitSurfaceSupply(c.In(), c.out);
    // 5 mm asked at 2, the river gives 2: the withdrawal is 2 mm, not 5.
    EXPECT_TRUE(c.out.limited);
    EXPECT_NEAR(c.rivers[2].flowm3s, 50.0 - chain::M3s(2.0), 1e-9);
    EXPECT_NEAR(c.rivers[3].flowm3s, 50.0 - chain::M3s(2.0), 1e-9);
    EXPECT_NEAR(c.rivers[3].flow_mm[0], c.rivers[3].flowm3s / 10.0 * 60.0 * 0.06, 1e-9);
    // 1 is no one's target: never reduced.
    EXPECT_EQ(c.rivers[1].flowm3s, 50.0);
    EXPECT_NEAR(c.maxirrig[3], 1.0f, 1e-6);  // 10 - 2 mm left at 3, no demand there: share 1
    EXPECT_NEAR(c.maxirrig[2], 2.0f / 5.0f, 1e-6);
    EXPECT_NEAR(c.out.factor[2], 0.4, 1e-6);  // the cells of 2 get 2 of their 5 mm
    EXPECT_EQ(c.out.factor[1], 1.0);
}

TEST(IrrigationSupply, WithoutRiverflowTableOnlyMaxirrigChangesAlongTheChain) {
    chain c;
    c.Demand(3, 9.0);
    fq::LimitSurfaceSupply(c.In(false), c.out);
    // 2 mm over 2 leave 8 of the 10 mm at 3 for its 9 mm.
    EXPECT_NEAR(c.maxirrig[3], 8.0f / 9.0f, 1e-6);
    for (int z = 1; z <= 3; ++z) EXPECT_EQ(c.rivers[z].flowm3s, 50.0);
}

TEST(IrrigationSupply, ATgWithTwoTributariesIsChargedOnce) {
    // 1 -> 3 and 2 -> 3 -> 4 (the outlet): 3 asks 4 mm.
    std::vector<zone_record> table(5);
    table[0].rel = 40.0;
    for (int z = 1; z <= 4; ++z) {
        table[z].rel = 0.25;
        table[z].RelCellSum = 1.0;
    }
    table[3].sx = 4.0;
    std::vector<float> maxirrig = {0.0f, 10.0f, 10.0f, 10.0f, 10.0f};
    std::vector<float> reservoirs(5, 0.0f);
    std::vector<int> target = {0, 3, 3, 4, 0};
    std::vector<riverflow_record> rivers(5);
    for (riverflow_record& r : rivers) {
        r.flowm3s = 100.0;
        r.area_km2 = 10.0;
        r.routing_element = 1;
    }
    fq::surface_supply_input in{table.data(), 4, maxirrig.data(), reservoirs.data(), target.data(), rivers.data(),
                                60.0};
    fq::surface_supply_result out;
    fq::LimitSurfaceSupply(in, out);
    const double q = 4.0 * 10.0 / (0.06 * 60.0);
    EXPECT_NEAR(rivers[3].flowm3s, 100.0 - q, 1e-9);
    EXPECT_NEAR(rivers[4].flowm3s, 100.0 - q, 1e-9);
    EXPECT_NEAR(maxirrig[4], 1.0f, 1e-6);
    EXPECT_NEAR(out.factor[3], 1.0, 1e-12);
}

TEST(IrrigationSupply, ReservoirsFirstThenTheRiver) {
    struct Case {
        const char* what;
        float reservoir, river;
        bool limited;
        double share, factor;
    } const cases[] = {
        {"enough everywhere", 8.0f, 10.0f, false, 5.0, 1.0},
        {"reservoir gives 3, river the rest", 3.0f, 10.0f, true, 3.0, 1.0},
        {"reservoir 3, river 1 of the 2 left", 3.0f, 1.0f, true, 3.0, 4.0 / 5.0},
        {"no reservoir, river 2", 0.0f, 2.0f, true, 0.0, 2.0 / 5.0},
        {"nothing at all", 0.0f, 0.0f, true, 0.0, 0.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        chain c;
        c.reservoirs[2] = k.reservoir;
        c.maxirrig[2] = k.river;
        fq::LimitSurfaceSupply(c.In(), c.out);
        EXPECT_EQ(c.out.limited, k.limited);
        EXPECT_NEAR(c.reservoirs[2], k.share, 1e-6);  // handed to the routing
        EXPECT_NEAR(c.out.factor[2], k.factor, 1e-6);
        // What the cells get is what reservoir and river give.
        const double river = k.factor * 5.0 - k.share;
        EXPECT_NEAR(river, std::min<double>(k.river, 5.0 - k.share), 1e-6);
    }
}

TEST(IrrigationSupply, ASubbasinWithoutWeightHasNoDemand) {
    chain c;
    c.table[2].RelCellSum = 0.0;  // 5 mm of weightless cells, or a statistic that summed nothing
    fq::LimitSurfaceSupply(c.In(), c.out);
    EXPECT_EQ(c.out.demand[2], 0.0);
    EXPECT_FALSE(c.out.limited);
    for (int z = 1; z <= 3; ++z) {
        EXPECT_EQ(c.rivers[z].flowm3s, 50.0);
        EXPECT_EQ(c.maxirrig[z], 1.0f);
    }
}

}  // namespace
