/*
 * Follows a substance through one layer after InterceptLayer has settled the water. It mixes with
 * the storage before the step plus the intercepted water, not with what remains after evaporation.
 */
#include "surface/interception_tracer.h"

#include <algorithm>

namespace fq {

namespace {
double WeightedMean(double a, double b, double wa, double wb) {
    return wa + wb == 0.0 ? 0.0 : (wa * a + wb * b) / (wa + wb);
}
}  // namespace

double InterceptTracer(const interception_tracer_input& in, const interception_layer_result& water, double& stored) {
    if (in.radioactive) stored *= in.decay_per_step;
    if (in.evaporating) {
        double outflow = in.inflow;
        // Mixing must precede the overflow, which leaves at the new concentration: 1 mm at 10 and
        // 1 mm at 20 give 15.
        stored = WeightedMean(stored, in.inflow, water.storage_before, water.intercepted);
        // The overflow leaves at the storage's concentration.
        if (water.overflow > 0.0)
            outflow = WeightedMean(stored, outflow, water.overflow, water.direct_throughfall);
        return outflow;
    }
    double mass_out = in.inflow * water.direct_throughfall;
    stored += in.inflow * water.intercepted;
    if (water.overflow > 0.0) {
        const double held = water.storage_before + water.intercepted;
        // Overflow takes its share of the mass up to the limit. With 4 mm held, 1 mm overflow,
        // mass 8 and max_conc 1.5, the share of 2 is cut to 1.5 and 6.5 stays.
        const double moved = held > 0.0 ? std::min(water.overflow * in.max_conc, water.overflow / held * stored) : 0.0;
        stored -= moved;
        mass_out += moved;
    }
    return water.throughfall > 0.0 ? mass_out / water.throughfall : 0.0;
}

}  // namespace fq
