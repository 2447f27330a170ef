#pragma once
// What the snow cover of a cell says about the step: its share of a snow
// day, the age of its snow and its albedo.

namespace fq {

// A cover counts as snow above this total storage [mm].
inline constexpr float kSnowDayStorage = 5.0f;

struct snow_indicator_input {
    float storage = 0.0f;        // solid + liquid [mm]
    float temperature = 0.0f;    // main temperature of the step
    float precipitation = 0.0f;  // of the step [mm]
    float fresh_snow_limit = 0.0f;  // T0R + transzone
    float steps_per_day = 1.0f;
    float albedo_min = 0.0f;     // old snow
    float albedo_max = 0.0f;     // fresh snow
};

struct snow_indicators {
    float snow_day = 0.0f;   // share of a snow day in the step
    float snow_age = 0.0f;   // days
    bool snow_albedo = false;  // false: the land use gives the albedo
    float albedo = 0.0f;     // with snow_albedo
};

// From the snow age before the step.
snow_indicators SnowCoverIndicators(const snow_indicator_input& in, float snow_age);

// The day number of the seasonal melt factors: the day of the year from
// the given month lengths (month_days[1..12]).
int SeasonalDayNumber(long day, long month, const int* month_days);

// mean + amplitude sin((day number - 80) 2 pi / 365): highest in June,
// lowest in December.
float SeasonalFactor(float mean, float amplitude, int day_number);

}  // namespace fq
