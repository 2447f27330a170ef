#pragma once
// Direct radiation on an inclined cell surface relative to a horizontal
// one, and the temperature corrected by that ratio.

namespace fq {

// Cosine of the angle between the sun (azimuth from north through east,
// radians, and the cosine and sine of its zenith angle) and the normal of
// a surface of the given slope and aspect (degrees; aspect clockwise from
// north, the direction the slope faces).
double IncidenceCosine(float aspect_degrees, float slope_degrees, double sun_azimuth, double cos_zenith,
                       double sin_zenith);

// What the surface receives of radiation (normal to the sun) for an
// incidence cosine c: nothing when the sun is behind the surface (c <= 0);
// under an overcast sky (relative sunshine duration below 0.1) the surface
// counts as horizontal; grazing incidence is capped at five times the
// horizontal's.
double SlopeRadiation(double incidence_cosine, double cos_zenith, double radiation, bool overcast);

// Whether a relative sunshine duration makes the sky count as overcast.
inline bool Overcast(float sunshine) { return sunshine < 0.1f; }

// The correction factor of a cell: what its surface received over the
// step, divided by what a horizontal surface received; 0 without sun.
float CorrectionFactor(float received, double horizontal_sum);

// Temperature corrected for exposure: T + spread * ln(factor) * sunshine,
// with ln(0.2) for factors at or below 0.2; unchanged without sun.
float ExposureTemperature(float temperature, float factor, float sunshine, float spread, bool sun);

}  // namespace fq
