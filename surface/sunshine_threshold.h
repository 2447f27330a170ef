#pragma once
// The relative radiation below which the sunshine cubic
// S = cs0 + cs1 x + cs2 x^2 + cs3 x^3 gives no sunshine: an extremum of the
// cubic, or the root of a quadratic or linear one, within 0..1.

namespace fq {

enum class threshold_fault { none, no_relation, no_value_in_range };

struct sunshine_threshold {
    threshold_fault fault = threshold_fault::none;
    float x0 = 0.0f;
};

sunshine_threshold SunshineThreshold(const float (&cs)[4]);

}  // namespace fq
