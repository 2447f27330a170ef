#include "routing/abstraction_amount.h"

#include <algorithm>

namespace fq {

double M3sToMmPerStep(double q, double area, double dt) { return q * 0.06 * dt / area; }

double MmPerStepToM3s(double q, double area, double dt) { return q * area * 16.6666667 / dt; }

double ParameterAbstraction(double available, double taken, const abstraction_parameters& p) {
    const double x = available - taken;
    double a = x >= p.residual ? (available - p.residual) * p.fraction : 0.0;
    if (x - a < p.residual) a = x - p.residual;
    a = std::max(a, 0.0);
    return std::min(a, p.maximum);
}

void SetRuleSlopes(abstraction_rule_table& t) {
    t.slopes.assign(static_cast<std::size_t>(t.periods) + 1, std::vector<float>(static_cast<std::size_t>(t.rows) + 1, 0.0f));
    for (int k = 1; k <= t.periods; ++k)
        for (int r = 1; r < t.rows; ++r) {
            const auto i = static_cast<std::size_t>(r);
            const double d = static_cast<double>(t.flows[i + 1]) - t.flows[i];
            const std::vector<float>& a = t.amounts[static_cast<std::size_t>(k)];
            t.slopes[static_cast<std::size_t>(k)][i] =
                d != 0.0 ? static_cast<float>((static_cast<double>(a[i + 1]) - a[i]) / d) : 0.0f;
        }
}

int RuleDayOfYear(int month, int day) {
    static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int d = day;
    for (int m = 1; m < month && m <= 12; ++m) d += kMonthDays[m - 1];
    return d;
}

int RulePeriod(const std::vector<int>& day_limits, int periods, int d) {
    if (periods <= 1 || d <= day_limits[1]) return 1;
    for (int k = 2; k <= periods; ++k)
        if (d <= day_limits[static_cast<std::size_t>(k)]) return k;
    return periods;
}

double RuleAmount(const abstraction_rule_table& t, int k, double q) {
    const std::vector<float>& a = t.amounts[static_cast<std::size_t>(k)];
    const auto R = static_cast<std::size_t>(t.rows);
    if (R == 0) return 0.0;
    if (q > t.flows[R]) return a[R];
    for (std::size_t r = R - 1; r >= 1; --r)
        if (q > t.flows[r]) return a[r] + (q - t.flows[r]) * t.slopes[static_cast<std::size_t>(k)][r];
    return 0.0;
}

double CappedAmount(double amount, double target_flow, double cap) {
    if (amount + target_flow > cap) return std::max(0.0, cap - target_flow);
    return amount;
}

}  // namespace fq
