#pragma once
// Set-up of an abstraction on the example basin's upper subbasin (40.02 km2,
// hourly steps), its messages silenced.
#include "framework/tracer_info.h"
#include "fuzz/fuzz_support.h"
#include "routing/abstraction.h"

namespace fqfuzz {

inline abstraction_setup UpperValleyAbstraction(int tracer_count) {
    static tracer_info tracers[2];
    tracers[1].name = "cl_";
    abstraction_setup s;
    s.log = &Null();
    s.tracers = tracers;
    s.tracer_count = tracer_count;
    s.tg_code = 2;
    s.tg_area = 40.02f;
    s.dt = 60.0f;
    return s;
}

}  // namespace fqfuzz
