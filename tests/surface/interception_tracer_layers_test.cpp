// Substances down several interception layers: each layer by the rules of a
// single one, fed by the layer above; what a layered cell gives the tracer
// statistics.
#include <gtest/gtest.h>

#include "surface/interception_tracer_layers.h"

namespace {

// Three layers: covers 0.8, 0.5, 0.6, capacities 1.05, 0.4, 0.7 mm; method 1.
struct cascade {
    // Entry 0 of each array stays unused, because the layers count from 1 at the top to n at the
    // bottom.
    fq::vegetation_layer layers[4];
    fq::interception_layer_state states[4];
    fq::interception_layer_result results[4];
    // What a layer keeps of the tracer from step to step: a mass, or a concentration when the
    // tracer evaporates with the water.
    double stored[4] = {};
    int n = 3;

    cascade() {
        layers[1] = {true, 0.8, 1.05, 0.0};
        layers[2] = {true, 0.5, 0.4, 0.0};
        layers[3] = {true, 0.6, 0.7, 0.0};
    }
    // The throughfall of the lowest layer.
    double Water(double w, double pot) {
        // Evaporation is deducted from the potential, so it is set anew before each step;
        // otherwise a later step would find only the rest. The storages are left alone and carry
        // over.
        for (int j = 1; j <= n; ++j) states[j].pot_transpiration = pot;
        // The results of all layers are filled on the way. The tracer routine reads them, so this
        // has to run first in every step.
        return fq::InterceptLayers(w, 1, layers, states, results, n).throughfall;
    }
    // A sum that means something only where the entries are masses; concentrations cannot be added
    // like this.
    double Held() const { return stored[1] + stored[2] + stored[3]; }
};

TEST(InterceptTracerLayers, AConservativeTracersMassBalancesPerStep) {
    // Rows with a limit of 0.5 leave more of the tracer in the stores, since the overflow may not
    // carry a higher concentration. What is held back must turn up in the stores, not vanish.
    const struct {
        const char* what;
        double max_conc;
        int bare;             // 0: none
        double bare_storage;  // water and mass the bare layer still holds at the start
        double bare_mass;
    } cases[] = {
        {"all vegetated", 100.0, 0, 0.0, 0.0},
        {"overflow at most at 0.5", 0.5, 0, 0.0, 0.0},
        {"middle layer bare", 100.0, 2, 0.0, 0.0},
        {"top layer bare", 0.3, 1, 0.0, 0.0},
        {"a bare layer holding water", 100.0, 2, 0.6, 1.2},
        {"the same, its overflow limited", 0.5, 2, 0.6, 1.2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        cascade c;
        if (k.bare > 0) {
            // The bare layer's water runs off in the first step, so water and mass are set
            // together: 0.6 mm with 1.2 is a concentration of 2.
            c.layers[k.bare].vegetated = false;
            c.states[k.bare].storage = k.bare_storage;
            c.stored[k.bare] = k.bare_mass;
        }
        fq::interception_tracer_input in;
        in.max_conc = k.max_conc;
        // In dry steps the concentration must count for nothing: 5 times 0 mm brings no mass, and
        // with no throughfall the stores have to keep exactly what they held.
        const double rain[] = {10.0, 0.0, 0.4, 3.0, 0.0, 1.2};
        const double conc[] = {2.0, 5.0, 1.0, 0.5, 1.0, 4.0};
        const double start = c.Held();
        double mass_in = 0.0, mass_out = 0.0;
        for (int i = 0; i < 6; ++i) {
            in.inflow = conc[i];
            const double before = c.Held();
            const double tf = c.Water(rain[i], 0.3);
            const double out = fq::InterceptTracerLayers(in, c.layers, c.results, c.stored, c.n);
            EXPECT_NEAR(conc[i] * rain[i] + before, out * tf + c.Held(), 1e-12) << "step " << i;
            mass_in += conc[i] * rain[i];
            mass_out += out * tf;
        }
        // The start mass belongs on the input side, or the rows with 1.2 in the bare layer would
        // not balance.
        EXPECT_NEAR(mass_in + start, mass_out + c.Held(), 1e-12);
        // Stores that never let go of the tracer would pass the balances as well, so some of it
        // must have left.
        EXPECT_GT(mass_out, 0.0);
    }
}

TEST(InterceptTracerLayers, AnEvaporatingTracerKeepsAUniformConcentration) {
    for (int bare : {0, 2}) {
        SCOPED_TRACE(bare);
        cascade c;
        if (bare > 0) c.layers[bare].vegetated = false;
        fq::interception_tracer_input in;
        in.evaporating = true;
        in.inflow = 1.7;
        for (double w : {10.0, 0.2, 0.0, 3.0, 0.6}) {
            const double tf = c.Water(w, 0.3);
            const double out = fq::InterceptTracerLayers(in, c.layers, c.results, c.stored, c.n);
            // Without throughfall, as in the step of 0 mm, there is no outflow whose concentration
            // could be compared.
            if (tf > 0.0) {
                EXPECT_NEAR(out, 1.7, 1e-12) << w;
            }
            for (int j = 1; j <= c.n; ++j) {
                // A dry store has no concentration to check. With all layers vegetated, the 0.2 mm
                // step dries the middle one: 0.04 mm arrive, half is caught, and 0.1 + 0.02 mm
                // meet a potential of 0.3 mm.
                if (c.states[j].storage > 0.0) {
                    EXPECT_NEAR(c.stored[j], 1.7, 1e-12) << w << " layer " << j;
                }
            }
        }
    }
}

TEST(InterceptTracerLayers, ABareEmptyLayerPassesWhatArrivesAsItIs) {
    // Two layers, one of them bare: the outflow is that of the vegetated one
    // alone, fed with the input; the bare one keeps its value.
    for (bool evaporating : {false, true})
        for (int bare : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "evaporating " << evaporating << ", bare layer " << bare);
            cascade c;
            c.n = 2;
            c.layers[bare].vegetated = false;
            // Turns 1 into 2 and 2 into 1.
            const int vegetated = 3 - bare;
            // A value without water behind it; were it mixed into the passing water, the outflow
            // would differ from the expected one.
            c.stored[bare] = 0.7;
            c.stored[vegetated] = 1.5;
            c.states[vegetated].storage = 0.3;
            fq::interception_tracer_input in;
            in.evaporating = evaporating;
            in.inflow = 2.5;
            in.max_conc = 100.0;
            c.Water(4.0, 0.1);
            // Starts from the same value as the vegetated layer's store, but in a copy, since the
            // call below changes it and the cascade must still find its own untouched.
            double alone = 1.5;
            const double expected = fq::InterceptTracer(in, c.results[vegetated], alone);
            // Compared exactly: the bare layer may not even do arithmetic on the concentration,
            // which could change the last digits.
            EXPECT_EQ(fq::InterceptTracerLayers(in, c.layers, c.results, c.stored, c.n), expected);
            EXPECT_EQ(c.stored[vegetated], alone);
            EXPECT_EQ(c.stored[bare], 0.7);
        }
}

TEST(InterceptTracerLayers, ARadioactiveTracerDecaysOncePerStepInEveryLayer) {
    cascade c;
    // The bare layer is included because what it still stores must decay too.
    c.layers[3].vegetated = false;
    c.stored[1] = 8.0;
    c.stored[2] = 4.0;
    c.stored[3] = 2.0;
    c.states[1].storage = c.states[2].storage = 0.2;
    fq::interception_tracer_input in;
    in.radioactive = true;
    in.decay_per_step = 0.5;
    // No rain and no evaporation, so decay is the only thing that can change the stores. Decaying
    // twice would leave 2, 1 and 0.5.
    c.Water(0.0, 0.0);
    EXPECT_EQ(fq::InterceptTracerLayers(in, c.layers, c.results, c.stored, c.n), 0.0);
    EXPECT_DOUBLE_EQ(c.stored[1], 4.0);
    EXPECT_DOUBLE_EQ(c.stored[2], 2.0);
    EXPECT_DOUBLE_EQ(c.stored[3], 1.0);
}

TEST(LayeredTracerStatistic, WaterOfAllLayersMixedConcentrationOrTheMassOfAll) {
    // The mixture weighs each concentration with its water: (0.5 * 2 + 1.5 * 4) / 2 = 3.5. Without
    // any water it is 0 instead of a division by zero. Masses are simply added, 2 + 4 = 6, wet or
    // dry. The nines stand in a second layer that n = 1 excludes, so they must not show in the
    // result.
    const struct {
        const char* what;
        bool evaporating;
        int n;
        double storage1, storage2, stored1, stored2;
        double storage, value;
    } cases[] = {
        {"one layer: its own", true, 1, 0.5, 9.0, 2.0, 9.0, 0.5, 2.0},
        {"one layer, no water", false, 1, 0.0, 9.0, 2.0, 9.0, 0.0, 2.0},
        {"concentration by water", true, 2, 0.5, 1.5, 2.0, 4.0, 2.0, 3.5},
        {"a dry layer's concentration counts not", true, 2, 0.0, 1.5, 2.0, 4.0, 1.5, 4.0},
        {"no water at all", true, 2, 0.0, 0.0, 2.0, 4.0, 0.0, 0.0},
        {"the mass of all layers", false, 2, 0.5, 1.5, 2.0, 4.0, 2.0, 6.0},
        {"mass left where the water evaporated", false, 2, 0.0, 0.0, 2.0, 4.0, 0.0, 6.0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const fq::interception_layer_state states[] = {{}, {k.storage1, 0.0}, {k.storage2, 0.0}};
        const double stored[] = {0.0, k.stored1, k.stored2};
        const fq::interception_tracer_statistic s = fq::LayeredTracerStatistic(k.evaporating, states, stored, k.n);
        EXPECT_DOUBLE_EQ(s.storage, k.storage);
        EXPECT_DOUBLE_EQ(s.value, k.value);
    }
}

}  // namespace
