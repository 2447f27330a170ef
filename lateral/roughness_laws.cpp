/*
 * Computes a flow coefficient for one cell from its land-use values and the current velocity,
 * depth and slope root. CalcRoughness picks the law by cultivation type; the crop law turns stem
 * drag into an added resistance and merges it with the Strickler value. Nothing is kept between
 * calls, and the iterations are bounded by the caller's step limit.
 */
#include "lateral/roughness_laws.h"

#include <algorithm>
#include <cmath>

namespace fq {

namespace {

constexpr double kG = 9.8159;  // gravity [m/s2], as the roughness laws were fitted with

double ConservingRoughness(const roughness_params& p, double v, double h) {
    // Reynolds number 4 v R / nu, R = h on the wide sheet, nu 1e-6 m2/s (water near 20 deg C).
    const double re = v * 4000000.0 * h;
    // The negated test also catches NaN, and it keeps a zero out of the power in the divisor.
    if (!(re > 0.0)) return 0.0;
    const double* k = re >= 20000.0 ? p.coeff2 : p.coeff1;
    const double resistance = k[0] * std::pow(100.0 * p.residue_coverage, k[1]) / std::pow(re, k[2]);
    // Without residue the power is 0 or, for a negative exponent, infinite; neither has a usable
    // reciprocal.
    if (!(resistance > 0.0) || !std::isfinite(resistance)) return p.K_ST;
    return 1.0 / resistance;
}

double DragCoefficient(const roughness_params& p, double re_d) {
    if (re_d < 800.0) return 3.07 * std::pow(re_d, -0.168);
    if (re_d < 8000.0) return 1.0;
    if (re_d < 10000.0) return 1.2;
    return p.C_WR;
}

// The added resistance lambda_v of the stems.
double StemResistance(const roughness_params& p, double v, double h, double sqrt_s) {
    const double sd = p.stem_diameter, x = p.crop_dist_x, y = p.crop_dist_y;
    const double c = DragCoefficient(p, v * sd * 1000000.0);
    double s = sqrt_s;
    // Caps s so that c * s / v^2 is at most 0.04: with c = 1 and v = 0.1, a root of 0.1 is cut to
    // 0.01 / 25 = 0.0004.
    if (c * sqrt_s / (v * v) > 0.04) s = v * v / c / 25.0;
    double anl = 50.0 * sd;
    // A start value of 50 stem diameters already within the error is kept. Otherwise a fixed-point
    // iteration refines it, and the last value is used even if the step limit ends the loop first.
    if (anl > p.anl_max_error && p.anl_max_steps > 0) {
        double prev = 0.0;
        for (int i = 0; i < p.anl_max_steps; ++i) {
            anl = 128.9 * c * sd * std::pow(1.0 + anl * kG * s / (0.5 * v * v), -2.14);
            if (std::fabs(prev - anl) <= p.anl_max_error) break;
            prev = anl;
        }
    }
    const double anb = 0.24 * std::pow(anl, 0.59) * std::pow(c * sd, 0.41);
    double fr = v / std::sqrt(kG * h);
    // At least five diameters of spacing keep yp - sd positive and dr at most 1.25; sd = 0.01 and
    // y = 0.02 give yp = 0.05.
    const double yp = y <= 5.0 * sd ? 5.0 * sd : y;
    const double dr = yp / (yp - sd);
    if (dr * dr * dr * fr > 0.666) fr = 2.0 / (3.0 * dr * dr * dr);
    const double frp = std::max(0.05, fr);
    double ratio = 0.6;
    for (int i = 0; i < p.anl_max_steps; ++i) {
        const double den = ratio * ratio - 1.0;
        // A ratio of 1 or -1 would divide by zero, so the current ratio stands.
        if (den == 0.0) break;
        const double next = 2.0 * frp * (ratio - dr) / den;
        const double change = std::fabs(next - ratio);
        ratio = next;
        if (change <= 1e-4) break;
    }
    return 4.0 * h * sd / (x * yp) *
           (1.31 * c * (1.15 * std::pow(anl / x, -0.48) + 0.5 * std::pow(anb / y, 1.1)) +
            2.0 * (1.0 - ratio) / (frp * frp));
}

double CropRoughness(const roughness_params& p, double v, double h, double sqrt_s) {
    if (!(h > 0.0)) return 0.001;
    const double K = p.K_ST;
    double lambda = 0.0;
    // Velocity and the row distance are divisors in StemResistance; where a condition fails,
    // lambda stays 0.
    if (p.stem_diameter >= 0.001 && h >= p.min_crop_depth && v > 0.0 && p.crop_dist_x > 0.0 && p.crop_dist_y > 0.0)
        lambda = StemResistance(p, v, h, sqrt_s);
    const double h3 = std::pow(h, 0.3333);
    // 78.5272 is 8 * kG. With lambda 0 the depth terms cancel, r is K^2 and the root returns the
    // Strickler value.
    const double r = 78.5272 / ((78.5272 / (K * K * h3) + lambda) * h3);
    return r > 0.0 && std::isfinite(r) ? std::sqrt(r) : 0.001;
}

}  // namespace

double CalcRoughness(const roughness_params& p, double v, double h, double sqrt_s) {
    switch (p.cultivation) {
        case kConserving: return ConservingRoughness(p, v, h);
        case kNonconserving: return CropRoughness(p, v, h, sqrt_s);
        default: return p.K_ST;
    }
}

}  // namespace fq
