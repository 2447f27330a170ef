#include "meteo/interval_sun.h"

#include <cmath>

#include "framework/solar_geometry.h"

namespace fq {

double SubIntervalCentre(double step_end, double step_hours, int n, int k) {
    // From the index, not by adding up lengths: the count of sub-intervals
    // must not depend on rounding.
    return step_end - step_hours * (1.0 - (k + 0.5) / n);
}

double ClearSkyRadiation(double length_hours, double day_fraction, double elevation) {
    if (!(elevation > 0.017)) return 0.0;
    const double cos_zenith = std::cos(kSolarPi / 2.0 - elevation);
    return length_hours * day_fraction * 1367.0 * std::pow(0.86, 0.9 / cos_zenith);
}

interval_sun SunOfSubInterval(long day, int month, double centre, double length_hours, double latitude,
                              double longitude, double meridian) {
    // The daylight of a step ending at the sub-interval's end and lasting
    // as long; polar days and nights are told apart there.
    const daylight d = DaylightFraction(day, month, centre + length_hours / 2.0, length_hours * 60.0, latitude,
                                        longitude, meridian);
    interval_sun s;
    s.sunrise = d.sunrise;
    s.sunset = d.sunset;
    s.dark_before_sunrise = d.dark_before_sunrise;
    s.night_fraction = d.night_fraction;
    s.day_fraction = d.day_fraction;
    if (d.night_flag == 1) {
        s.night_flag = 1;
        return s;
    }
    s.night_flag = 0;
    // The sun in the middle of the daylit part.
    const double hour = centre + length_hours * 0.5 * (d.day_fraction - 1.0) + d.dark_before_sunrise;
    SunPosition(day, month, s.azimuth, s.elevation, latitude, longitude, hour, meridian);
    s.zenith = kSolarPi / 2.0 - s.elevation;
    s.cos_zenith = std::cos(s.zenith);
    s.radiation = ClearSkyRadiation(length_hours, d.day_fraction, s.elevation);
    return s;
}

}  // namespace fq
