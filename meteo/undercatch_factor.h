#pragma once
// Gauges catch less than falls, more so in wind and for snow: the measured
// value is multiplied by b*u + a, with a and b for rain or for snow.

namespace fq {

struct undercatch_constants {
    double limit_temperature = 0.0;  // above it (strictly) precipitation is rain
    double rain_constant = 0.0, rain_slope = 0.0;
    double snow_constant = 0.0, snow_slope = 0.0;
};

// The factor for temperature t and wind speed u at a gauge.
double UndercatchFactor(const undercatch_constants& k, double t, double u);

// Multiplies each valid value (>= -nodata) of values[1..count] by the factor
// of its station's temperature[i] and wind[i]; invalid values stay as they are.
void CorrectStationValues(double* values, int count, const double* temperature, const double* wind,
                          const undercatch_constants& k, float nodata);

}  // namespace fq
