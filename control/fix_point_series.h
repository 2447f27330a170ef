#pragma once
// Sample-day series of the land uses: values given at a few fix-point days
// of the year, linear between neighbouring fix points and across the turn
// of the year. Fix points are shifted per cell by altitude and by the start
// of the growing season (TStart). Nothing here allocates or keeps state, so
// the functions may run from parallel cell loops.
#include <ostream>

#include "control/landuse_method.h"

namespace fq {

// y1·(x − x0)/(x1 − x0) + y0·(x1 − x)/(x1 − x0) in double, y0 when x1 = x0.
float InterpolateLinear(double x0, double y0, double x1, double y1, double x);

// The fix-point description of one land use. jul_days and alt_dep hold
// n + 1 elements; jul_days[0] = jul_days[n] − 366.
struct fix_point_layout {
    int method = 0;        // a landuse_method
    int n = 0;             // number of sample days
    int tstart_index = 0;  // sample day placed at TStart (methods 3 and 4)
    const int* jul_days = nullptr;
    const float* alt_dep = nullptr;  // days per metre above 400 m
};

// Fix-point day i (1..n) for a cell: TStart itself at tstart_index and
// counted from TStart on the day after (methods 3 and 4), moved by altitude
// otherwise (methods 1 to 4), as given for methods 5 and 6. A day below −1
// or above 366 prints its message and throws 152.
int ShiftedFixPoint(std::ostream& out, const fix_point_layout& p, int i, int tstart, float altitude);

// All fix points f[0..n] of a cell; f[0] = jul_days[n] − 366, unshifted.
void ShiftFixPoints(std::ostream& out, const fix_point_layout& p, int tstart, float altitude, int* f);

// The interval of a day: u is the first index in 1..n with f[u] ≥ day or
// f[u] < 0 (a TStart not yet known closes the search), n + 1 when there is
// none; before and at are f[u − 1] and f[u] (f[0] and f[1] for n + 1).
struct fix_point_interval {
    int u = 0;
    int before = 0;
    int at = 0;
};
// Every fix point is checked, as ShiftFixPoints does, so that a bad one is
// reported whatever the day.
fix_point_interval FindFixPoint(std::ostream& out, const fix_point_layout& p, int day, int tstart,
                                float altitude);

// The interval of day x among a cell's own fix points v[0..n] (methods 5
// and 6): 1 before v[1] or with n ≤ 1; else the search stops at the first
// v[u] ≤ 0, at the first later v[u] above x, or at n.
int FindCellInterval(const float* v, int n, float x);

}  // namespace fq
