#pragma once
// Exchange between river, soil and groundwater per subbasin: one record per
// subbasin (index 0..number of subbasins, record 0 unused), made by the soil
// model only while the groundwater model is on, shared by soil water,
// groundwater, irrigation and discharge routing. Records are 16 doubles
// each, as the restart file stores them.
#include <cstddef>
#include <cstdint>

inline constexpr int kRiverflowValues = 16;
inline constexpr int kRiverflowTracerSlots = 10;  // water and at most 9 tracers

struct riverflow_record {
    // [0] the water leaving the source subbasin in the step [mm per step],
    // [1..T] its tracer concentrations; written by the routing.
    double flow_mm[kRiverflowTracerSlots] = {};
    double flowm3s = 0.0;  // the same water [m3/s]; irrigation takes its withdrawal out of it
    double speed = 0.0;    // mean velocity in the channel [m/s]
    double area_km2 = 0.0;  // area of the channel this subbasin feeds
    // River water lost to the soil in the step: summed by the soil model in
    // m3/s inside its critical section, turned into mm by the routing.
    double river_infiltration = 0.0;
    double reserved = 0.0;
    // Routing element whose channel this subbasin feeds (0: none) and the
    // channel within it, two ints in the place of one double.
    std::int32_t routing_element = 0;
    std::int32_t local_channel = 0;
};

// A record stays 16 doubles with its fields in their places, as the restart
// file stores it.
static_assert(sizeof(riverflow_record) == kRiverflowValues * sizeof(double));
static_assert(offsetof(riverflow_record, flowm3s) == 10 * sizeof(double));
static_assert(offsetof(riverflow_record, speed) == 11 * sizeof(double));
static_assert(offsetof(riverflow_record, area_km2) == 12 * sizeof(double));
static_assert(offsetof(riverflow_record, river_infiltration) == 13 * sizeof(double));
static_assert(offsetof(riverflow_record, reserved) == 14 * sizeof(double));
static_assert(offsetof(riverflow_record, routing_element) == 15 * sizeof(double));
static_assert(offsetof(riverflow_record, local_channel) == 15 * sizeof(double) + sizeof(std::int32_t));
