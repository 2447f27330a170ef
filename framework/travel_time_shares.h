#pragma once
// The shares of a zone's travel-time intervals in its cells, from the cells
// the set-up counted into tracer 0's direct-runoff entries: every tracer's
// direct-runoff and interflow entries take them, and the run log lists
// them under "Fliesszeitverteilung:".
#include <ostream>
#include <string>
#include <vector>

#include "framework/travel_time_zones.h"
#include "framework/zone_record.h"

namespace fq {

struct travel_time_share_setup {
    const zone_record* zones = nullptr;  // 1..count, their codes
    int count = 0;
    int tracers = 0;
    const std::vector<int>* intervals = nullptr;  // per zone 1..count
    std::string flow_times_file;                  // for the message of an empty zone
    // The soil model sums the counts in float and clears them afterwards;
    // the surface routing sums them in double and keeps them.
    bool float_sum = false;
    bool clear_counts = false;
};

// A zone without a counted cell is kSubbasinWithoutTravelTimes, one whose
// first interval has none kFirstTravelTimeEmpty, each after its message.
void ShareTravelTimes(std::ostream& out, travel_time_zones& qd, travel_time_zones& qi,
                      const travel_time_share_setup& s);

}  // namespace fq
