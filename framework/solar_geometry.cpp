/*
 * Works out where the sun stands and how much of a time step is dark, from closed formulas that
 * keep no state. Day and month give the declination and the equation of time; these turn clock
 * hours into solar time and an hour angle, from which elevation and azimuth follow. Sunrise and
 * sunset come from the same declination. DaylightFraction hands them to NightFraction first and
 * then replaces its fractions on days that have neither.
 */
#include "framework/solar_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fq {

namespace {
constexpr int kDaysPerMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool valid_month(int month) { return month >= 1 && month <= 12; }
double radians(double degrees) { return degrees * kSolarPi / 180.0; }
// acos of a cosine that rounding may have pushed just beyond +-1.
double safe_acos(double x) { return std::acos(std::clamp(x, -1.0, 1.0)); }
}  // namespace

double DayOfYear(long day, int month) {
    if (!valid_month(month)) return kNaN;
    long n = day;
    for (int m = 1; m < month; ++m) n += kDaysPerMonth[m];
    return static_cast<double>(n);
}

double SolarDeclination(long day, int month) {
    // The divisor is 365 / (2 pi), so the cosine runs through one turn a year. 21 December is day
    // 355: 365 / 58.09 is a full turn and gives -23.4; 21 June, day 172, gives about +23.4.
    return -23.4 * std::cos((DayOfYear(day, month) + 10.0) / 58.09155423);
}

double EquationOfTime(long day, int month) {
    if (!valid_month(month)) return kNaN;
    // Linear between the first of the month and the first of the next one.
    const double d = kDaysPerMonth[month];
    const double dd = static_cast<double>(day);
    // The weights add up to 1. For 16 January they are 16/31 and 15/31: (16 * -3.2 + 15 * -13.6) /
    // 31 is -8.2 minutes, or -0.137 hours. December reads index 13 of the table.
    return ((d - dd + 1.0) / d) * kEquationOfTimeTable[month] / 60.0 +
           ((dd - 1.0) / d) * kEquationOfTimeTable[month + 1] / 60.0;
}

double SunElevation(long day, int month, double latitude, double longitude, double hour, double meridian) {
    const double d = radians(SolarDeclination(day, month));
    const double solar_time = hour + (meridian - longitude) / -15.0 + EquationOfTime(day, month);
    const double h = radians((12.0 - solar_time) * 15.0);
    const double phi = radians(latitude);
    const double x = std::sin(phi) * std::sin(d) + std::cos(phi) * std::cos(d) * std::cos(h);
    const double w = safe_acos(x) * kDegreesPerRadian;
    return x >= 0.0 ? 90.0 - w : w - 90.0;
}

void SunPosition(long day, int month, double& azimuth, double& elevation, double latitude, double longitude,
                 double hour, double meridian) {
    latitude = std::fmod(latitude, 360.0);
    longitude = std::fmod(longitude, 360.0);
    const double d = radians(SolarDeclination(day, month));
    // Solar time wrapped to one day. fmod keeps the sign of its argument, so 24 is added first: -1
    // becomes 23.
    const double g =
        std::fmod(hour + (longitude - meridian) / 15.0 + EquationOfTime(day, month) + 24.0, 24.0);
    const double h = (12.0 - g) / 12.0 * kSolarPi;
    const double phi = radians(latitude);
    const double sin_elev = std::sin(phi) * std::sin(d) + std::cos(phi) * std::cos(d) * std::cos(h);
    elevation = kSolarPi / 2.0 - safe_acos(sin_elev);
    // Cosine of the azimuth; the root is the cosine of the elevation, which goes to 0 as the sun
    // nears the zenith.
    const double x =
        (std::sin(d) * std::cos(phi) - std::cos(h) * std::sin(phi) * std::cos(d)) / std::sqrt(1.0 - sin_elev * sin_elev);
    if (std::isnan(x) || x <= -1.0) azimuth = kAzimuthPi;  // NaN: the sun in the zenith
    else if (x >= 1.0) azimuth = 0.0;
    else azimuth = std::acos(x);
    // acos yields only the eastern half, 0 to pi. After solar noon the sun is in the west, so the
    // angle is mirrored.
    if (g > 12.0) azimuth = kAzimuthTwoPi - azimuth;
}

double CosAngle(double a1, double z1, double a2, double z2) {
    return std::cos(z1) * std::cos(z2) + std::sin(z1) * std::sin(z2) * std::cos(a2 - a1);
}

