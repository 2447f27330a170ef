/*
 * Accumulates from the bottom layer up, so each entry reuses the one below it.
 */
#include "soil/max_pumping.h"

#include "control/soil_class.h"
#include "soil/soil_column.h"

namespace fq {

std::vector<double> PumpableWaterByLayer(const soil_class& s) {
    const int n = s.layer_count;
    std::vector<double> sum(static_cast<std::size_t>(n) + 2, 0.0);
    for (int k = n - 1; k >= 1; --k)
        sum[k] = sum[k + 1] + 1000.0 * s.thickness[k] * (s.theta_sat[k] - s.ThetaFromSuction(k, kFieldCapacitySuction));
    // sum[1] exists even for n = 0 and is then 0.
    sum[0] = sum[1];
    return sum;
}

}  // namespace fq
