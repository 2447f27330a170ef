#pragma once
// The catchment of a routed subbasin (TG): the area shares of its own
// subbasin and of the sources of its channels, and the check of the TG area
// of the control file against the zone grid.
#include <ostream>
#include <vector>

#include "framework/runoff_arrays.h"

namespace fq {

struct catchment_sources {
    int tg_index = 0;
    std::vector<int> ol_indices;                    // subbasin index of each OL source
    std::vector<std::vector<int>> sumtrib_indices;  // per SUMTRIB channel: first member, then the others
};

struct catchment_shares {
    // [0] the TG's own share, then one per OL and SUMTRIB channel, each of
    // the whole catchment and multiplied by the relative area factor.
    std::vector<float> channel_share;
    float sum = 0.0f;  // area share of the whole catchment
};

// Also replaces the TG's area share by that of its whole catchment and its
// area factor by rel_factor, so that a later element whose source is this
// TG counts the whole catchment.
catchment_shares ShareCatchment(abfrel& area, const catchment_sources& s, float rel_factor);

// The TG area [km2] to use: that of the control file when it lies within
// 0.001 km2 of the zone grid's (total area times the catchment's share),
// else the zone grid's, reported on os. No check without a total area.
float CheckedTgArea(float total_area, float catchment_share, float tg_area, int tg_code, std::ostream& os);

}  // namespace fq
