/*
 * Turns one cell's weather into a daily potential evaporation by one of three temperature formulas
 * and scales that rate to a step. The functions are pure and share no state; the Hamon rate takes
 * its vapour pressure from the first function here.
 */
#include "surface/potential_rates.h"

#include <algorithm>
#include <cmath>

namespace fq {

double SaturationVapourPressure(double temperature) {
    return 6.1078 * std::exp(17.269 * temperature / (temperature + 237.3));
}

namespace {
double Between(double x1, double y1, double x2, double y2, double x) {
    // Equal abscissae would divide by zero, so the first value stands.
    if (x2 == x1) return y1;
    return y1 * (x2 - x) / (x2 - x1) + (x - x1) / (x2 - x1) * y2;
}
}  // namespace

double MonthlyFactorOfDay(const float (&table)[14], long day, int month, int month_length) {
    const double d = static_cast<double>(day);
    // In a 30-day month day 1 weighs the previous month 14/29 and its own 15/29, and day 15 gives
    // exactly its own value.
    if (day <= 15) return Between(1.0, table[month - 1], month_length, table[month], d + 15.0);
    return Between(16.0, table[month], month_length + 15.0, table[month + 1], d);
}

double HamonRate(const hamon_input& in) {
    const double t = in.temperature;
    return in.factor * 0.1651 * 2.0 * in.day_fraction * 216.7 * SaturationVapourPressure(t) / (t + 273.3);
}

double WendlingRate(const wendling_input& in) {
    const double t = in.temperature;
    return (in.radiation * 0.36 * (1.1 - in.albedo) + in.coast_factor * 93.0) * (t + 22.0) / ((t + 123.0) * 150.0);
}

double HaudeRate(const haude_input& in) {
    const double t = in.temperature;
    const double es = t >= 0.0 ? 6.11 * std::exp(17.62 * t / (243.12 + t)) : 6.11 * std::exp(22.46 * t / (272.46 + t));
    double dryness;
    if (in.has_humidity) {
        dryness = 1.0 - in.humidity;
    } else {
        const double q = in.vapour_pressure / es;
        // A negative vapour pressure counts as fully dry air, one above saturation gives no
        // evaporation.
        dryness = q < 0.0 ? 1.0 : (q <= 1.0 ? 1.0 - q : 0.0);
    }
    return std::min(in.factor * es * dryness, kHaudeDailyLimit);
}

double RateOfStep(double daily_rate, double step_minutes) {
    // A step of 2880 minutes doubles the daily rate.
    const double rate = step_minutes > 1440.0 ? daily_rate * step_minutes / 1440.0 : daily_rate;
    return rate < 0.0 ? 0.0 : rate;
}

}  // namespace fq
