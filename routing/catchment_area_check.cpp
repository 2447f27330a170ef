/*
 * Splits a catchment's area among its channels and reconciles the resulting TG area with the
 * control file. ShareCatchment overwrites the TG's entry in the shared area arrays, so sources
 * must be handled before the elements they feed, and each TG only once.
 */
#include "routing/catchment_area_check.h"

namespace fq {

catchment_shares ShareCatchment(abfrel& area, const catchment_sources& s, float rel_factor) {
    std::vector<float> parts;
    parts.push_back(area.area_share[s.tg_index]);
    // The TG as its own source adds 0, so its area is not counted twice, yet the channel keeps its
    // place.
    for (int i : s.ol_indices) parts.push_back(i == s.tg_index ? 0.0f : area.area_share[i]);
    for (const std::vector<int>& members : s.sumtrib_indices) {
        float p = 0.0f;
        for (int i : members) p += area.area_share[i];
        parts.push_back(p);
    }
    catchment_shares c;
    for (float p : parts) c.sum += p;
    c.channel_share.reserve(parts.size());
    // A catchment without area (weights of 0) carries nothing.
    for (float p : parts) c.channel_share.push_back(c.sum > 0.0f ? p / c.sum * rel_factor : 0.0f);
    area.area_share[s.tg_index] = c.sum;
    area.area_factor[s.tg_index] = rel_factor;
    return c;
}

float CheckedTgArea(float total_area, float catchment_share, float tg_area, int tg_code, std::ostream& os) {
    if (!(total_area > 0.0f)) return tg_area;
    const float a = total_area * catchment_share;
    // Double is needed: near 20000 km2 neighbouring floats lie about 0.002 apart, more than the
    // tolerance.
    const double lo = static_cast<double>(a) - 0.001;
    const double hi = static_cast<double>(a) + 0.001;
    if (lo > tg_area || tg_area > hi) {
        os << "Basin " << tg_code << ": area in contr.file: " << tg_area << " <-> zone-grid " << a
           << " (adjusted to the latter)\n";
        return a;
    }
    return tg_area;
}

}  // namespace fq
