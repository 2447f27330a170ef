/*
 * Derives from a cover's storage and the step's weather whether it counts as a snow day, how old
 * the snow is and how bright, and gives the yearly sine used for seasonal factors. The caller
 * keeps the age and passes it in again.
 */
#include "surface/snow_cover_indicators.h"

#include <cmath>

namespace fq {

snow_indicators SnowCoverIndicators(const snow_indicator_input& in, float snow_age) {
    snow_indicators r;
    const bool snow = in.storage > kSnowDayStorage;
    r.snow_day = snow ? 1.0f / in.steps_per_day : 0.0f;
    const bool fresh = in.temperature <= in.fresh_snow_limit && in.precipitation > 1.0f && snow;
    // With 24 steps per day each step without fresh snow adds 1/24 day, also while no snow lies.
    r.snow_age = fresh ? 0.0f : snow_age + 1.0f / in.steps_per_day;
    r.snow_albedo = snow;
    if (snow) {
        // Snow ages more slowly in the frost.
        const float k = in.temperature > 0.0f ? 0.05f : 0.12f;
        // At age 0 the exponential is 1, which gives albedo_max.
        r.albedo = in.albedo_min + (in.albedo_max - in.albedo_min) * std::exp(-k * r.snow_age);
    }
    return r;
}

int SeasonalDayNumber(long day, long month, const int* month_days) {
    long n = day;
    for (long m = 1; m < month && m <= 12; ++m) n += month_days[m];
    return static_cast<int>(n);
}

float SeasonalFactor(float mean, float amplitude, int day_number) {
    return mean + amplitude * std::sin(static_cast<float>(day_number - 80) * 0.017214205f);
}

}  // namespace fq
