/*
 * Turns the tabulated fix points of a land use into days for a given altitude and start day, and
 * finds the interval a day falls into. ShiftFixPoints and FindFixPoint both get their days from
 * ShiftedFixPoint, which throws when a day leaves the accepted range. FindCellInterval searches
 * days that are already computed.
 */
#include "control/fix_point_series.h"

#include "framework/error_codes.h"

#include <cmath>

namespace fq {

float InterpolateLinear(double x0, double y0, double x1, double y1, double x) {
    // Two points at the same x would divide by zero, so the first value is returned.
    if (x1 == x0) return static_cast<float>(y0);
    return static_cast<float>(y1 * (x - x0) / (x1 - x0) + y0 * (x1 - x) / (x1 - x0));
}

int ShiftedFixPoint(std::ostream& out, const fix_point_layout& p, int i, int tstart, float altitude) {
    if (p.method == kDynamicPhenology3 || p.method == kDynamicPhenology4) return p.jul_days[i];
    const bool dynamic = p.method == kDynamicPhenology1 || p.method == kDynamicPhenology2;
    const char* what;
    double day;
    if (dynamic && i == p.tstart_index) {
        day = tstart;
        what = "\n---ERROR--\ndynamic phenology (method 1 or 2 at TStart) resulted in a Julian day of ";
    } else if (dynamic && i == p.tstart_index + 1) {
        day = static_cast<double>(p.jul_days[i]) + tstart;
        what = "\n---ERROR--\ndynamic phenology (method 1 or 2 after TStart) resulted in a Julian day of ";
    } else {
        // Checked before the conversion to int: a wild elevation (or NaN)
        // must not make a day that no int holds.
        day = p.jul_days[i] +
              std::trunc(static_cast<double>(p.alt_dep[i]) * (static_cast<double>(altitude) - 400.0));
        what = "\n---ERROR--\naltitude correction resulted in a Julian day of ";
    }
    // The negation refuses NaN as well. Day 120 with a dependence of 0.05 at altitude 650 gives
    // 12.5, truncated to 12, hence day 132.
    if (!(day >= -1.0 && day <= 366.0)) {
        out << what << day << " for fix point " << i << " (JD should be between 1 and 366)" << std::endl;
        throw fq::kFixPointOutside;
    }
    return static_cast<int>(day);
}

void ShiftFixPoints(std::ostream& out, const fix_point_layout& p, int tstart, float altitude, int* f) {
    for (int i = 1; i <= p.n; ++i) f[i] = ShiftedFixPoint(out, p, i, tstart, altitude);
    f[0] = p.jul_days[p.n] - 366;
}

fix_point_interval FindFixPoint(std::ostream& out, const fix_point_layout& p, int day, int tstart,
                                float altitude) {
    fix_point_interval r;
    r.u = p.n + 1;
    int previous = p.jul_days[p.n] - 366;
    int first = previous;
    for (int i = 1; i <= p.n; ++i) {
        const int f = ShiftedFixPoint(out, p, i, tstart, altitude);
        if (i == 1) first = f;
        // Only the first hit is kept, but the loop runs on so that every later point is still
        // checked.
        if (r.u == p.n + 1 && (f >= day || f < 0)) {
            r.u = i;
            r.before = previous;
            r.at = f;
        }
        previous = f;
    }
    if (r.u == p.n + 1) {
        r.before = p.jul_days[p.n] - 366;
        r.at = first;
    }
    return r;
}

// Returns the first index whose day lies after x, at most n: for days 100, 150, 200 and x = 160 it
// is 3.
int FindCellInterval(const float* v, int n, float x) {
    if (n <= 1 || x < v[1]) return 1;
    int u = 1;
    while (true) {
        if (v[u] <= 0.0f) break;
        ++u;
        if (x < v[u]) break;
        if (u == n) break;
    }
    return u;
}

}  // namespace fq
