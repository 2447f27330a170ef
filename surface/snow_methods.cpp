/*
 * Holds the melt kernels and the table that ties each method number to its kernel and its needs.
 * Callers fetch a row with Find and call its melt pointer; the kernels keep no state. Each result
 * is in mm for one part of a step, already multiplied by the part's weight.
 */
#include "surface/snow_methods.h"

#include "framework/method_table.h"

namespace fq::snow_method {

namespace {

float DegreeDay(const snow_parameters& p, const snow_part_input& in, float excess) {
    return p.C0 * excess / p.steps_per_day * in.weight;
}

float Wind(const snow_parameters& p, const snow_part_input& in, float excess) {
    const float w = p.C1 + p.C2 * in.wind_speed;
    return w * excess / p.steps_per_day * in.weight;
}

// Rain on snow melts by the energy balance with the air's vapour pressure
// (the measured one, or saturation over ice); dry weather by the radiation
// melt factor.
float RadiationMelt(const snow_parameters& p, const snow_part_input& in, float excess, bool measured_vapour) {
    const float spd = p.steps_per_day;
    // The limit is a daily 2.4 mm, so 0.1 mm in an hourly step. The negated test also sends a NaN
    // precipitation to the dry branch.
    if (!(in.precipitation > 2.4f / spd)) return in.exposure * in.radiation_melt_factor * excess / spd * in.weight;
    const float t = in.temperature;
    const float w = p.C1 + p.C2 * in.wind_speed;
    const float e = measured_vapour ? in.vapour_pressure : SaturationVapourPressureIce(t);
    // This branch uses the temperature itself, not the excess over T0. The vapour term turns
    // negative when e is below 6.11, and ReleaseWater cuts a negative sum to zero.
    return (1.2f * t / spd + w * t / spd + w * (e - 6.11f) / (0.662f * spd) + 0.0125f * in.precipitation * t) *
           in.weight;
}

float Radiation(const snow_parameters& p, const snow_part_input& in, float excess) {
    return RadiationMelt(p, in, excess, false);
}

float RadiationVapour(const snow_parameters& p, const snow_part_input& in, float excess) {
    return RadiationMelt(p, in, excess, true);
}

// number, name, needs wind, needs vapour pressure, refreezes, kernel.
constexpr row kRows[] = {
    {kDegreeDay, "degree-day", false, false, false, DegreeDay},
    {kWind, "wind", true, false, false, Wind},
    {kRadiation, "radiation", true, false, true, Radiation},
    {kRadiationVapour, "radiation, vapour pressure", true, true, true, RadiationVapour},
};

constexpr bool Kernels() {
    for (const row& r : kRows)
        if (r.melt == nullptr) return false;
    return true;
}
// Find indexes by number - 1, so a row out of order would silently give another method's kernel.
static_assert(NumberedInOrder(kRows, kDegreeDay, kEnd) && NamedApart(kRows, &row::name) && Kernels(),
              "every melt method needs one row, in order, named apart, with its kernel");

}  // namespace

std::span<const row> Rows() { return kRows; }

const row* Find(int number) {
    if (number < kDegreeDay) return nullptr;
    // Number 7 becomes 4 and takes index 3.
    return &kRows[static_cast<std::size_t>(number < kEnd ? number : kEnd - 1) - 1];
}

// The qualifier is needed: an unqualified name would find this function itself.
std::string NumberedNames() { return fq::NumberedNames(kRows); }

}  // namespace fq::snow_method
