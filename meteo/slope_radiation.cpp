/*
 * Relates the sun's direct radiation on a slope to that on level ground and corrects the
 * temperature by the ratio. The cosine from IncidenceCosine feeds SlopeRadiation, and the ratio
 * from CorrectionFactor feeds ExposureTemperature.
 */
#include "meteo/slope_radiation.h"

#include <algorithm>
#include <cmath>

#include "framework/solar_geometry.h"

namespace fq {

double IncidenceCosine(float aspect_degrees, float slope_degrees, double sun_azimuth, double cos_zenith,
                       double sin_zenith) {
    // CosAngle with the sun's terms computed once per sub-interval.
    const double aspect = aspect_degrees * kSolarPi / 180.0;
    const double slope = slope_degrees * kSolarPi / 180.0;
    // With slope 0 the second term vanishes and the result is cos_zenith, whatever the aspect.
    return std::cos(slope) * cos_zenith + std::sin(slope) * sin_zenith * std::cos(sun_azimuth - aspect);
}

double SlopeRadiation(double incidence_cosine, double cos_zenith, double radiation, bool overcast) {
    if (!(incidence_cosine > 0.0)) return 0.0;
    // Under an overcast sky what arrives does not depend on exposure.
    const double c = overcast ? cos_zenith : incidence_cosine;
    // With cos_zenith 0.1 the cosine counts as 0.5 at most.
    return radiation * std::min(c, 5.0 * cos_zenith);
}

float CorrectionFactor(float received, double horizontal_sum) {
    return horizontal_sum > 0.0 ? static_cast<float>(received / horizontal_sum) : 0.0f;
}

float ExposureTemperature(float temperature, float factor, float sunshine, float spread, bool sun) {
    constexpr float kLnOfFloor = -1.6094f;  // ln(0.2)
    // A factor of 1 changes nothing; the branch also keeps log away from 0, which CorrectionFactor
    // returns without sun.
    if (factor > 0.2f) return temperature + spread * std::log(factor) * sunshine;
    return temperature + (sun ? 1.0f : 0.0f) * spread * kLnOfFloor * sunshine;
}

}  // namespace fq
