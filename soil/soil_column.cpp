/*
 * Prepares the data that a column's iterations work on. What depends on the soil type alone is
 * derived once, while the working record is sized by Resize, placed in space by SetElevations and
 * reset from theta by StartSubstep. The last two loop to n over vectors that Resize has allocated,
 * so Resize has to come first, and the constructor calls it.
 */
#include "soil/soil_column.h"

#include <algorithm>

#include "control/soil_class.h"

namespace fq {

// The result borrows from s: soil points to it and dz, theta_sat, theta_res and ks point into its
// arrays. So s must outlive the result, and those arrays must not be reallocated. Layers are read
// as 1..n, which takes n + 1 entries per array.
soil_type_constants MakeSoilTypeConstants(const soil_class& s, int n) {
    soil_type_constants t;
    t.soil = &s;
    t.n = n;
    t.dz = s.thickness.data();
    t.theta_sat = s.theta_sat.data();
    t.theta_res = s.theta_res.data();
    t.ks = s.ksat.data();
    t.maxratio = s.maxratio;
    t.profile = 0.0;
    for (int k = 1; k <= n; ++k) t.profile += s.thickness[k];
    t.tables = layer_tables(s, n);
    t.theta_sat_stored.assign(static_cast<std::size_t>(n) + 1, 0.0);
    t.theta_fc.assign(static_cast<std::size_t>(n) + 1, 0.0);
    t.theta_at_thickness.assign(static_cast<std::size_t>(n) + 1, 0.0);
    for (int k = 1; k <= n; ++k) {
        t.theta_sat_stored[k] = static_cast<float>(s.theta_sat[k]);
        t.theta_fc[k] = s.ThetaFromSuction(k, kFieldCapacitySuction);
        t.theta_at_thickness[k] = s.ThetaFromSuction(k, s.thickness[k]);
    }
    return t;
}

void soil_column::Resize(int layers, int vegetation_layers) {
    n = layers;
    const std::size_t size = static_cast<std::size_t>(layers) + 1;
    for (std::vector<double>* v :
         {&theta, &h, &q, &theta_start, &theta_mid, &theta_work, &suction_start, &interflow_per_layer,
          &river_inflow_per_layer, &exfiltration_per_layer, &gw_inflow_per_layer, &baseflow_per_layer,
          &uptake_per_layer, &evaporation_per_layer, &root_fraction, &root_density, &uptake_sum_per_layer,
          &drain_share, &macropore_per_layer, &centre, &span})
        v->assign(size, 0.0);
    dry = dry_limit{};
    dry.theta.assign(size, 0.0);
    root_layers none;
    none.fraction.assign(size, 0.0);
    none.density.assign(size, 0.0);
    // One slot remains even without vegetation layers. The fresh records have valid false, so root
    // layers found before a resize are not taken over.
    roots.assign(static_cast<std::size_t>(std::max(vegetation_layers, 1)), none);
    next_root_slot = 0;
    pot_transpiration.assign(static_cast<std::size_t>(vegetation_layers) + 1, 0.0f);
    real_transpiration.assign(static_cast<std::size_t>(vegetation_layers) + 1, 0.0f);
    transpiration_sum.assign(static_cast<std::size_t>(vegetation_layers) + 1, 0.0);
}

void soil_column::SetElevations(const float* elevations) {
    // Only the pointer is kept: the n + 1 elevations must stay alive as long as g is read. The
    // raised count lets root layers stored under an earlier elevations_set be told from current
    // ones.
    g = elevations;
    ++elevations_set;
#pragma omp simd
    for (int k = 1; k <= n; ++k) {
        // The float sum, as the heads have always taken it: halving it is
        // exact in either precision.
        centre[k] = static_cast<double>(g[k - 1] + g[k]) / 2.0;
        // Here the subtraction is done in double, unlike the sum above, so a thin layer's
        // thickness takes no float rounding.
        span[k] = static_cast<double>(g[k - 1]) - g[k];
    }
}

void soil_column::StartSubstep() {
    // One pass over the few layers: a fill or copy call per array cost
    // more than its stores.
    double* const zeroed[] = {gw_inflow_per_layer.data(),    interflow_per_layer.data(),
                              evaporation_per_layer.data(),  uptake_per_layer.data(),
                              uptake_sum_per_layer.data(),   baseflow_per_layer.data(),
                              river_inflow_per_layer.data(), exfiltration_per_layer.data(),
                              q.data(),                      drain_share.data()};
    // The arrays are distinct: two levels at a time.
#pragma omp simd
    for (int k = 0; k <= n; ++k) {
        for (double* v : zeroed) v[k] = 0.0;
        theta_start[k] = theta_mid[k] = theta_work[k] = theta[k];
    }
    river_infiltration_rate = exfiltration_rate = 0.0;
    river.reserved = 0.0;
    suction_start_last = 0;  // new start contents: no start suction is known
}

}  // namespace fq
