/*
 * Splits one step's water input into infiltration and excess, with the caller's saturation flag
 * carrying the ponded state from step to step. Input no stronger than the conductivity is limited
 * by storage alone; otherwise the time of ponding is found first and the infiltration follows in
 * closed form.
 */
#include "soil/infiltration_excess_green_ampt.h"

#include <algorithm>
#include <cmath>

#include "soil/soil_moisture_range.h"

namespace fq {

green_ampt_result InfiltrationExcessGreenAmpt(const green_ampt_input& in, double& P, float& saturation) {
    green_ampt_result out;
    double D = -static_cast<double>(in.groundwater_distance);
    if (in.clay && in.clay_layer > 0) {
        D = static_cast<double>(in.g[0]) - in.g[in.clay_layer - 1];
        if (D <= in.dz[1]) D = in.dz[1] + 0.01;
    }
    D = std::min(D, 1.0);
    out.depth = D;
    // The wetting front runs through the top layer: its saturation and its
    // conductivity.
    const moisture_column column{in.dz, in.theta_sat, in.theta, in.n, in.nodata};
    const float relative = SoilMoistureInDepthRange(0.0f, static_cast<float>(D), column, kMoistureRelative);
    // A table at the surface leaves nothing to fill.
    double S = relative == in.nodata ? 0.0 : (1.0 - relative) * in.theta_sat[1];
    S = std::max(S, 0.0);
    const double S_mm = 1000.0 * S;
    const double K = in.a * in.ks_top;
    if (P <= K || K <= 0.0 || S <= 0.0) {
        if (S_mm < P) {
            out.excess = P - S_mm;
            P = S_mm;
            saturation = 1.0f;
        } else {
            saturation = 0.0f;
        }
        return out;
    }
    const double M = in.suction * S;
    double tp = 0.0;  // share of the step before the surface ponds
    if (saturation < 0.5f) {
        // P > K > 0 holds here, so the divisor is positive. M = 6, P = 10 and K = 5 give tp = 0.6,
        // then Fp = 6, Kp = 2 and I = 1 + sqrt(73), about 9.54.
        tp = (M / P) / (P / K - 1.0);
        if (tp > 1.0) {
            saturation = 0.0f;
            return out;
        }
    }
    const double Fp = tp * P;
    const double Kp = K * (1.0 - tp);
    double I = Kp / 2.0 + std::sqrt(Kp * Kp / 4.0 + (Fp + 2.0 * M) * Kp + Fp * Fp);
    I = std::clamp(I, 0.0, P);
    I = std::min(I, S_mm);
    out.excess = P - I;
    P = I;
    saturation = 1.0f;
    return out;
}

}  // namespace fq
