#pragma once
// One day of the dynamic phenology of a cell and land-use layer: forcing
// and chilling sums, the start day of the season (TStart), the cell's own
// fix-point days and the leaf fall. Nothing here allocates or keeps state.
#include <ostream>

class landuse_class;

namespace fq {

// The sigmoid forcing unit of a daily mean T above the base Tb, 0 otherwise.
float ForcingUnit(double T, double Tb);

// The root-zone moisture term e of the forcing weighting.
float MoistureTerm(float theta, float hredu_dry);

// A forcing increment weighted by moisture when the land use asks for it.
float WeightedForcing(float x, float e, float stress_factor);

// The chilling unit of the second method.
float ChillingUnit(float T, float offset_1, float T_Bc, float offset_2);

// The current fix point m (1..last) of a cell's fix-point vector h[0..last]
// on day d; the search ends before an element not above nodata + 1.
int CurrentFixPoint(int d, const float* h, int last, float nodata);

// The state of one cell and layer on one day (pointers into the grids).
struct phenology_cell {
    float* forcing_sum = nullptr;
    float* pheno_start = nullptr;
    float* chilling_sum = nullptr;
    float* forcing_threshold = nullptr;
    float* fix_points = nullptr;   // h[0..last], null without fix-point stacks
    int last = 0;                  // last element of h that holds a fix point
    float* leaf_fall = nullptr;    // StartDayOfLeaveFall, null without that grid
    float* cold_days = nullptr;    // element 0 of the cell's moving-average vector
    float moving_average = 0.0f;   // 7-day mean temperature
    float T = 0.0f;                // daily mean temperature
    float e = 0.0f;                // moisture term
};

// Start of a run (methods 3, 4 and 6): negative state values become their
// defaults; a known chilling sum ends the first-season start rule of L.
void ApplyStateDefaults(landuse_class& L, const phenology_cell& c);

// The fix points of a new cell vector h[0..last] on start day d0 at
// elevation z.
void InitialFixPoints(const landuse_class& L, int d0, float z, float* h, int last, float nodata);

// One day d of the rule that L's method (and its first-season flag) names.
void ApplyPhenologyDay(const landuse_class& L, int d, const phenology_cell& c, float nodata);

}  // namespace fq

namespace fq {

// Parameters of the table that the daily rules cannot use: a negative
// DP4_SPSLF prints its message and is error 29.
void CheckPhenologyParameters(std::ostream& out, const landuse_class* table);

}  // namespace fq
