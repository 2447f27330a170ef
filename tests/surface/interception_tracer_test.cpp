// Substances through a single interception layer: the mass of a
// conservative one is kept, a radioactive one decays once per step, an
// evaporating one mixes by volume.
#include <gtest/gtest.h>

#include "surface/interception_tracer.h"

namespace {

// Capacity 1.05 mm, cover 0.8.
fq::interception_layer_result Water(double w, double& storage, double pot = 0.0) {
    fq::interception_layer_state s{storage, pot};
    const fq::interception_layer_result r = fq::InterceptLayer({w, 0.8, 1.05, 0.0, 1}, s);
    storage = s.storage;
    return r;
}

TEST(InterceptTracer, AConservativeTracerKeepsItsMass) {
    const struct {
        double max_conc;  // limits what the overflow carries
    } cases[] = {{100.0}, {0.5}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.max_conc);
        fq::interception_tracer_input in;
        in.max_conc = k.max_conc;
        double storage = 0.0, mass = 0.0, in_mass = 0.0, out_mass = 0.0;
        const double rain[] = {10.0, 0.0, 0.4, 3.0, 0.0};
        const double conc[] = {2.0, 5.0, 1.0, 0.5, 1.0};
        for (int i = 0; i < 5; ++i) {
            in.inflow = conc[i];
            const fq::interception_layer_result w = Water(rain[i], storage, 0.3);
            const double before = mass;
            const double out = fq::InterceptTracer(in, w, mass);
            EXPECT_NEAR(conc[i] * rain[i] + before, out * w.throughfall + mass, 1e-12) << i;
            in_mass += conc[i] * rain[i];
            out_mass += out * w.throughfall;
        }
        EXPECT_NEAR(in_mass, out_mass + mass, 1e-12);
    }
}

TEST(InterceptTracer, OverflowCarriesTheStoresShareAtMostAtTheHighestConcentration) {
    fq::interception_tracer_input in;
    in.inflow = 2.0;
    in.max_conc = 100.0;
    double storage = 0.0, mass = 0.0;
    const fq::interception_layer_result w = Water(10.0, storage);
    // 16 of mass caught with 8 mm, 6.95 mm run over carrying 6.95 / 8 of it.
    const double out = fq::InterceptTracer(in, w, mass);
    EXPECT_NEAR(mass, 16.0 * 1.05 / 8.0, 1e-12);
    EXPECT_NEAR(out, (2.0 * 2.0 + 16.0 * 6.95 / 8.0) / 8.95, 1e-12);

    in.max_conc = 0.5;
    storage = mass = 0.0;
    const double limited = fq::InterceptTracer(in, Water(10.0, storage), mass);
    EXPECT_NEAR(mass, 16.0 - 6.95 * 0.5, 1e-12);
    EXPECT_NEAR(limited, (4.0 + 6.95 * 0.5) / 8.95, 1e-12);
}

TEST(InterceptTracer, ARadioactiveTracerDecaysOncePerStep) {
    fq::interception_tracer_input in;
    in.radioactive = true;
    in.decay_per_step = 0.5;
    double storage = 0.5, mass = 8.0;
    for (int step = 1; step <= 3; ++step) {
        const double out = fq::InterceptTracer(in, Water(0.0, storage), mass);
        EXPECT_EQ(out, 0.0);
        EXPECT_DOUBLE_EQ(mass, 8.0 / (1 << step));
    }
}

TEST(InterceptTracer, AnEvaporatingTracerMixesByVolume) {
    fq::interception_tracer_input in;
    in.evaporating = true;
    in.inflow = 1.0;
    double storage = 0.5, conc = 3.0;
    const fq::interception_layer_result w = Water(1.0, storage);
    // 0.5 mm at 3 and 0.8 mm at 1; 0.25 mm run over at that mixture.
    const double out = fq::InterceptTracer(in, w, conc);
    const double mixed = (0.5 * 3.0 + 0.8 * 1.0) / 1.3;
    EXPECT_NEAR(conc, mixed, 1e-12);
    EXPECT_NEAR(out, (0.25 * mixed + 0.2 * 1.0) / 0.45, 1e-12);
    // Without overflow the throughfall is the arriving water's.
    storage = 0.0;
    conc = 3.0;
    EXPECT_DOUBLE_EQ(fq::InterceptTracer(in, Water(0.5, storage), conc), 1.0);
    EXPECT_DOUBLE_EQ(conc, 1.0);  // an empty store takes what arrives
}

}  // namespace
