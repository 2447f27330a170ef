// Interception of one cell: the capacity, one layer by method, the cascade
// of layers with bare ones among them, and the water balance.
#include <gtest/gtest.h>

#include <vector>

#include "surface/interception_layer.h"

namespace {

TEST(InterceptionCapacity, FromTheLanduseTableOrPerUnitOfLeafAreaIndex) {
    EXPECT_NEAR(fq::InterceptionCapacity(-1.0, 3.0, 0.35), 1.05, 1e-12);  // none in the table
    EXPECT_NEAR(fq::InterceptionCapacity(0.2, 3.0, 0.35), 0.6, 1e-12);
    EXPECT_EQ(fq::InterceptionCapacity(0.0, 3.0, 0.35), 0.0);
}

TEST(InterceptLayer, FillsOverflowsAndEvaporatesByMethod) {
    // Capacity 1.05 mm, cover 0.8, 10 mm on an empty store: 2 mm fall
    // through, 8 mm are caught, 6.95 mm run over.
    const struct {
        int method;
        double pot_transpiration, pot_interception;
        double evaporation, storage, transpiration_left;
    } cases[] = {
        {1, 0.5, 2.0, 0.5, 0.55, 0.0},
        {2, 0.5, 2.0, 1.05, 0.0, 0.0},   // the store empties; transpiration loses what it held
        {2, 3.0, 0.4, 0.4, 0.65, 2.6},   // within the interception potential
        {1, 3.0, 0.0, 1.05, 0.0, 1.95},  // the store limits
        {3, 0.5, 2.0, 0.0, 1.05, 0.5},   // no such method: nothing evaporates
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        fq::interception_layer_state s{0.0, c.pot_transpiration};
        const fq::interception_layer_result r = fq::InterceptLayer({10.0, 0.8, 1.05, c.pot_interception, c.method}, s);
        EXPECT_NEAR(r.direct_throughfall, 2.0, 1e-12);
        EXPECT_NEAR(r.intercepted, 8.0, 1e-12);
        EXPECT_NEAR(r.overflow, 6.95, 1e-12);
        EXPECT_NEAR(r.throughfall, 8.95, 1e-12);
        EXPECT_NEAR(r.evaporation, c.evaporation, 1e-12);
        EXPECT_NEAR(s.storage, c.storage, 1e-12);
        EXPECT_NEAR(s.pot_transpiration, c.transpiration_left, 1e-12);
        EXPECT_NEAR(r.transpiration_taken, c.pot_transpiration - c.transpiration_left, 1e-12);
    }
}

TEST(InterceptLayer, WithoutCapacityEverythingPasses) {
    fq::interception_layer_state s{0.0, 0.5};
    const fq::interception_layer_result r = fq::InterceptLayer({10.0, 0.8, 0.0, 2.0, 1}, s);
    EXPECT_DOUBLE_EQ(r.throughfall, 10.0);
    EXPECT_EQ(s.storage, 0.0);
    EXPECT_EQ(r.evaporation, 0.0);
    EXPECT_EQ(s.pot_transpiration, 0.5);
}

TEST(InterceptLayer, FillsAStoreBelowItsCapacityWithoutOverflow) {
    fq::interception_layer_state s{0.2, 0.0};
    const fq::interception_layer_result r = fq::InterceptLayer({1.0, 0.5, 1.05, 0.0, 1}, s);
    EXPECT_EQ(r.overflow, 0.0);
    EXPECT_DOUBLE_EQ(r.throughfall, 0.5);
    EXPECT_DOUBLE_EQ(s.storage, 0.7);
    EXPECT_DOUBLE_EQ(r.storage_before, 0.2);
}

// Two layers: cover 0.5 and capacity 1 above, cover 0.6 and capacity 0.5
// below; 4 mm arrive at the top.
struct Cascade {
    fq::vegetation_layer layers[3] = {{}, {true, 0.5, 1.0, 0.0}, {true, 0.6, 0.5, 0.0}};
    fq::interception_layer_state states[3] = {};
    fq::interception_layer_result results[3] = {};
    fq::interception_totals Run(double water, int method = 1) {
        return fq::InterceptLayers(water, method, layers, states, results, 2);
    }
};

TEST(InterceptLayers, EachLayerTakesTheThroughfallOfTheOneAbove) {
    Cascade c;
    const fq::interception_totals t = c.Run(4.0);
    // Top: 2 mm through, 2 caught, 1 over: 3 mm on to the lower layer, which
    // lets 1.2 through, catches 1.8 and runs 1.3 over.
    EXPECT_DOUBLE_EQ(c.results[1].throughfall, 3.0);
    EXPECT_DOUBLE_EQ(c.results[2].direct_throughfall + c.results[2].intercepted, 3.0);
    EXPECT_NEAR(c.results[2].throughfall, 2.5, 1e-12);
    EXPECT_NEAR(t.throughfall, c.results[2].throughfall, 1e-15);
    EXPECT_NEAR(t.storage, 1.5, 1e-12);
}

TEST(InterceptLayers, BareLayersPassOnWhatArrives) {
    const struct {
        bool top, bottom;
        double throughfall;  // of the cell
    } cases[] = {
        {true, false, 3.0},  // the top layer's
        {false, true, 3.5},  // the lower layer receives the input and keeps 0.5
        {false, false, 4.0}, // the input
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.top << k.bottom);
        Cascade c;
        c.layers[1].vegetated = k.top;
        c.layers[2].vegetated = k.bottom;
        const fq::interception_totals t = c.Run(4.0);
        EXPECT_NEAR(t.throughfall, k.throughfall, 1e-12);
        for (int j = 1; j <= 2; ++j)
            if (!c.layers[j].vegetated) {
                EXPECT_EQ(c.states[j].storage, 0.0);
                EXPECT_EQ(c.results[j].evaporation, 0.0);
            }
        if (!k.top) {
            EXPECT_DOUBLE_EQ(c.results[2].direct_throughfall + c.results[2].intercepted, 4.0);
        }
    }
}

TEST(InterceptLayers, ABareLayerReleasesWhatItStillHeld) {
    // A storage read at the start where the layer has no land use.
    Cascade c;
    c.layers[1].vegetated = false;
    c.layers[2].vegetated = false;
    c.states[1].storage = 0.3;
    EXPECT_NEAR(c.Run(1.0).throughfall, 1.3, 1e-12);
    EXPECT_EQ(c.states[1].storage, 0.0);
}

TEST(InterceptLayers, WaterAndPotentialsBalanceOverARun) {
    Cascade c;
    const double rain[] = {4.0, 0.0, 0.3, 12.0, 0.0, 0.0, 1.1};
    for (int method : {1, 2}) {
        SCOPED_TRACE(method);
        c.states[1] = c.states[2] = {};
        double in = 0.0, out = 0.0;
        for (double w : rain) {
            c.states[1].pot_transpiration = 0.2;
            c.states[2].pot_transpiration = 0.15;
            c.layers[1].pot_interception = 0.25;
            c.layers[2].pot_interception = 0.1;
            const double before = c.states[1].storage + c.states[2].storage;
            const fq::interception_totals t = c.Run(w, method);
            EXPECT_NEAR(w + before, t.throughfall + t.evaporation + t.storage, 1e-12);
            EXPECT_NEAR(0.35 - c.states[1].pot_transpiration - c.states[2].pot_transpiration, t.transpiration_taken,
                        1e-12);
            in += w;
            out += t.throughfall + t.evaporation;
        }
        EXPECT_NEAR(in, out + c.states[1].storage + c.states[2].storage, 1e-12);
    }
}

}  // namespace
