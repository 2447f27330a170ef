#pragma once
// The retention and conductivity tables of one soil type's layers, laid
// out per layer in one block, with an index that finds the interval of a
// water content in constant time: the column looks them up several times
// per layer and iteration. The results are those of the soil table's own
// look-ups, bit for bit.
#include <cstdint>
#include <vector>

#include "control/van_genuchten.h"

class soil_class;

namespace fq {

class layer_tables {
public:
    layer_tables() = default;
    // Layers 0..n of the soil type.
    layer_tables(const soil_class& s, int n);

    double Suction(int layer, double theta) const {
        const layer_block& l = layers_[static_cast<std::size_t>(layer)];
        return Lookup(l.retention, l.suction, theta, 0.0);
    }
    double Conductivity(int layer, double theta) const {
        const layer_block& l = layers_[static_cast<std::size_t>(layer)];
        return Lookup(l.conductivity, l.relative, theta, 1.0);
    }
    // True when the layer's water contents never rise with the suction:
    // its suction then never rises with the water content.
    bool Falling(int layer) const { return layers_[static_cast<std::size_t>(layer)].retention.falling; }
    // Both of the layer's tables fall and have an index: the look-ups of
    // several columns side by side read them as lane points.
    bool Indexed(int layer) const {
        const layer_block& l = layers_[static_cast<std::size_t>(layer)];
        return l.retention.falling && l.conductivity.falling;
    }

    static constexpr int kLaneBuckets = 256;  // see lane_points::bucket_start
    // A table's 30 points as the side-by-side look-up reads them: entries
    // 0..31, the even and the odd ones apart in two vector registers each,
    // so that an entry and the next are one of each. Entry 31 lies below
    // every water content.
    struct lane_points {
        alignas(64) double theta_even[16], theta_odd[16];
        alignas(64) double value_even[16], value_odd[16];
        double theta_first, theta_last, value_last;  // points 1 and 30
        // The range between points 30 and 1 in kLaneBuckets buckets of
        // bucket_scale each from bucket_low: byte b % 8 of
        // bucket_start[b / 8] is the last point at or above bucket b's
        // upper edge, point 1 at least. A content's interval starts there,
        // or past the few points that lie inside its bucket: found in a
        // step or two instead of by halving.
        alignas(64) std::uint64_t bucket_start[kLaneBuckets / 8];
        double bucket_low, bucket_scale;
    };
    const lane_points& RetentionPoints(int layer) const { return points_[2 * static_cast<std::size_t>(layer)]; }
    const lane_points& ConductivityPoints(int layer) const {
        return points_[2 * static_cast<std::size_t>(layer) + 1];
    }
    // Bounds lo <= Suction(layer, theta) <= hi without the interpolation,
    // from the content's bucket; false where no bucket holds the content.
    // A test that the whole range decides needs no look-up.
    bool SuctionBounds(int layer, double theta, double& lo, double& hi) const {
        const layer_block& l = layers_[static_cast<std::size_t>(layer)];
        const double u = (theta - l.retention.low) * l.retention.scale;
        if (!(u > 0.0 && u < kBuckets - 1)) return false;
        const suction_range& r = l.suction_ranges[static_cast<int>(u)];
        lo = r.lo;
        hi = r.hi;
        return true;
    }

private:
    static constexpr int kLast = kVanGenuchtenPoints;
    static constexpr int kBuckets = 256;

    // Water contents falling with the point, each bucket of the range
    // between points 30 and 1 holding the first point 2..30 below its
    // upper edge, widened by far more than the bucket number's rounding:
    // no content of the bucket lies above that point. The last bucket
    // takes a content of point 1 itself.
    struct theta_index {
        vg_points theta{};
        bool falling = false;
        double low = 0.0, scale = 0.0;
        std::uint8_t first[kBuckets + 1] = {};
    };
    // The suctions of a bucket's contents, rounded outward to floats.
    struct suction_range {
        float lo = 0.0f, hi = 0.0f;
    };
    struct layer_block {
        theta_index retention, conductivity;
        vg_points suction{}, relative{};
        suction_range suction_ranges[kBuckets - 1] = {};
    };

    static void Index(theta_index& t);
    static void Ranges(layer_block& l);
    // above: the value above point 1.
    static double Lookup(const theta_index& t, const vg_points& value, double x, double above) {
        const vg_points& th = t.theta;
        // A bucket inside the first and the last settles the tests below:
        // th[30] < x < th[1]. Tables without an index have a scale of 0.
        const double u = (x - t.low) * t.scale;
        if (u > 0.0 && u < kBuckets - 1) return Interpolate(t, value, x, static_cast<int>(u));
        if (x <= th[kLast]) return value[kLast];
        if (!t.falling) return Search(th, value, x, above);
        if (!(x <= th[1])) return above;  // NaN too
        // th[30] < x <= th[1]: the bucket is 0..256.
        return Interpolate(t, value, x, static_cast<int>(u));
    }
    static double Interpolate(const theta_index& t, const vg_points& value, double x, int b) {
        const vg_points& th = t.theta;
        // The first point below x, from the first below the bucket's edge.
        int k = t.first[b];
        while (th[k] >= x) ++k;
        const int i = k - 1;
        const double w = (x - th[i + 1]) / (th[i] - th[i + 1]);
        return w * value[i] + (1.0 - w) * value[i + 1];
    }
    // Point by point, for tables whose water contents rise somewhere.
    static double Search(const vg_points& th, const vg_points& value, double x, double above);

    std::vector<layer_block> layers_;
    std::vector<lane_points> points_;  // retention and conductivity of layers 0..n
};

}  // namespace fq
