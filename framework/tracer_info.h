#pragma once
// A substance carried with the water. The tracer table of a run is an array
// of count + 1 tracer_info, entry 0 unused, made by the tracer reader and
// shared by every submodel that carries substances.
#include <string>

namespace fq {
// More would not fit the per-tracer arrays of the submodels.
inline constexpr int kMaxTracers = 9;
// Half time of a tracer that does not decay.
inline constexpr double kNoHalfTime = -9999.0;
}  // namespace fq

struct tracer_info {
    std::string name;  // three characters, lower case, padded with '_'
    int radioactive = 0;
    int evaporating = 0;
    double min_conc = 0.0;
    double max_conc = 0.0;
    double half_time = 0.0;  // days; fq::kNoHalfTime when not radioactive
    double gwini = 0.0;      // initial concentration in the groundwater
    double soilini = 0.0;    // initial concentration in the soil
    // Remaining share after one step; set by the submodels' tracer set-up
    // (the last one wins) and by the discharge routing.
    double decay_per_step = 0.0;
    double decay_per_routing_step = 0.0;  // set by the discharge routing
    std::string path;     // directory or prefix of the tracer's output files
    std::string statext;  // extension of its statistics files
    std::string gridext;  // extension of its grid files
    int statcode = 0;     // series code of its zone statistics
    int gridcode = 0;     // write code of its grids
};
