/*
 * Moves three independent linear stores on by one step and returns the sum of their new outflows.
 */
#include "surface/glacier_reservoirs.h"

#include <cmath>

namespace fq {

float RecedeLinearly(float q, double input, float k) {
    // k must be positive. With k = 1, h is about 0.368, so q = 10 without input falls to 3.68.
    const double h = std::exp(-1.0 / static_cast<double>(k));
    return static_cast<float>(h * q + (1.0 - h) * input);
}

float StepGlacierReservoirs(glacier_reservoirs& q, const glacier_inputs& in, const glacier_recessions& k) {
    q.ice = RecedeLinearly(q.ice, in.ice, k.ice);
    q.firn = RecedeLinearly(q.firn, in.firn, k.firn);
    q.snow = RecedeLinearly(q.snow, in.snow, k.snow);
    return q.ice + q.firn + q.snow;
}

}  // namespace fq
