#pragma once
// A substance in the silting-up model's surface storage: it comes in with
// the water input and leaves with the direct runoff. A tracer stored as a
// concentration (evaporating) mixes; any other is stored as a mass.
namespace fq {

struct siltingup_tracer {
    double decay = 1.0;  // remaining share after a step
    bool evaporating = false;
    double max_conc = 0.0;  // highest concentration the runoff carries
};

// The stored value after water_input mm of input_concentration reached a
// storage of storage mm.
double TracerAfterInput(const siltingup_tracer& t, double stored, double storage, double water_input,
                        double input_concentration);

struct tracer_runoff {
    double stored = 0.0;
    double outflow_concentration = 0.0;  // 0 without runoff
};

// direct_runoff mm leave a storage that held storage mm at the stored
// value: a mass leaves at the storage's concentration, capped by max_conc.
tracer_runoff TracerWithRunoff(const siltingup_tracer& t, double stored, double storage, double direct_runoff);

}  // namespace fq
