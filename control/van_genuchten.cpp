/*
 * Tabulates a soil's water content and relative conductivity at fixed suctions and interpolates
 * linearly in these tables in both directions. FillVanGenuchtenTables must run first; the lookups
 * then need only the arrays. The caller passes the result of WaterContentsFall as the falling
 * flag, which lets the lookups by water content use a binary search instead of a scan. Points are
 * numbered from 1, and values beyond the table's ends are answered with end values, not
 * extrapolated.
 */
#include "control/van_genuchten.h"

#include <cmath>

namespace fq {

// Element 0 is not a point of its own; points 1 to 30 run from 0 to 150 and must rise strictly,
// because ThetaAtSuction searches them by halving.
const vg_points kTableSuctions = {0,    0,   0.0005, 0.001, 0.002, 0.005, 0.007, 0.01, 0.02, 0.03, 0.05,
                                  0.07, 0.1, 0.15,   0.2,   0.3,   0.4,   0.6,   0.8,  1.2,  1.6,  2.6,
                                  3.45, 6.9, 20,     35,    50,    75,    100,   125,  150};

namespace {

constexpr int kLast = kVanGenuchtenPoints;

// The first point i of 1..29 with theta[i] >= x > theta[i + 1]; 0 when
// there is none.
int falling_interval(const vg_points& theta, bool falling, double x) {
    if (!falling) {
        // The strict comparison on the dry side skips stretches of equal water content, so the
        // interval returned has a width above zero and callers can divide by it.
        for (int i = 1; i < kLast; ++i)
            if (theta[i] >= x && x > theta[i + 1]) return i;
        return 0;
    }
    // First k of 2..30 with theta[k] < x (kLast + 1 when none); on a
    // non-rising table the interval can only start just before it.
    int lo = 2, hi = kLast + 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (theta[mid] < x)
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo > kLast) return 0;
    const int i = lo - 1;
    // The search never looks at point 1, so an x wetter than the whole table arrives here with i =
    // 1 and is turned into 0.
    return theta[i] >= x ? i : 0;
}

}  // namespace

double EffectiveSaturation(const van_genuchten_parameters& p, double psi) {
    return std::pow(1.0 / (1.0 + std::pow(p.alpha * psi, p.n)), p.m);
}

// The result is relative: for se = 1 and a positive m, f is 1 and so is the conductivity.
double MualemConductivity(const van_genuchten_parameters& p, double se) {
    const double f = 1.0 - std::pow(1.0 - std::pow(se, 1.0 / p.m), p.m);
    return std::pow(se, p.tau) * f * f;
}

void FillVanGenuchtenTables(const van_genuchten_parameters& p, vg_tables& t) {
    t.conductivity_theta.fill(0.0);
    t.conductivity_table.fill(0.0);
    t.retention_table.fill(0.0);
    t.retention_suction.fill(0.0);
    for (int i = 1; i <= kLast; ++i) t.retention_suction[i] = kTableSuctions[i];
    t.retention_table[0] = p.theta_sat;
    t.conductivity_theta[0] = t.conductivity_theta[1] = p.theta_sat;
    // The driest point is pinned to theta_res with conductivity 0 instead of following the curve,
    // so the table closes at the residual water content.
    t.retention_table[kLast] = t.conductivity_theta[kLast] = p.theta_res;
    for (int i = 1; i < kLast; ++i) {
        const double se = EffectiveSaturation(p, kTableSuctions[i]);
        t.retention_table[i] = p.theta_res + (p.theta_sat - p.theta_res) * se;
        t.conductivity_theta[i] = t.retention_table[i];
        t.conductivity_table[i] = MualemConductivity(p, se);
    }
    t.conductivity_table[kLast] = 0.0;
}

// Equal neighbours count as falling, but a NaN makes the comparison fail and sends the lookups to
// the scan.
bool WaterContentsFall(const vg_points& theta) {
    for (int i = 1; i < kLast; ++i)
        if (!(theta[i + 1] <= theta[i])) return false;
    return true;
}

double SuctionAtTheta(const vg_points& retention_table, const vg_points& retention_suction, bool falling,
                      double theta) {
    if (theta <= retention_table[kLast]) return retention_suction[kLast];
    const int i = falling_interval(retention_table, falling, theta);
    if (i == 0) return 0.0;
    // w is the share of the wetter point: a theta halfway between points 7 and 8 gives 0.5, hence
    // a suction of 0.015 between 0.01 and 0.02.
    const double w = (theta - retention_table[i + 1]) / (retention_table[i] - retention_table[i + 1]);
    return w * retention_suction[i] + (1.0 - w) * retention_suction[i + 1];
}

double ConductivityAtTheta(const vg_points& conductivity_theta, const vg_points& conductivity_table, bool falling,
                           double theta) {
    if (theta <= conductivity_theta[kLast]) return conductivity_table[kLast];
    const int i = falling_interval(conductivity_theta, falling, theta);
    // Wetter than the first point means saturated, where the relative conductivity is 1.
    if (i == 0) return 1.0;
    const double w = (theta - conductivity_theta[i + 1]) / (conductivity_theta[i] - conductivity_theta[i + 1]);
    return w * conductivity_table[i] + (1.0 - w) * conductivity_table[i + 1];
}

double ThetaAtSuction(const vg_points& retention_table, const vg_points& retention_suction, double suction) {
    if (suction >= retention_suction[kLast]) return retention_table[kLast];
    // First k of 2..30 whose suction lies above the given one; the
    // suctions rise strictly.
    int lo = 2, hi = kLast + 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (suction < retention_suction[mid])
            hi = mid;
        else
            lo = mid + 1;
    }
    const int i = lo - 1;
    // A negative suction fails the second test. A NaN runs the search past the last point, and the
    // first test then keeps i + 1 inside the array.
    if (lo > kLast || !(retention_suction[i] <= suction)) return retention_table[1];
    const double spacing = retention_suction[i + 1] - retention_suction[i];
    // Holds for the first two intervals, which are 0.0005 wide: a suction of 0.0007 returns point
    // 2 unchanged. From point 3 on values are interpolated, so 0.0125 takes a quarter of point 8
    // and three quarters of point 7.
    if (spacing < 0.001) return retention_table[i];
    const double e = (suction - retention_suction[i]) / spacing;
    return e * retention_table[i + 1] + (1.0 - e) * retention_table[i];
}

}  // namespace fq
