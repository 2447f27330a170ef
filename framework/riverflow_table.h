#pragma once
// Exchange between river, soil and groundwater per subbasin: one record per
// subbasin (index 0..number of subbasins), made by the soil model only while
// the groundwater model is on, shared by soil water, groundwater, irrigation
// and discharge routing.

inline constexpr int kRiverflowValues = 16;

struct riverflow_record {
    double value[kRiverflowValues] = {};
};
