#include "lateral/surface_flow_velocity.h"

#include <cmath>

namespace fq {

namespace {

constexpr double kShearPerDepthSlope = 9815.0;  // rho * g [N/m3]

struct iteration {
    double v, h, kr;
};

// Normal flow of discharge q [m3/s] on width L: v = kr * h^0.66667 * sqrt S
// with h = m * q / (v L), iterated on the mean of the last two velocities.
void NormalFlow(const direction_flow_input& in, double q, double m, double sqrt_s, iteration& it) {
    double prev = it.v;
    for (int i = 0; (i == 0 || std::fabs(prev - it.v) > in.velocity_max_error) && i < in.velocity_max_steps; ++i) {
        const double mean = (it.v + prev) / 2.0;
        it.h = mean > 0.0 ? m * q / (mean * in.L) : 0.0;
        it.kr = CalcRoughness(*in.roughness, mean, it.h, sqrt_s);
        prev = it.v;
        it.v = it.kr * std::pow(it.h, 0.66667) * sqrt_s;
    }
}

}  // namespace

direction_flow DirectionFlow(const direction_flow_input& in) {
    direction_flow out;
    if (!(in.weight > 0.0) || !(in.depth > 0.0)) return out;
    out.start_velocity = in.start_velocity > 0.0 ? in.start_velocity : 0.1;
    const double q = in.L * in.L * in.weight * in.depth / in.step_seconds;
    const double sqrt_s = in.slope > 0.0 ? std::sqrt(in.slope) : 0.0;
    iteration it{out.start_velocity, 0.0, 0.0};
    NormalFlow(in, q, 1.0, sqrt_s, it);
    const double K = in.roughness->K_ST;
    const double ratio = K > 0.0 ? it.kr / K : 1.0;
    // pow(1, y) is 1: the constant roughness law needs no power.
    const double tau = kShearPerDepthSlope * it.h * sqrt_s * sqrt_s * (ratio == 1.0 ? 1.0 : std::pow(ratio, 1.5));
    double m = 1.0;
    if (tau >= in.critical_shear && in.concentration_factor > 1.0) {
        m = in.concentration_factor;
        NormalFlow(in, q, m, sqrt_s, it);
    }
    if (it.h / m > in.depth) {
        // More water than the cell holds would be moving: fix the depth.
        it.h = in.depth * m;
        // The depth is fixed from here on: its power once.
        const double h_power = std::pow(it.h, 0.66667);
        it.kr = CalcRoughness(*in.roughness, it.v, it.h, sqrt_s);
        double prev = it.v;
        it.v = it.kr * h_power * sqrt_s;
        for (int i = 0; (i == 0 || std::fabs(prev - it.v) > in.velocity_max_error) && i < in.velocity_max_steps;
             ++i) {
            it.kr = CalcRoughness(*in.roughness, it.v, it.h, sqrt_s);
            prev = it.v;
            it.v = it.kr * h_power * sqrt_s;
        }
    }
    if (it.h < 1e-4) it.h = it.v = 0.0;
    out.v = it.v;
    out.h = it.h;
    out.m = m;
    out.flux = in.L * it.v * it.h / m;
    return out;
}

double LimitOutflow(double* flux, double L, double depth, double step_seconds) {
    double sum = 0.0;
    for (int d = 1; d <= 8; ++d) sum += flux[d];
    if (sum > 0.0) {
        const double e = L * L * depth / step_seconds / sum;
        if (e < 1.0)
            for (int d = 1; d <= 8; ++d)
                if (flux[d] > 0.0) flux[d] *= e;
    }
    return sum;
}

}  // namespace fq
