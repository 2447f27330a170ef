#include "soil/interface_bisection.h"

#include <cmath>

namespace fq {

namespace {

// How far the heads are reversed beyond the 1 mm of the correction [m].
double Reversal(double H1, double H2, bool falling_order) {
    return falling_order ? H2 - (H1 + kHeadCrossing) : (H1 - kHeadCrossing) - H2;
}

// Whether the heads stay reversed for every factor from 1 down to 0.
// With tables whose suction never rises with the water content, and both
// fluxes scaled in the same direction, the two heads move apart or
// together monotonically as the factor shrinks: reversed at both ends by
// far more than rounding can move them, they are reversed at every factor
// in between, and the bisection's rounds need not look up their heads.
template <class HeadsAtZero>
bool ReversedForEveryFactor(const layer_tables& t, int k, double q0, double if0, double H1, double H2,
                            HeadsAtZero&& at_zero, bool falling_order) {
    if (!t.Falling(k) || !t.Falling(k + 1)) return false;
    const double net = q0 - if0;
    if (!((q0 >= 0.0 && net >= 0.0) || (q0 <= 0.0 && net <= 0.0))) return false;
    if (!(Reversal(H1, H2, falling_order) > kReversalMargin)) return false;
    double Z1 = 0.0, Z2 = 0.0;
    at_zero(Z1, Z2);
    return Reversal(Z1, Z2, falling_order) > kReversalMargin;
}

}  // namespace

double BisectInterfaceFlux(const layer_tables& soil, int k, const interface_terms& t, const interface_look& look,
                           double& IF, long& bisection_rounds) {
    // A round repeats the last one's water contents once the factor's
    // change no longer shows in them: their suctions are kept.
    double a_last = look.a, b_last = look.b;
    double psi_a = look.psi_a, psi_b = look.psi_b;
    const auto heads = [&](double q, double interflow, double& H1, double& H2) {
        const double a = t.Upper(q, interflow);
        const double b = t.Lower(q);
        if (a != a_last) {
            a_last = a;
            psi_a = soil.Suction(k, a);
        }
        if (b != b_last) {
            b_last = b;
            psi_b = soil.Suction(k + 1, b);
        }
        H1 = t.centre - psi_a;
        H2 = t.centre_below - psi_b;
    };
    double H1 = t.centre - psi_a, H2 = t.centre_below - psi_b;
    const double q0 = look.qk, if0 = IF;
    double lambda = 1.0, step = 0.5, direction = -1.0;
    bool was_reversed = true;
    int rounds = 0;
    const auto at_zero = [&](double& h1, double& h2) { heads(0.0 * q0, 0.0 * if0, h1, h2); };
    if (ReversedForEveryFactor(soil, k, q0, if0, H1, H2, at_zero, t.hk > t.hb)) {
        // Every round stays reversed, so the factor only halves, in every
        // round to 2^-51 (each halving exact).
        rounds = kBisectionRounds;
        lambda = kSmallestBisectionFactor;
        IF = lambda * if0;
        bisection_rounds += rounds;
        return lambda * q0;
    }
    for (int round = 0; round < kBisectionRounds; ++round) {
        ++rounds;
        lambda += step * direction;
        heads(lambda * q0, lambda * if0, H1, H2);
        const bool now = t.Reversed(H1, H2);
        if (now) {
            if (!was_reversed) direction = -direction;
        } else {
            if (std::fabs(H2 - H1) <= kHeadCrossing) break;
            if (was_reversed) direction = -direction;
        }
        step /= 2.0;
        was_reversed = now;
    }
    IF = lambda * if0;
    bisection_rounds += rounds;
    return lambda * q0;
}

}  // namespace fq
