#pragma once
// Re-fit of a region's altitude regression to corrected precipitation: each
// segment's line is sampled, every sample multiplied by the correction
// factor at its altitude, and a least-squares line laid through the samples;
// the middle segment then joins its neighbours again.
#include <functional>

namespace fq {

// One region's segments: bounds z1, z2 and, in elements 1..3, the constants
// and slopes of the segments below z1, between z1 and z2, above z2.
struct regression_segments {
    float z1 = 0.0f, z2 = 0.0f;
    float c[4] = {}, s[4] = {};
};

// The correction factor at an altitude.
using factor_at_altitude = std::function<double(double z)>;

// Least-squares line through factor(z) * (slope * z + constant) at z = lo,
// lo + d, lo + 2d, ... while z <= hi, d = (hi - lo) / 10. Returns false and
// leaves slope and constant alone when the range is empty (hi <= lo) or the
// samples give no line.
bool RefitSegment(double lo, double hi, float& slope, float& constant, const factor_at_altitude& factor);

// Re-fits segment 1 over 0..z1 (z1 > 0 and s1 != 0), else segment 2 over
// 0..z2; segment 3 over z2..max_elevation (s3 != 0, max_elevation > z2).
// Then with z1 > 0 segment 2 becomes the line from segment 1 at z1 to
// segment 3 at z2 (only when z2 > z1); otherwise z2 moves to where segments
// 2 and 3 meet, when they are not parallel and that lies in
// [0, max_elevation]. A region whose c1 is missing (< -nodata) is left
// alone; returns whether the region was re-fitted.
bool RefitRegressionSegments(regression_segments& r, float max_elevation, float nodata,
                             const factor_at_altitude& factor);

}  // namespace fq
