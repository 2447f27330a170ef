#pragma once
// Potential evapotranspiration of one cell by the temperature methods of
// Hamon, Wendling and Haude [mm per day], the seasonal factors they use,
// and the rate of a whole step.

namespace fq {

// Saturation vapour pressure over water [hPa]: 6.1078 exp(17.269 T / (T + 237.3)).
double SaturationVapourPressure(double temperature);

// A monthly factor (table[1..12], table[0] = December, table[13] = January)
// on the given day: around mid-month the month's own value, towards the
// month's ends half-way to the neighbouring month's.
double MonthlyFactorOfDay(const float (&table)[14], long day, int month, int month_length);

struct hamon_input {
    double factor = 0.0;        // the day's PEC
    double day_fraction = 0.0;  // daylight share of the day
    double temperature = 0.0;   // deg C
};
// PEC * 0.1651 * (daylight hours / 12) * saturated vapour density 216.7 e_s / (T + 273.3).
double HamonRate(const hamon_input& in);

struct wendling_input {
    double radiation = 0.0;  // global radiation [Wh/m^2 per day]
    double albedo = 0.0;
    double coast_factor = 0.0;  // fk
    double temperature = 0.0;
};
// (RG [J/cm^2] (1.1 - albedo) + 93 fk) (T + 22) / (150 (T + 123)).
double WendlingRate(const wendling_input& in);

struct haude_input {
    double factor = 0.0;       // the month's fh
    double temperature = 0.0;  // at 14 h
    bool has_humidity = false;
    double humidity = 0.0;        // relative, 0..1, at 14 h
    double vapour_pressure = 0.0;  // hPa at 14 h, used without a humidity
};
// fh * e_s(T14) * (1 - rH14), at most 7 mm per day; e_s over water at and
// above 0 deg C, over ice below.
double HaudeRate(const haude_input& in);
inline constexpr double kHaudeDailyLimit = 7.0;

// The rate of a step from a daily rate: steps of more than a day take the
// daily rate once per day they last; a negative rate is 0.
double RateOfStep(double daily_rate, double step_minutes);

}  // namespace fq
