/*
 * Updates a tracer's stored value in two calls: decay and water input first, then the loss with
 * the direct runoff.
 */
#include "lateral/siltingup_tracers.h"

#include <algorithm>

namespace fq {

double TracerAfterInput(const siltingup_tracer& t, double stored, double storage, double water_input,
                        double input_concentration) {
    double c = stored * t.decay;
    if (water_input > 0.0) {
        // Depths weight the mean: 2 mm at 5 plus 3 mm at 10 give 40 / 5 = 8.
        if (t.evaporating) c = (storage * c + water_input * input_concentration) / (storage + water_input);
        else c += water_input * input_concentration;
    }
    return c;
}

tracer_runoff TracerWithRunoff(const siltingup_tracer& t, double stored, double storage, double direct_runoff) {
    tracer_runoff r;
    r.stored = stored;
    if (!(direct_runoff > 0.0)) return r;
    if (t.evaporating) {
        r.outflow_concentration = stored;
        return r;
    }
    // The runoff is part of the storage (storage >= direct_runoff > 0).
    const double mass = std::min(direct_runoff * t.max_conc, direct_runoff * stored / storage);
    // With 6 stored in 3 mm, 1 mm of runoff takes 2; a max_conc of 1.5 leaves 4.5 behind.
    r.stored = stored - mass;
    r.outflow_concentration = mass / direct_runoff;
    return r;
}

}  // namespace fq
