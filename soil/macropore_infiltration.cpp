#include "soil/macropore_infiltration.h"

#include <algorithm>
#include <cmath>

#include "soil/soil_column.h"

namespace fq {

double MacroporeInfiltration(const macropore_input& in, double& input_rate, double* theta,
                             double* capacity_per_layer, double* amount_per_layer) {
    // Most sub-steps stay below the threshold and do nothing else here.
    ZeroLevels(capacity_per_layer, 0, in.n);
    if (amount_per_layer != nullptr) ZeroLevels(amount_per_layer, 0, in.n);
    if (input_rate <= in.threshold) return 0.0;
    // The layers whose centres lie above the macropore depth.
    int m = 0;
    double top = 0.0;  // depth of the layer's top
    while (m < in.n && top + in.dz[m + 1] / 2.0 < in.depth) {
        ++m;
        capacity_per_layer[m] = in.capacity * std::pow(in.reduction, top + in.dz[m] / 2.0);
        top += in.dz[m];
    }
    double M = std::min(input_rate - in.threshold, in.capacity);
    double total = 0.0;
    for (int k = m; k >= 1 && M > 0.0; --k) {
        const double room = std::max((in.theta_sat[k] - theta[k]) * in.dz[k] * 1000.0, 0.0);
        const double amount = std::min({M * in.F, room, capacity_per_layer[k] * in.F});
        theta[k] += amount / (1000.0 * in.dz[k]);
        if (amount_per_layer != nullptr) amount_per_layer[k] = amount;
        M -= amount / in.F;
        total += amount;
    }
    input_rate -= total / in.F;
    return total;
}

}  // namespace fq
