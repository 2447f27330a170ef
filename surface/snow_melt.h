#pragma once
// The snow cover of one cell: the rain/snow split of precipitation, melt
// by one of the methods of snow_methods.h with refreezing, and the release of liquid water
// beyond what the cover holds. All amounts in mm per step.

namespace fq {

// The two storages of a cover.
struct snow_storage {
    float solid = 0.0f;
    float liquid = 0.0f;
};

struct snow_parameters {
    int method = 1;  // a row of snow_methods.h, 1 degree-day
    float transzone = 0.0f;  // half width of the rain/snow transition [deg C]
    float T0R = 0.0f;        // rain/snow threshold
    float T0 = 0.0f;         // melt threshold
    float CWH = 0.0f;        // water holding capacity, share of the solid storage
    float CRFR = 0.0f;       // refreezing coefficient
    float C0 = 0.0f;         // degree-day factor [mm / (deg C day)]
    float C1 = 0.0f;         // wind-dependent factor C1 + C2 u
    float C2 = 0.0f;
    float steps_per_day = 1.0f;
};

// Share of precipitation falling as snow at temperature t: 1 up to
// T0R - transzone, 0 above T0R + transzone, linear between.
float SnowFraction(float t, float T0R, float transzone);

// Saturation vapour pressure over ice [hPa]: 6.1078 exp(21.874 T / (T + 265.5)).
float SaturationVapourPressureIce(float t);

// One part of a step (weight x of the step) at one temperature.
struct snow_part_input {
    float temperature = 0.0f;
    float precipitation = 0.0f;  // of the whole step
    float weight = 1.0f;         // x: the part's share of the step
    float wind_speed = 0.0f;     // the methods that need wind
    float vapour_pressure = 0.0f;  // the method of the measured vapour pressure [hPa]
    float radiation_melt_factor = 0.0f;  // the radiation methods, and their refreezing
    float exposure = 1.0f;       // (radiation correction + 1) / 2, 1 without a correction
    bool open_water = false;     // a lake cell with ponded water: all rain
};

struct snow_part_result {
    float snow_fraction = 0.0f;
    float potential_melt = 0.0f;
};

// Adds the part's snow and rain to the storages, refreezes (below T0, the
// methods whose row says so) and gives the potential melt of the part.
snow_part_result PartitionAndMelt(const snow_parameters& p, const snow_part_input& in, snow_storage& s);

struct snow_release {
    float outflow = 0.0f;    // "snowcover_outflow"
    float melt_only = 0.0f;  // "melt_from_snowcover": the outflow of a step that melted
    float melt = 0.0f;       // what melted
};

// Melts min(solid, potential melt), never less than nothing, and lets go
// what the cover cannot hold: the whole millimetres of solid * CWH.
snow_release ReleaseWater(snow_storage& s, float potential_melt, float CWH);

}  // namespace fq
