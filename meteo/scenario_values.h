#pragma once
// Scenario adjustment of an interpolated variable: per scenario point twelve
// monthly values, interpolated to the current day, and the value of the
// nearest point for a cell.

#include "meteo/meteo_methods.h"

namespace fq {

// Value of day d in month m (1..12) from the monthly values monthly[1..12],
// linear between the middles of the months; January's first half uses
// December's 31 days. days_per_month is indexed 1..12.
float ScenarioDayValue(const float* monthly, int day, int month, const int* days_per_month);

// The neutral scenario value: 0 when the scenario adds, 1 when it multiplies.
inline float NeutralScenarioValue(int scenario_method) {
    return ScenarioAdds(scenario_method) ? 0.0f : 1.0f;
}

// Column 15 of the point (rows 1..n, columns 1 x, 2 y) nearest to (x, y),
// the later one on equal distances; the neutral value without a point.
float NearestScenarioPointValue(float** points, int n, double x, double y, int scenario_method);

// The domain cell (reference value not nodata) nearest to (row, col): the
// closest one of the first ring of cells around it that holds any, the
// first in row order on equal distances. Returns false, leaving row and
// col, when the grid holds no domain cell.
bool NearestDomainCell(float* const* reference, int nrows, int ncols, float nodata, int& row, int& col);

}  // namespace fq
