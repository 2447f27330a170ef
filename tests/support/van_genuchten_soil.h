#pragma once
// The soil type of the soil tests and the soil bench, without gtest so that
// both can use it.
#include "control/soil_class.h"

namespace fqtest {

// Soil type 1 of `layers` layers of `thickness` m: theta_sat 0.45,
// theta_res 0.05, alpha 2 /m, n 1.5, ksat 1e-5 m/s.
inline soil_class VanGenuchtenSoil(int layers, double thickness) {
    soil_class s(1);
    s.layer_count = layers;
    const auto n = static_cast<std::size_t>(layers) + 1;
    s.thickness.assign(n, thickness);
    s.theta_sat.assign(n, 0.45);
    s.theta_res.assign(n, 0.05);
    s.alpha.assign(n, 2.0);
    s.Par_n.assign(n, 1.5);
    s.Par_m.assign(n, 1.0 - 1.0 / 1.5);
    s.Par_tau.assign(n, 0.5);
    s.ksat.assign(n, 1e-5);
    s.k_recession.assign(n, 1.0);
    for (int l = 0; l <= layers; ++l) s.BuildVanGenuchtenTables(l);
    return s;
}

}  // namespace fqtest
