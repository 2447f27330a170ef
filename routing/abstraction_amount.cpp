/*
 * Computes an abstraction's amount for one step without keeping any state. Parameter amounts stay
 * in mm per step, while rule amounts and their cap are in m3/s.
 */
#include "routing/abstraction_amount.h"

#include <algorithm>

#include "routing/discharge_units.h"

namespace fq {

// 1 m3/s gives 60 m3 a minute, which is 0.06 mm over 1 km2.
double M3sToMmPerStep(double q, double area, double dt) { return q * 0.06 * dt / area; }

double MmPerStepToM3s(double q, double area, double dt) { return MmKm2PerStepToM3s(q * area, dt); }

double ParameterAbstraction(double available, double taken, const abstraction_parameters& p) {
    const double x = available - taken;
    // The fraction applies to the whole available flow, not to what earlier abstractions left:
    // available 10, taken 6, residual 2 and fraction 0.5 give 4.
    double a = x >= p.residual ? (available - p.residual) * p.fraction : 0.0;
    // Here only 4 remain, so the 4 shrink to 2. Below the residual this turns negative, which the
    // next line makes 0.
    if (x - a < p.residual) a = x - p.residual;
    a = std::max(a, 0.0);
    return std::min(a, p.maximum);
}

double RuleAmount(const abstraction_rule_table& t, int k, double q) {
    const reservoir_rules& r = t.rules;
    if (r.rows < 1) return 0.0;
    // Above the last flow the last amount, as a full reservoir passes its inflow.
    return TabledOutflow(r, k, q, 0.0, r.Outflow(k, r.rows));
}

double CappedAmount(double amount, double target_flow, double cap) {
    if (amount + target_flow > cap) return std::max(0.0, cap - target_flow);
    return amount;
}

}  // namespace fq
