/*
 * Scales station precipitation by a factor that is linear in wind speed, with separate
 * coefficients for rain and snow.
 */
#include "meteo/undercatch_factor.h"

#include "meteo/idw_interpolation.h"

namespace fq {

double UndercatchFactor(const undercatch_constants& k, double t, double u) {
    // With rain_slope 0.02 and rain_constant 1.01, a wind speed of 5 gives 0.02 * 5 + 1.01 = 1.11.
    if (t > k.limit_temperature) return k.rain_slope * u + k.rain_constant;
    return k.snow_slope * u + k.snow_constant;
}

void CorrectStationValues(double* values, int count, const double* temperature, const double* wind,
                          const undercatch_constants& k, float nodata) {
    for (int i = 1; i <= count; ++i)
        if (IsValidValue(values[i], nodata)) values[i] *= UndercatchFactor(k, temperature[i], wind[i]);
}

}  // namespace fq
