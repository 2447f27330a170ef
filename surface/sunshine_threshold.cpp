/*
 * The highest non-zero coefficient chooses the equation: a cubic goes to FirstRoot as its
 * derivative divided by 3 cs[3], a quadratic as itself divided by cs[2], and a linear one is
 * solved directly.
 */
#include "surface/sunshine_threshold.h"

#include <cmath>
#include <initializer_list>

namespace fq {

namespace {
bool InRange(float x) { return x >= 0.0f && x <= 1.0f; }

// The roots of x^2 + p x + q, the larger first; the first within 0..1.
sunshine_threshold FirstRoot(float p, float q) {
    sunshine_threshold t;
    const float d = p * p / 4.0f - q;
    if (d > 0.0f) {
        const float w = std::sqrt(d);
        // With p = -1 and q = 0.1875, w is 0.25 and the candidates are 0.75 and 0.25, so x0
        // becomes 0.75.
        for (float x : {-p / 2.0f + w, -p / 2.0f - w})
            if (InRange(x)) {
                t.x0 = x;
                return t;
            }
    } else if (d == 0.0f && InRange(-p / 2.0f)) {
        t.x0 = -p / 2.0f;
        return t;
    }
    t.fault = threshold_fault::no_value_in_range;
    return t;
}
}  // namespace

sunshine_threshold SunshineThreshold(const float (&cs)[4]) {
    if (cs[3] != 0.0f) return FirstRoot(2.0f * cs[2] / (3.0f * cs[3]), cs[1] / (3.0f * cs[3]));
    if (cs[2] != 0.0f) return FirstRoot(cs[1] / cs[2], cs[0] / cs[2]);
    sunshine_threshold t;
    if (cs[1] == 0.0f) {
        t.fault = threshold_fault::no_relation;
        return t;
    }
    t.x0 = -cs[0] / cs[1];
    // The computed x0 stays in place beside this fault, whereas FirstRoot leaves 0.
    if (!InRange(t.x0)) t.fault = threshold_fault::no_value_in_range;
    return t;
}

}  // namespace fq
