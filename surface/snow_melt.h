#pragma once
// The snow cover of one cell: the rain/snow split of precipitation, melt
// by one of four methods with refreezing, and the release of liquid water
// beyond what the cover holds. All amounts in mm per step.

namespace fq {

// The two storages of a cover.
struct snow_storage {
    float solid = 0.0f;
    float liquid = 0.0f;
};

// The melt methods of [snow_model].
namespace snow_method {
inline constexpr int kDegreeDay = 1;
inline constexpr int kWind = 2;            // degree-day with wind
inline constexpr int kRadiation = 3;       // with radiation, vapour pressure over ice
inline constexpr int kRadiationVapour = 4;  // as 3 with the measured vapour pressure
}  // namespace snow_method

struct snow_parameters {
    int method = snow_method::kDegreeDay;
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
    float wind_speed = 0.0f;     // methods 2 to 4
    float vapour_pressure = 0.0f;  // method 4 [hPa]
    float radiation_melt_factor = 0.0f;  // methods 3 and 4, and their refreezing
    float exposure = 1.0f;       // (radiation correction + 1) / 2, 1 without a correction
    bool open_water = false;     // a lake cell with ponded water: all rain
};

struct snow_part_result {
    float snow_fraction = 0.0f;
    float potential_melt = 0.0f;
};

// Adds the part's snow and rain to the storages, refreezes (methods 3 and
// 4 below T0) and gives the potential melt of the part.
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
