#pragma once
// The surface water that irrigation may take per subbasin in a step: the
// reservoir share first, the river for the rest, the river withdrawals
// passed down the routing chain.
#include <vector>

#include "framework/riverflow_table.h"
#include "framework/zone_record.h"

namespace fq {

struct surface_supply_input {
    // Records 0..n: sx the weighted sum of the surface-water amounts,
    // RelCellSum the weights of the subbasin's cells, rel its area share;
    // rel of record 0 is the total area [km2].
    const zone_record* table = nullptr;
    int n = 0;
    // Row 0 of the routing's arrays, subbasins 1..n [mm per step over the
    // subbasin]. maxirrig: river water in, on return the share of the
    // remaining demand the river gives (at most 1). from_reservoirs:
    // reservoir water in, on return the reservoir water taken.
    float* maxirrig = nullptr;
    float* from_reservoirs = nullptr;
    const int* target = nullptr;         // downstream subbasin of each subbasin, 0 at the outlet
    riverflow_record* riverflow = nullptr;  // null: no river flows to reduce
    double dt = 0.0;                     // [min]
};

struct surface_supply_result {
    bool limited = false;
    // Per subbasin 0..n: the mean demand d, the reservoir share r and the
    // factor that scales the surface-water amounts of its cells,
    // (r + M (d - r)) / d.
    std::vector<double> demand, reservoir_share, factor;
    std::vector<char> charged;  // scratch: TGs already charged
};

// The demand of a subbasin without weight is 0. Every TG is charged once,
// however many tributaries flow into it, and the flows downstream are
// reduced by what it withdraws. The scratch vectors are sized on first use.
void LimitSurfaceSupply(const surface_supply_input& in, surface_supply_result& out);

}  // namespace fq
