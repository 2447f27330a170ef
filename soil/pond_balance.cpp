/*
 * Both splits conserve water: what leaves and what stays add up.
 */
#include "soil/pond_balance.h"

#include <algorithm>

namespace fq {

double TakeTranspirationFromPond(double& pond, double& demand) {
    const double taken = std::min(demand, std::max(pond, 0.0));
    pond -= taken;
    demand -= taken;
    return taken;
}

pond_outflow PondOverflow(double water, double capacity) {
    // A pond cannot hold less than nothing.
    capacity = std::max(capacity, 0.0);
    // At capacity 3, water of 5 leaves 3 and spills 2; water of 3 spills nothing.
    if (water > capacity) return {capacity, water - capacity};
    return {water, 0.0};
}

}  // namespace fq