namespace {
// tan(latitude) * tan(declination): above 1 the sun never sets, below -1 it
// never rises.
double horizon_ratio(long day, int month, double latitude) {
    return std::tan(radians(std::fmod(latitude, 360.0))) * std::tan(radians(SolarDeclination(day, month)));
}
}  // namespace

void SunriseSunset(long day, int month, double& sunrise, double& sunset, double latitude, double longitude,
                   double meridian) {
    longitude = std::fmod(longitude, 360.0);
    const double x = horizon_ratio(day, month, latitude);
    // Written as a negation so that a NaN ratio, from a month outside 1..12, also ends here.
    if (!(std::fabs(x) <= 1.0)) {
        sunrise = sunset = -1.0;
        return;
    }
    // Sunrise in solar time, with sunset mirrored about noon: a ratio of 0.5 has an acos of 60
    // degrees, so the sun rises at 4 and sets at 20. The clock hours made from these are not
    // wrapped and may leave 0..24.
    const double v = x == 0.0 ? 6.0 : 12.0 / kSolarPi * std::acos(x);
    const double to_clock = (meridian - longitude) / 15.0 - EquationOfTime(day, month);
    sunrise = v + to_clock;
    sunset = 24.0 - v + to_clock;
}

int PolarDayOrNight(long day, int month, double latitude) {
    const double x = horizon_ratio(day, month, latitude);
    if (x > 1.0) return 1;
    if (x < -1.0) return -1;
    return 0;
}

daylight NightFraction(double sunrise, double sunset, double step_end, double time_step) {
    daylight r;
    const double sr = std::fmod(sunrise + 24.0, 24.0);
    const double ss = std::fmod(sunset + 24.0, 24.0);
    r.sunrise = sr;
    r.sunset = ss;
    const double e = step_end;
    const double len = time_step / 60.0;
    const bool long_step = time_step > 1440.0;
    const double s = long_step ? e - 24.0 : e - len;

    // Example: a day step ending at 24 with sunrise 6 and sunset 18 starts at 0. It has 6 dark
    // hours here and 24 - 18 = 6 below, a night fraction of 0.5.
    r.dark_before_sunrise = (s <= sr && sr < e) ? sr - s : 0.0;
    double a;
    // A step wholly before sunrise falls to the last case too, so dark_after_sunset then holds its
    // full length.
    if (ss > sr) {
        if (sr < e && e < ss) a = 0.0;
        else if (s < ss && ss < e) a = e - ss;
        else a = len;
    } else {
        // Sunset before sunrise on the clock (day across midnight).
        if (ss > e) a = 0.0;
        else if (ss > s) a = e - ss;
        else if (sr > e) a = len;
        else a = 0.0;
    }
    r.dark_after_sunset = a;

    double n = (r.dark_before_sunrise + a) / (long_step ? 24.0 : len);
    if (n > 1.0) n -= 1.0;
    // A step more than 95 percent dark is rounded to full night: 58 dark minutes of 60 give 0.967.
    if (n > 0.95) {
        r.night_fraction = 1.0;
        r.day_fraction = 0.0;
        r.night_flag = 1;
    } else {
        r.night_fraction = n;
        r.day_fraction = 1.0 - n;
        r.night_flag = r.day_fraction < 0.05 ? 1 : 0;
    }
    return r;
}

daylight DaylightFraction(long day, int month, double step_end, double time_step, double latitude,
                          double longitude, double meridian) {
    double sunrise, sunset;
    SunriseSunset(day, month, sunrise, sunset, latitude, longitude, meridian);
    // On polar days both times arrive as -1 and are wrapped to 23. The switch below replaces the
    // fractions, but sunrise and sunset keep that 23.
    daylight r = NightFraction(sunrise, sunset, step_end, time_step);
    // Without sunrise and sunset the clock tests above cannot tell the
    // midnight sun from the polar night.
    switch (PolarDayOrNight(day, month, latitude)) {
    case 1:
        r.dark_before_sunrise = r.dark_after_sunset = 0.0;
        r.night_fraction = 0.0;
        r.day_fraction = 1.0;
        r.night_flag = 0;
        break;
    case -1:
        r.dark_before_sunrise = 0.0;
        r.dark_after_sunset = time_step > 1440.0 ? 24.0 : time_step / 60.0;
        r.night_fraction = 1.0;
        r.day_fraction = 0.0;
        r.night_flag = 1;
        break;
    default:
        break;
    }
    return r;
}

}  // namespace fq
