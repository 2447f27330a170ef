/*
 * Divides each interval's count in tracer 0's direct-runoff entries by the zone's total, and
 * writes the share and the interval number to every tracer of both zone sets. Zones are handled in
 * ascending order, so when one fails, those before it already have their shares.
 */
#include "framework/travel_time_shares.h"

#include <cstdio>

#include "framework/error_codes.h"
#include "framework/run_log.h"

namespace fq {

void ShareTravelTimes(std::ostream& out, travel_time_zones& qd, travel_time_zones& qi,
                      const travel_time_share_setup& s) {
    std::FILE* log = OpenRunLog(out);
    // Closes the log before throwing, because the close at the end of the function is then not
    // reached.
    const auto fail = [&](int code) {
        CloseRunLog(log, out);
        throw code;
    };
    if (log != nullptr) std::fputs("Fliesszeitverteilung:\n", log);
    for (int i = 1; i <= s.count; ++i) {
        const int last = (*s.intervals)[static_cast<std::size_t>(i)];
        const int code = static_cast<int>(s.zones[i].zonenwert);
        if (log != nullptr) std::fprintf(log, "TG\t%4d\t(%3d\tZonen):", code, last);
        zone_record* qd0 = qd.Entries(0, i);
        double weight = 0.0;
        bool empty = false;
        if (s.float_sum) {
            // Each count is rounded to float before it is added, so for large or fractional counts
            // the total, and with it each share, can differ from the double sum.
            float w = 0.0f;
            for (int m = 1; m <= last; ++m) w += static_cast<float>(qd0[m].n);
            weight = w;
            empty = w == 0.0f;
        } else {
            for (int m = 1; m <= last; ++m) weight += qd0[m].n;
            empty = !(weight > 0.0);
        }
        if (last <= 0 || empty) {
            out << "all cells in " << s.flow_times_file << ", subbasin " << code << " are NODATA!\n";
            fail(kSubbasinWithoutTravelTimes);
        }
        for (int m = 1; m <= last; ++m) {
            const double share = qd0[m].n / weight;
            for (int t = 0; t <= s.tracers; ++t)
                for (travel_time_zones* z : {&qd, &qi}) {
                    z->Entries(t, i)[m].rel = share;
                    z->Entries(t, i)[m].zonenwert = m;
                }
            if (log != nullptr) std::fprintf(log, "\t%5.3f", share);
            if (m == 1 && !(share > 0.0)) {
                out << "Error in flow-travel-time grid: the first time zone of subbasin " << i << " has no cells!\n";
                fail(kFirstTravelTimeEmpty);
            }
            // Cleared only after the share is taken; weight was summed beforehand, so the later
            // shares do not change.
            if (s.clear_counts) qd0[m].n = 0.0;
        }
        if (log != nullptr) std::fputs("\n", log);
    }
    CloseRunLog(log, out);
}

}  // namespace fq
