#pragma once
// Position of the sun and daylight within a time step, from the day of the
// month, the month, the geographic position (degrees, east and north
// positive) and the reference meridian of the data's time zone. Times are
// hours of the data's clock. Every month keeps its fixed length (February
// 28 days). A month outside 1..12 has no date and gives NaN.

namespace fq {

inline constexpr double kSolarPi = 3.141592653;              // degrees to radians: * kSolarPi / 180
inline constexpr double kDegreesPerRadian = 57.29577952383886;
inline constexpr double kAzimuthPi = 3.14159265359;
inline constexpr double kAzimuthTwoPi = 6.28318530718;

// Equation of time in minutes on the first of each month; index 0 is
// 1 December of the year before, 13 is 1 January of the next year.
inline constexpr double kEquationOfTimeTable[14] = {11.3, -3.2, -13.6, -12.6, -4.2, 2.8, 2.5,
                                                    -3.5, -6.3, -0.3,  10,    16.4, 11.3, -3.2};

// Day of the year (1 January = 1).
double DayOfYear(long day, int month);

// Declination of the sun, degrees.
double SolarDeclination(long day, int month);

// Equation of time, hours: solar time = clock time + (longitude - meridian) / 15 + this.
double EquationOfTime(long day, int month);

// Elevation of the sun above the horizon, degrees; below the horizon the
// depression is returned as a positive angle.
double SunElevation(long day, int month, double latitude, double longitude, double hour, double meridian);

// Azimuth (from north through east) and elevation of the sun, radians.
void SunPosition(long day, int month, double& azimuth, double& elevation, double latitude, double longitude,
                 double hour, double meridian);

// Cosine of the angle between two directions given by azimuth and zenith
// angle (radians), e.g. the sun and the normal of a slope.
double CosAngle(double a1, double z1, double a2, double z2);

// Sunrise and sunset in clock hours; both -1 when the sun does not rise or
// does not set that day.
void SunriseSunset(long day, int month, double& sunrise, double& sunset, double latitude, double longitude,
                   double meridian);

// 1 when the sun stays above the horizon all day (polar day), -1 when it
// stays below it (polar night), 0 when it rises and sets.
int PolarDayOrNight(long day, int month, double latitude);

struct daylight {
    double sunrise = 0.0;               // clock hours, 0 <= h < 24
    double sunset = 0.0;
    double dark_before_sunrise = 0.0;   // hours of the step before sunrise
    double dark_after_sunset = 0.0;     // hours of the step after sunset
    double day_fraction = 0.0;
    double night_fraction = 0.0;
    int night_flag = 0;                 // 1 when the step counts as night
};

// Day and night parts of the step ending at step_end (hours) and lasting
// time_step minutes (the last 24 hours of longer steps), for the given
// sunrise and sunset (both taken modulo 24 first).
daylight NightFraction(double sunrise, double sunset, double step_end, double time_step);

// Daylight of the step ending at step_end on the given date; under the
// midnight sun the whole step is day, in the polar night the whole step
// is night.
daylight DaylightFraction(long day, int month, double step_end, double time_step, double latitude,
                          double longitude, double meridian);

}  // namespace fq
