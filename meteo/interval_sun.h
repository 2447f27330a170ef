#pragma once
// The sun of one sub-interval of a time step: how much of it is day, where
// the sun stands in the middle of its daylit part, and the clear-sky direct
// radiation it brings. Times are hours of the data's clock; angles radians.

namespace fq {

// Centre of sub-interval k (0 .. n-1) of the n equal parts of the step
// (step_end - step_hours, step_end].
double SubIntervalCentre(double step_end, double step_hours, int n, int k);

// Direct radiation of a clear sky in Wh/m^2 on a plane normal to the sun
// over the daylit part (length_hours * day_fraction) of a sub-interval;
// 0 while the sun is no higher than 0.017 rad.
double ClearSkyRadiation(double length_hours, double day_fraction, double elevation);

struct interval_sun {
    int night_flag = 1;
    double day_fraction = 0.0;
    double night_fraction = 1.0;
    double dark_before_sunrise = 0.0;  // hours
    double sunrise = 0.0;              // clock hours, 0 <= h < 24
    double sunset = 0.0;
    double azimuth = 0.0;              // from north through east
    double elevation = 0.0;
    double zenith = 0.0;
    double cos_zenith = 1.0;
    double radiation = 0.0;            // ClearSkyRadiation of the sub-interval
};

// The sub-interval of length_hours centred at centre on the given date.
// Sunrise and sunset are those of the date; under the midnight sun the
// whole sub-interval is day, in the polar night it is night. At night the
// sun counts as in the zenith with azimuth 0 and brings nothing.
interval_sun SunOfSubInterval(long day, int month, double centre, double length_hours, double latitude,
                              double longitude, double meridian);

}  // namespace fq
