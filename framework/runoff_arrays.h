#pragma once
// Per-subbasin arrays that the submodels hand to each other through the
// application's wiring.
#include "framework/zone_record.h"

// Runoff per tracer and subbasin, [tracer 0..count][subbasin 1..N]: row 0
// water in mm per step, the other rows concentrations. The soil model's
// total runoff Qg and its baseflow QBb have this shape, as has the runoff
// after surface routing.
using runoff_array = float**;
using const_runoff_array = const float* const*;

// Recession constant per subbasin (1..N) in minutes (kelsqd, kelsqi).
using recession_array = float*;

// River water available for irrigation in the step, [tracer 0..count]
// [subbasin 1..N] (maxirrig and its part from reservoirs).
using irrigation_supply_array = float**;

// Irrigation water taken from surface water in the step, one record per
// subbasin (index 0..N).
using irrigation_withdrawal_table = zone_record*;

// Routing topology over the subbasins for irrigation.
struct routing_target {
    int* order = nullptr;
    int* element = nullptr;
    int* target = nullptr;
};

// Area arrays over the subbasins for irrigation.
struct abfrel {
    float* area_share = nullptr;
    float* area_factor = nullptr;
};
