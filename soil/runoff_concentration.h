#pragma once
// The soil model's runoff of one subbasin in a step: the water arriving at
// its outlet through the two travel-time zones, each passed through its
// linear storage, plus the baseflow.
#include "framework/runoff_arrays.h"
#include "framework/travel_time_zones.h"

namespace fq {

// The runoff arrays [tracer 0..T][subbasin 0..N] the step fills.
struct subbasin_runoff {
    runoff_array QD = nullptr, QDd = nullptr, QI = nullptr, QIi = nullptr, QBb = nullptr, Qg = nullptr;
};

struct concentration_input {
    float dt = 60.0f;      // minutes
    float kelsqd = 60.0f;  // minutes
    float kelsqi = 60.0f;
    // With surface routing the water passes both storages unchanged: that
    // model does the concentration.
    bool surface_routing = false;
    // The snow model writes Qg of a glacier subbasin.
    bool glacier = false;
    // The step's baseflow of the subbasin: the weighted sum of its cells'
    // baseflow [mm] and their weight.
    double baseflow_sum = 0.0;
    double baseflow_weight = 0.0;
};

// Row 0 of QD, QDd, QI, QIi, QBb and Qg at subbasin i from the outlet
// entries of the two zones (tracer rows of QD, QI, QDd and QIi as well).
// QBb is the mean baseflow, 0 when negative or without weight; Qg their
// sum, unless the subbasin is a glacier subbasin.
void ConcentrateSubbasinRunoff(const travel_time_zones& direct, const travel_time_zones& interflow, int i,
                               const concentration_input& in, subbasin_runoff& a);

}  // namespace fq
