#pragma once
// One glacier cell of a step: snow on ice or firn melts first; the glacier
// itself melts only where no snow lies. Ice and firn are unlimited.
#include "surface/snow_melt.h"

namespace fq {

inline constexpr int kIce = 1;
inline constexpr int kFirn = 2;

struct glacier_parameters {
    int method = 1;  // a row of glacier_methods.h, 1 degree-day factors
    float DDFice = 0.0f;   // [mm / (deg C day)]
    float DDFfirn = 0.0f;
    float DDFsnow = 0.0f;
    float MF = 0.0f;
    float snow_radiation_factor = 0.0f;  // of the step [mm / (deg C Wh/m^2)]
    float ice_radiation_factor = 0.0f;
    float T0 = 0.0f;
    float T0R = 0.0f;
    float transzone = 0.0f;
    float CWH = 0.0f;
    float steps_per_day = 1.0f;
};

struct glacier_cell_input {
    int surface = kIce;  // kIce or kFirn
    float temperature = 0.0f;
    float precipitation = 0.0f;
    float radiation = 0.0f;  // global radiation of the step [Wh/m^2], for the methods that need it
};

struct glacier_cell_result {
    float snow = 0.0f;  // "snow_rate"
    float rain = 0.0f;  // "rain_rate"
    float outflow = 0.0f;
    float melt_only = 0.0f;
    float firn = 0.0f;  // "melt_from_firn"
    float ice = 0.0f;   // "melt_from_ice"
};

// Rain stays liquid on a glacier until a step melts snow there; the water
// a firn cell releases counts as firn melt.
glacier_cell_result GlacierCell(const glacier_parameters& p, const glacier_cell_input& in, snow_storage& s);

}  // namespace fq
