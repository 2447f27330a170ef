#include "soil/layer_tables.h"

#include <algorithm>
#include <cmath>

#include "control/soil_class.h"

namespace fq {

namespace {

void LaneBuckets(const vg_points& theta, layer_tables::lane_points& p);

void LanePoints(const vg_points& theta, const vg_points& value, layer_tables::lane_points& p) {
    for (int k = 0; k < 32; ++k) {
        const double t = k <= kVanGenuchtenPoints ? theta[k] : -HUGE_VAL;
        const double v = value[std::min(k, kVanGenuchtenPoints)];
        (k % 2 == 0 ? p.theta_even : p.theta_odd)[k / 2] = t;
        (k % 2 == 0 ? p.value_even : p.value_odd)[k / 2] = v;
    }
    p.theta_first = theta[1];
    p.theta_last = theta[kVanGenuchtenPoints];
    p.value_last = value[kVanGenuchtenPoints];
    LaneBuckets(theta, p);
}

void LaneBuckets(const vg_points& theta, layer_tables::lane_points& p) {
    constexpr int kBuckets = layer_tables::kLaneBuckets;
    const double range = theta[1] - theta[kVanGenuchtenPoints];
    p.bucket_low = theta[kVanGenuchtenPoints];
    p.bucket_scale = range > 0.0 ? kBuckets / range : 0.0;
    for (std::uint64_t& v : p.bucket_start) v = 0;
    for (int b = 0; b < kBuckets; ++b) {
        // The bucket's upper edge widened by a millionth of a bucket, far
        // more than the rounding of a content's bucket number; the top
        // bucket also takes point 1's own content. Point 1 lies at or
        // above every content inside the table, point 30 below them.
        int start = 1;
        if (p.bucket_scale > 0.0) {
            const double upper = p.bucket_low + (b + 1 + 1e-6) / p.bucket_scale;
            for (int k = 2; k < kVanGenuchtenPoints && theta[k] >= upper; ++k) start = k;
        }
        p.bucket_start[b / 8] |= static_cast<std::uint64_t>(start) << (8 * (b % 8));
    }
}

}  // namespace

layer_tables::layer_tables(const soil_class& s, int n)
    : layers_(static_cast<std::size_t>(n) + 1), points_(2 * (static_cast<std::size_t>(n) + 1)) {
    for (int k = 0; k <= n && k < static_cast<int>(s.retention_table.size()); ++k) {
        layer_block& l = layers_[static_cast<std::size_t>(k)];
        l.retention.theta = s.retention_table[k];
        l.suction = s.retention_suction[k];
        l.conductivity.theta = s.conductivity_theta[k];
        l.relative = s.conductivity_table[k];
        // The soil table's own test: both tables fall, or both are searched.
        const bool falling = WaterContentsFall(l.retention.theta) && WaterContentsFall(l.conductivity.theta);
        l.retention.falling = l.conductivity.falling = falling;
        Index(l.retention);
        Index(l.conductivity);
        Ranges(l);
        LanePoints(l.retention.theta, l.suction, points_[2 * static_cast<std::size_t>(k)]);
        LanePoints(l.conductivity.theta, l.relative, points_[2 * static_cast<std::size_t>(k) + 1]);
    }
}

void layer_tables::Ranges(layer_block& l) {
    const theta_index& t = l.retention;
    if (!t.falling) return;  // no bucket is looked up
    const vg_points& th = t.theta;
    for (int b = 0; b < kBuckets - 1; ++b) {
        // The bucket widened as the index widens it: a piecewise linear
        // function takes its extremes at the ends and the points between.
        const double from = t.low + (b - 1e-6) / t.scale;
        const double to = t.low + (b + 1 + 1e-6) / t.scale;
        double lo = Lookup(t, l.suction, from, 0.0), hi = lo;
        const auto take = [&](double v) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        };
        take(Lookup(t, l.suction, to, 0.0));
        for (int k = 1; k <= kLast; ++k)
            if (th[k] > from && th[k] < to) take(l.suction[k]);
        // Far wider than the look-up's rounding.
        const double margin = 1e-9 * std::max(std::fabs(lo), std::fabs(hi)) + 1e-300;
        float flo = static_cast<float>(lo - margin), fhi = static_cast<float>(hi + margin);
        if (flo > lo - margin) flo = std::nextafter(flo, -HUGE_VALF);
        if (fhi < hi + margin) fhi = std::nextafter(fhi, HUGE_VALF);
        l.suction_ranges[b] = {flo, fhi};
    }
}

void layer_tables::Index(theta_index& t) {
    const vg_points& th = t.theta;
    const double range = th[1] - th[kLast];
    if (!t.falling || !(range > 0.0)) {
        t.falling = false;
        return;
    }
    t.low = th[kLast];
    t.scale = kBuckets / range;
    // A millionth of a bucket: the bucket number of a content is off by
    // at most a few units of the last place.
    for (int b = 0; b <= kBuckets; ++b) {
        const double upper = t.low + (b + 1 + 1e-6) / t.scale;
        int k = 2;
        while (k < kLast && th[k] >= upper) ++k;
        t.first[b] = static_cast<std::uint8_t>(k);
    }
}

double layer_tables::Search(const vg_points& th, const vg_points& value, double x, double above) {
    for (int i = 1; i < kLast; ++i)
        if (th[i] >= x && x > th[i + 1]) {
            const double w = (x - th[i + 1]) / (th[i] - th[i + 1]);
            return w * value[i] + (1.0 - w) * value[i + 1];
        }
    return above;
}

}  // namespace fq
